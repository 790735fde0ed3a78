// Handheld books as the sources of new ones: each kind in (DOC, TealDoc, zTXT, eReader, Plucker,
// MobiPocket), each kind out (DOC, zTXT, Plucker), read back by our readers; the books refused.
#include "books/BookReaders.h"
#include "books/PlainBook.h"
#include "books/PluckerBook.h"
#include "books/ZtxtBook.h"
#include "core/DocLayout.h"
#include "core/PalmDatabase.h"
#include "ebook/MakeEbooks.h"
#include "platform/CodePage.h"
#include "platform/InputFile.h"
#include "support/CliRun.h"
#include "support/EreaderMaker.h"
#include "support/RichBookSketch.h"
#include "support/TestSupport.h"
#include "support/ZtxtMaker.h"
#include "task/TaskOutputs.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace folidex {
namespace {

using test::readAll;

// A plain book's text: CP1252 accents, CR LF line ends and a blank line, which the pass takes out, so
// that every place the book marks moves.
const std::string kPlainText = "First chapter\r\n\r\nCaf\xE9 au lait, cr\xE8me.\r\nSecond chapter\r\nThe end.\r\n";

std::size_t at(std::string_view text, std::string_view what) {
    return text.find(what);
}

Book plainBook() {
    Book book;
    book.text = kPlainText;
    book.bookmarks = {{"First chapter", 0}, {"Second chapter", at(kPlainText, "Second")}};
    return book;
}

// The book as our reader of its kind reads it, whole.
RichBook richOf(const std::string& path) {
    struct Taker final : BookTaker {
        RichBook book;
        void plainBook(Book, const PlainBookHeader&, bool) override { ADD_FAILURE() << "a plain book"; }
        RichBookSink& richBook() override { return book; }
    } taker;
    const InputFile file(path);
    BookReading reading;
    reading.codePage = "CP1252";
    bookKindReader(bookFormat(file.read(0, kPlausibleHeadSize)))->read(file, reading, taker);
    return std::move(taker.book);
}

// What a book made of a source holds, in CP1252, as our readers read it back.
struct MadeBook {
    std::string title;
    Bytes text; // DOC and zTXT
    std::vector<Bookmark> bookmarks;
    std::vector<Annotation> annotations;
    RichBook rich; // Plucker
};

class HandheldSources : public ::testing::Test {
protected:
    test::TempDir dir;
    test::RecordingHost host;
    EbookRequest request;

    void SetUp() override {
        request.setup = test::windowSetup();
        request.setup.codePage = "CP1252";
    }

    // Makes the book of source in format; expects it written as NAME_EXT.PDB beside its source.
    MadeBook make(const std::string& source, EbookFormat format) {
        request.sources = {source};
        request.options.conversion.format = format;
        const TaskReport report = makeEbooks(request, host);
        EXPECT_EQ(test::problems(report), std::vector<std::string>{}) << source;
        const std::string output = outputNameFor(source);
        const Bytes db = readAll(output);
        const PalmDatabaseView view(db);
        MadeBook made;
        made.title = view.header().title();
        switch (format) {
        case EbookFormat::Doc:
            made.text = DecodeDocBook(db);
            made.bookmarks = readDocBookmarks(view);
            break;
        case EbookFormat::Ztxt: {
            Book book = readZtxtBook(view);
            made.text = std::move(book.text);
            made.bookmarks = std::move(book.bookmarks);
            made.annotations = std::move(book.annotations);
            break;
        }
        case EbookFormat::Plucker:
            readPluckerBook(view, made.rich);
            break;
        }
        return made;
    }

