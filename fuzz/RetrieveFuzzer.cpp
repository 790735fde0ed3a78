// E-book to text on any bytes: the in-memory readers (IsDocBook, DocTitle, DocText, the output name),
// then the whole DOC2TXT through a file, with the options the first byte picks. The output name stays
// one file name inside the target folder whatever the title holds, exactly one file is written
// there, and the source is left as it was.
#include "core/Error.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Files.h"
#include "transfer/Retrieve.h"

#include <cstdint>
#include <string>

using namespace folidex;
using folidex::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::bytesOf(data, size);
    const bool book = IsDocBook(bytes);
    const std::string title = DocTitle(bytes);
    check(title.size() <= 31);
    const Bytes text = DocText(bytes);
    (void)text;
    for (const bool useTitle : {false, true}) {
        const std::string name = RetrieveOutputName("/in/source.pdb", bytes, useTitle);
        check(!name.empty() && name.find('/') == std::string::npos && name != "." && name != "..");
    }
    if (!book)
        return 0;

    const std::string in = fuzz::freshFolder("in");
    const std::string out = fuzz::freshFolder("out");
    const std::string source = in + "source.pdb";
    writeFileAtomic(source, bytes);
    RetrieveOptions options;
    const std::uint8_t pick = size > 32 ? data[32] : 0;
    options.udt = true;
    options.aad = pick & 1;
    options.C4C2 = pick & 2;
    options.C4C2R1 = pick & 4;
    fuzz::QuietHost host;
    try {
        const std::string written = DOC2TXT(source, out, options, host);
        check(directoryPart(written) == out);
        check(fuzz::countFiles(out) == 1);
    } catch (const Error&) {
        check(fuzz::countFiles(out) == 0);
    }
    check(readFile(source) == bytes);
    return 0;
}
