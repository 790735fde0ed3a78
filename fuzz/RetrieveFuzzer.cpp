// E-book to text on any bytes: the in-memory readers (databaseKind, docTitle, docText, the output
// name), then the whole task through a file, with the options the byte at 32 picks. The output name
// stays one file name inside the target folder whatever the title holds, exactly one file is written
// there when the entry is written and none when it fails, and the source is left as it was.
#include "books/PlainBook.h"
#include "core/PalmDatabase.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Files.h"
#include "transfer/ExtractText.h"

#include <cstdint>
#include <string>

using namespace folidex;
using folidex::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::bytesOf(data, size);
    const bool book = databaseKind(bytes) == DatabaseKind::DocBook;
    const std::string title = docTitle(bytes);
    check(title.size() <= 31);
    const Bytes text = docText(bytes);
    (void)text;
    for (const bool useTitle : {false, true}) {
        const std::string name = extractedFileName("/in/source.pdb", bytes, useTitle, "CP1252");
        check(!name.empty() && name.find('/') == std::string::npos && name != "." && name != "..");
    }
    if (!book)
        return 0;

    const std::string in = fuzz::freshFolder("in");
    const std::string out = fuzz::freshFolder("out");
    const std::string source = in + "source.pdb";
    writeFileAtomic(source, bytes);
    const std::uint8_t pick = size > 32 ? data[32] : 0;
    ExtractRequest request;
    request.sources = {source};
    request.options.saveTo = out;
    request.options.titleAsFileName = true;
    request.options.completeLineEnds = pick & 1;
    request.options.convertChinese = pick & 2;
    request.options.chineseDirection = (pick & 4) ? ChineseConversion::Big5ToGb : ChineseConversion::GbToBig5;
    fuzz::QuietHost host;
    const TaskReport report = extractText(request, host);
    check(report.entries.size() == 1);
    const EntryReport& entry = report.entries[0];
    if (entry.outcome == EntryOutcome::Written) {
        check(directoryPart(entry.output) == out);
        check(fuzz::countFiles(out) == 1);
    } else {
        check(entry.outcome == EntryOutcome::Failed && report.stopped);
        check(entry.message.find(source) != std::string::npos || entry.message.find(out) != std::string::npos);
        check(fuzz::countFiles(out) == 0);
    }
    check(readFile(source) == bytes);
    return 0;
}