    // Each source of the list refused: its entry failed with a message holding why, nothing written.
    void expectRefused(const std::string& source, const std::string& why) {
        request.sources = {source};
        const TaskReport report = makeEbooks(request, host);
        const std::vector<std::string> problems = test::problems(report);
        ASSERT_EQ(problems.size(), 1u) << source;
        EXPECT_NE(problems[0].find(why), std::string::npos) << problems[0];
        EXPECT_FALSE(test::exists(outputNameFor(source))) << source;
    }
};

std::string words(const RichBook& book) {
    std::string text;
    for (const std::string& w : test::wordsOf(book))
        text += w + " ";
    return text;
}

// Each bookmark points at the line its name starts (or is cut from).
void expectMarksAtTheirLines(const MadeBook& made, const std::vector<std::string>& names) {
    ASSERT_EQ(made.bookmarks.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(made.bookmarks[i].name, names[i].substr(0, made.bookmarks[i].name.size()));
        EXPECT_EQ(made.text.substr(made.bookmarks[i].offset, made.bookmarks[i].name.size()), made.bookmarks[i].name);
    }
}

TEST_F(HandheldSources, APlainBookGivesItsTextAndBookmarksToEveryKind) {
    const Book book = plainBook();
    DocBookOptions doc;
    doc.bookmarks = book.bookmarks;
    Bytes tealDoc = BuildDocDatabase(book.text, "Teal Book", doc);
    tealDoc.replace(HeaderField::Creator, 4, "TlDc");
    // A DOC book whose text is UTF-8 (as calibre writes them): converted like a UTF-8 text file.
    Book utf8 = book;
    utf8.text = fromCodePage(book.text, "CP1252");
    utf8.bookmarks[1].offset = at(utf8.text, "Second");
    DocBookOptions utf8Doc;
    utf8Doc.bookmarks = utf8.bookmarks;
    const std::vector<std::pair<std::string, Bytes>> sources = {
        {"plain.pdb", BuildDocDatabase(book.text, "Doc Book", doc)},
        {"teal.pdb", tealDoc},
        {"utf8.prc", BuildDocDatabase(utf8.text, "Utf8 Book", utf8Doc)},
        {"ztxt.pdb", test::makeZtxtBook("Ztxt Book", book)},
    };
    const std::string text = "First chapter\nCaf\xE9 au lait, cr\xE8me.\nSecond chapter\nThe end.\n";
    for (const auto& [name, bytes] : sources) {
        SCOPED_TRACE(name);
        const std::string source = dir.write(name, bytes);
        for (const EbookFormat format : {EbookFormat::Doc, EbookFormat::Ztxt}) {
            const MadeBook made = make(source, format);
            EXPECT_EQ(made.text, text);
            expectMarksAtTheirLines(made, {"First chapter", "Second chapter"});
            // The book's own title, not its first line or file name.
            EXPECT_EQ(made.title, PalmDatabaseView(bytes).header().title());
        }
        const MadeBook plucker = make(source, EbookFormat::Plucker);
        EXPECT_NE(words(plucker.rich).find("Caf\xC3\xA9 au lait, cr\xC3\xA8me. Second chapter The end."),
                  std::string::npos)
            << words(plucker.rich);
    }
    // "Keep bytes" keeps them, as it keeps a text file's.
    request.options.conversion.sourceEncoding = SourceEncoding::Keep;
    const MadeBook kept = make(dir.file("utf8.prc"), EbookFormat::Doc);
    EXPECT_EQ(kept.text, fromCodePage(text, "CP1252"));
    EXPECT_EQ(kept.bookmarks[1].offset, at(kept.text, "Second"));
}

TEST_F(HandheldSources, AZtxtBooksAnnotationsGoToAZtxtBookAtTheirPlaces) {
    Book book = plainBook();
    book.annotations = {{"Milk", at(kPlainText, "au lait"), "A note on milk."},
                        {"A name longer than nineteen", at(kPlainText, "end."), "Last."}};
    const std::string source = dir.write("notes.pdb", test::makeZtxtBook("Notes", book));
    const MadeBook made = make(source, EbookFormat::Ztxt);
    ASSERT_EQ(made.annotations.size(), 2u);
    EXPECT_EQ(made.annotations[0].name, "Milk");
    EXPECT_EQ(made.annotations[0].text, "A note on milk.");
    EXPECT_EQ(made.text.substr(made.annotations[0].offset, 7), "au lait");
    EXPECT_EQ(made.annotations[1].name, "A name longer than ");
    EXPECT_EQ(made.text.substr(made.annotations[1].offset, 4), "end.");
    expectMarksAtTheirLines(made, {"First chapter", "Second chapter"});
    // A pattern's bookmarks take the place of the book's; its annotations stay where they are.
    request.options.conversion.bookmarks = BookmarkSource::Pattern;
    request.options.conversion.bookmarkPattern = "^The";
    const MadeBook patterned = make(source, EbookFormat::Ztxt);
    expectMarksAtTheirLines(patterned, {"The end."});
    ASSERT_EQ(patterned.annotations.size(), 2u);
    EXPECT_EQ(patterned.text.substr(patterned.annotations[0].offset, 7), "au lait");
}

TEST_F(HandheldSources, ARichBookGivesItsTextAndContentsOrItsPicturesAndStyles) {
    const std::string data = test::sourceDir() + "/tests/data/handheld/";
    const std::string ereader = dir.write("ereader.pdb", readAll(data + "calibre-ereader.pdb"));
    // A Plucker book of our own making, from the eReader book: pictures and all.
    make(ereader, EbookFormat::Plucker);
    const std::string plucker = dir.write("plucker.pdb", readAll(outputNameFor(ereader)));
    struct Case {
        std::string source;
        std::vector<std::string> contents; // the bookmarks of a DOC or zTXT book made of it
    };
    const std::vector<Case> cases = {
        {ereader, {"Chapter One", "Chapter Two", "Section 2.1", "1"}},
        // The home page is a chapter of the Plucker book, titled by the book; its contents list no note.
        {plucker, {"Fixture Book", "Chapter One", "Chapter Two", "Section 2.1"}},
        {dir.write("old.mobi", readAll(data + "calibre-old.mobi")), {"Chapter One", "Chapter Two", "Section 2.1", "1"}},
        {dir.write("kf8.mobi", readAll(data + "calibre-kf8.mobi")), {"Chapter One", "Chapter Two", "Section 2.1", "1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const RichBook source = richOf(c.source);
        ASSERT_FALSE(source.pictures.empty());
        for (const EbookFormat format : {EbookFormat::Doc, EbookFormat::Ztxt}) {
            const MadeBook made = make(c.source, format);
            EXPECT_EQ(made.title, "Fixture Book");
            // A paragraph a line, as extract writes a rich book's text.
            EXPECT_NE(made.text.find("\nSecond chapter text with x2 and H2O.\n"), std::string::npos) << made.text;
            EXPECT_NE(made.text.find("Caf\xE9 cr\xE8me"), std::string::npos);
            expectMarksAtTheirLines(made, c.contents);
        }
        // Its pictures, styles and links, through the path an EPUB book takes.
        const MadeBook made = make(c.source, EbookFormat::Plucker);
        EXPECT_EQ(made.rich.pictures.size(), source.pictures.size());
        const std::string sketch = test::sketch(made.rich);
        for (const char* part : {"{b|bold}", "{i|italic}", "{u|underlined}", "P@c| A centred line.", ">#"})
            EXPECT_NE(sketch.find(part), std::string::npos) << part << "\n" << sketch;
    }
}

TEST_F(HandheldSources, EncryptedDamagedAndOtherDatabasesAreRefused) {
    test::EreaderRecipe locked;
    locked.text = {"Secret"};
    locked.compression = 260;
    const Bytes doc = BuildDocDatabase("Some text", "Cut", DocBookOptions{});
    expectRefused(dir.write("locked.pdb", locked.bytes()), "is an encrypted eReader book");
    expectRefused(dir.write("locked.mobi", test::makeDatabase("Mobi", "BOOKMOBI", {test::mobiRecord0(2), "x"})),
                  "is an encrypted MobiPocket book");
    expectRefused(dir.write("cut.pdb", doc.substr(0, 90)), "its record list runs past the end of the file");
    expectRefused(dir.write("memo.pdb", test::makeDatabase("Memos", "DATAmemo", {"a memo"})),
                  "; Folidex makes e-books from DOC, TealDoc, zTXT, eReader, Plucker and MOBI books");
    test::EreaderRecipe bad;
    bad.text = {"x"};
    Bytes broken = bad.bytes();
    broken.resize(broken.size() - 3); // the zlib stream cut short
    expectRefused(dir.write("broken.pdb", broken),
                  "Cannot read \"" + dir.file("broken.pdb") + "\": a compressed record is damaged");
}

TEST_F(HandheldSources, ABookNeverReplacesAnotherSourceOfTheList) {
    const Bytes first = BuildDocDatabase("First book", "First", DocBookOptions{});
    const Bytes second = BuildDocDatabase("Second book", "Second", DocBookOptions{});
    // book.pdb's book would be book_pdb.PDB, which is the next source.
    request.sources = {dir.write("book.pdb", first), dir.write("book_pdb.PDB", second)};
    request.setup = test::commandLineSetup();
    const TaskReport report = makeEbooks(request, host);
    ASSERT_EQ(report.entries.size(), 2u);
    EXPECT_EQ(report.entries[0].outcome, EntryOutcome::Failed);
    EXPECT_EQ(readAll(dir.file("book_pdb.PDB")), second);
    EXPECT_EQ(report.entries[1].outcome, EntryOutcome::Written);
    EXPECT_EQ(DecodeDocBook(readAll(dir.file("book_pdb_PDB.PDB"))), "Second book");
}

TEST_F(HandheldSources, CalibreReadsTheBooksMadeOfARichBook) {
    if (!cli::have("ebook-convert"))
        GTEST_SKIP() << "calibre's ebook-convert is not installed";
    const std::string source =
        dir.write("kf8.mobi", readAll(test::sourceDir() + "/tests/data/handheld/calibre-kf8.mobi"));
    for (const EbookFormat format : {EbookFormat::Ztxt, EbookFormat::Plucker}) {
        const MadeBook made = make(source, format);
        const std::string text = dir.file(std::string(choiceWord(format)) + ".txt");
        const ProcessResult read =
            cli::runTool("ebook-convert", {outputNameFor(source), text, "--input-encoding=cp1252"});
        ASSERT_TRUE(read.succeeded()) << read.output;
        const std::string calibre = readAll(text);
        for (const char* phrase : {"Chapter One", "Second chapter text with", "Sub-section text."})
            EXPECT_NE(calibre.find(phrase), std::string::npos) << choiceWord(format) << ": " << phrase;
    }
}

} // namespace
} // namespace folidex
