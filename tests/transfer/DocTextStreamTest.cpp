#include "books/DocTextStream.h"

#include "books/PlainBook.h"
#include "core/DocLayout.h"
#include "platform/InputFile.h"
#include "platform/OutputFile.h"
#include "support/TestSupport.h"
#include "transfer/ExtractText.h"

#include <gtest/gtest.h>

using namespace folidex;
using namespace folidex::test;

namespace {

// What writeDocText puts into a file for the database db.
Bytes streamedText(const TempDir& dir, const Bytes& db, bool completeLines) {
    const InputFile in(dir.write("book.pdb", db));
    OutputFile out(dir.file("book.txt"));
    writeDocText(in, out, completeLines);
    return readAll(out.commit());
}

} // namespace

// The file written piece by piece holds what the whole-file reader gives, for every kind of book and
// for books cut short anywhere.
TEST(DocTextStream, SameTextAsTheWholeFile) {
    const TempDir dir;
    std::string text = randomBytes(3 * 4096 + 11, 3);
    text += "one\rtwo\nthree\r\n";
    std::vector<Bytes> books = {
        BuildDocDatabase(text, "t", {true, false, 0}),  BuildDocDatabase(text, "t", {false, false, 0}),
        BuildDocDatabase("", "t", {true, false, 0}),    makeDatabase("T", "TEXtREAd", {docRecord0(3), "\x80\x01raw\r"}),
        makeDatabase("T", "TEXtREAd", {docRecord0(1)}), makeDatabase("T", "TEXtREAd", {docRecord0(2)}),
    };
    const Bytes small = makeDatabase("T", "TEXtREAd", {docRecord0(2), hexBytes("61 62 0D 80 18 C1 0A")});
    for (std::size_t n = 0; n < small.size(); ++n)
        books.push_back(small.substr(0, n));
    for (std::size_t i = 0; i < books.size(); ++i) {
        SCOPED_TRACE(i);
        const Bytes whole = docText(books[i]);
        EXPECT_EQ(toHex(streamedText(dir, books[i], false)), toHex(whole));
        EXPECT_EQ(toHex(streamedText(dir, books[i], true)), toHex(completeLineEnds(whole)));
    }
}

// Views that cross the window's edge, or are larger than the window, still give every byte asked for.
TEST(DocTextStream, ViewsAcrossTheWindow) {
    const TempDir dir;
    const std::string text = randomBytes(20 * 4096, 5);
    const Bytes db = BuildDocDatabase(text, "t", {true, false, 0});
    const InputFile in(dir.write("book.pdb", db));
    for (const std::size_t window : {std::size_t{1}, std::size_t{100}, std::size_t{4099}}) {
        DatabaseFileViews views(in, window);
        struct Collect : DocTextSink {
            Bytes text;
            void write(std::string_view piece) override { text += piece; }
        } collect;
        DecodeDocBook(views, collect, nullptr, 1000);
        EXPECT_EQ(collect.text, text) << window;
        EXPECT_EQ(views.at(db.size() - 3, 10), std::string_view(db).substr(db.size() - 3));
        EXPECT_TRUE(views.at(db.size(), 10).empty());
    }
}

// Line ends completed piece by piece as they are in one piece, wherever the pieces are cut.
TEST(DocTextStream, LineEndsCompletedAcrossPieces) {
    for (const std::string text : {"a\r\nb", "\r\r\n\n", "x\r", "\n", "a\rb\r\r"}) {
        for (std::size_t cut = 0; cut <= text.size(); ++cut) {
            LineEndCompleter completer;
            Bytes out;
            completer.complete(std::string_view(text).substr(0, cut), out);
            completer.complete(std::string_view(text).substr(cut), out);
            EXPECT_EQ(toHex(out), toHex(completeLineEnds(text))) << toHex(text) << " cut at " << cut;
        }
    }
}
