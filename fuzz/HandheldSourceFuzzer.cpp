// A handheld book of any bytes as the source of a new one: the first byte picks the kind made and the
// options (bookmarks by a pattern, reflow, bytes kept), the rest is the database. The task never
// crashes; a book written is one our reader of its kind reads, a failure names the source and writes
// nothing, and the source is left as it was.
#include "books/BookReaders.h"
#include "core/Error.h"
#include "ebook/MakeEbooks.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Files.h"
#include "platform/InputFile.h"
#include "task/TaskOutputs.h"

#include <cstdint>
#include <string>

using namespace folidex;
using folidex::fuzz::check;

namespace {

// Takes whatever the reader hands on.
struct AnyBook final : BookTaker {
    RichBook rich;
    void plainBook(Book, const PlainBookHeader&, bool) override {}
    RichBookSink& richBook() override { return rich; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::uint8_t pick = data[0];
    const std::string_view bytes = fuzz::bytesOf(data + 1, size - 1);
    const std::string folder = fuzz::freshFolder("in");
    const std::string source = folder + "source.pdb";
    writeFileAtomic(source, bytes);

    EbookRequest request;
    request.sources = {source};
    request.setup.codePage = "CP1252";
    ConversionOptions& o = request.options.conversion;
    o.format = static_cast<EbookFormat>(pick % 3);
    if (pick & 4) {
        o.bookmarks = BookmarkSource::Pattern;
        o.bookmarkPattern = "^[A-Z]";
    }
    o.reflow = pick & 8;
    if (pick & 16)
        o.sourceEncoding = SourceEncoding::Keep;
    fuzz::QuietHost host;
    const TaskReport report = makeEbooks(request, host);
    check(report.entries.size() == 1);
    const EntryReport& entry = report.entries[0];
    if (entry.outcome == EntryOutcome::Written) {
        check(entry.output == outputNameFor(source));
        const InputFile made(entry.output);
        const BookKindReader* reader = readerOfBook(made, readDatabaseHead(made));
        check(reader != nullptr);
        AnyBook book;
        BookReading reading;
        reading.codePage = "CP1252";
        reader->read(made, reading, book);
        check(fuzz::countFiles(folder) == 2);
    } else {
        check(entry.outcome == EntryOutcome::Failed);
        check(entry.message.find(source) != std::string::npos);
        check(fuzz::countFiles(folder) == 1);
    }
    check(readFile(source) == bytes);
    return 0;
}
