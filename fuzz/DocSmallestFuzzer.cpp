// The smallest encoder on any bytes: every record decodes back to itself and is never longer than
// the standard encoder's; records of up to 600 bytes are exactly as short as the plain shortest-path
// search finds; a book of them decodes back whole. The first byte chooses how the rest is read, as
// for the round-trip target: as it is, over two or four letters, or over the bytes where token kinds
// meet.
#include "core/DocCodec.h"
#include "core/DocLayout.h"
#include "core/SmallestDocOracle.h"
#include "fuzz/FuzzSupport.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace folidex;
using folidex::fuzz::check;

namespace {

// The text one record's code decodes to on its own.
Bytes decodeRecord(std::string_view code) {
    Bytes db(78, '\0');
    db[77] = 2;
    for (int entry = 0; entry < 2; ++entry) {
        appendBE(db, 94, 4);
        appendZeros(db, 4);
    }
    db.append(code);
    return DecodeDocBook(db);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string text = fuzz::encoderText(data, size);
    for (std::size_t at = 0; at < text.size(); at += kDocRecordSize) {
        const std::string_view record = std::string_view(text).substr(at, kDocRecordSize);
        const Bytes code = EncodeDocRecordSmallest(record);
        check(decodeRecord(code) == record);
        check(code.size() <= EncodeDocRecord(record).size());
        if (record.size() <= 600)
            check(code.size() == oracle::smallestDocSize(record));
    }
    DocBookOptions options{true, false, 0};
    options.encoder = DocCompression::Smallest;
    check(DecodeDocBook(BuildDocDatabase(text, "fuzz", options)) == text);
    return 0;
}
