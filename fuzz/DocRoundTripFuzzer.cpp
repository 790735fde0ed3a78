// Encoding then decoding gives the text back; no record's code is longer than twice the record; on
// records of up to 1024 bytes the fast encoder writes exactly what the plain one does. The first
// byte chooses how the rest is read: as it is, over two or four letters (long repeats at many
// distances, where every tie-break matters), or over the bytes where token kinds meet (spaces,
// letters that pair with a space, high bytes and literal-run bytes).
#include "core/DocCodec.h"
#include "core/DocCodecOracle.h"
#include "core/DocLayout.h"
#include "fuzz/FuzzSupport.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace folidex;
using folidex::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string text = fuzz::encoderText(data, size);
    for (std::size_t at = 0; at < text.size(); at += kDocRecordSize) {
        const std::string_view record = std::string_view(text).substr(at, kDocRecordSize);
        const Bytes code = EncodeDocRecord(record);
        check(code.size() <= 2 * record.size());
        if (record.size() <= 1024)
            check(code == oracle::encodeDocRecord(record));
    }
    check(DecodeDocBook(BuildDocDatabase(text, "fuzz", {true, false, 0})) == text);
    return 0;
}
