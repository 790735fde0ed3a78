// Books of every kind the retrieval reads (DOC, TealDoc, zTXT) into the shape today's readers take:
// the zTXT reader, TealDoc's tags, paragraphs, chapters, titles and languages, the EPUB and HTML
// writers, and the walk of a collection with what it passes over.
#include "transfer/BookExport.h"

#include "books/BookReaders.h"
#include "books/DatabaseKind.h"
#include "books/ZtxtBook.h"
#include "core/DocLayout.h"
#include "core/Error.h"
#include "core/PalmDatabase.h"
#include "platform/Files.h"
#include "platform/InputFile.h"
#include "support/TestSupport.h"
#include "support/ZtxtMaker.h"
#include "transfer/EpubWriter.h"
#include "transfer/ExtractText.h"
#include "transfer/HtmlWriter.h"
#include "transfer/TealDocTags.h"

#include <gtest/gtest.h>

using namespace folidex;
using namespace folidex::test;

namespace {

Book bookOf(std::string text, std::vector<Bookmark> marks = {}, std::vector<Annotation> notes = {}) {
    Book b;
    b.text = std::move(text);
    b.bookmarks = std::move(marks);
    b.annotations = std::move(notes);
    return b;
}

PlainBookHeader headerNamed(std::string name, std::string codePage = "CP1252") {
    PlainBookHeader h;
    h.name = std::move(name);
    h.codePage = std::move(codePage);
    return h;
}

RichBook shaped(Book book, const PlainBookHeader& header, bool tealDocTags = false) {
    RichBook out;
    shapePlainBook(std::move(book), header, tealDocTags, out);
    return out;
}

std::string textOf(const std::vector<Inline>& inlines) {
    std::string text;
    for (const Inline& in : inlines)
        text += in.text;
    return text;
}

// Every block's text, a line each.
std::string linesOf(const RichBook& b) {
    std::string out;
    for (const RichChapter& c : b.chapters)
        for (const Block& block : c.blocks)
            out += textOf(block.inlines) + "\n";
    return out;
}

// The chapters as "title@first line" for a compact comparison, "~" after a first line that is no
// heading.
std::vector<std::string> chaptersOf(const RichBook& b) {
    std::vector<std::string> out;
    for (const RichChapter& c : b.chapters) {
        if (c.title.empty())
            continue;
        const Block* first = c.blocks.empty() ? nullptr : &c.blocks.front();
        out.push_back(c.title + "@" + (first ? textOf(first->inlines) : "") +
                      (first && first->kind == Block::Kind::Heading ? "" : "~"));
    }
    return out;
}

} // namespace

TEST(ZtxtBook, TextBookmarksAndAnnotationsInEitherLayout) {
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "Line " + std::to_string(i) + " of a zTXT book, long enough to fill several records.\n";
    const Book made = bookOf(text, {{"Start", 0}, {"Middle", text.size() / 2}},
                             {{"A note", 10, "What the reader wrote\nover two lines"}, {"Late", 90000, "x"}});
    for (const bool randomAccess : {true, false}) {
        const Bytes db = makeZtxtBook("Zed", made, randomAccess);
        const PalmDatabaseView view(db);
        ASSERT_GT(view.recordCount(), 5u);
        const Book read = readZtxtBook(view);
        EXPECT_EQ(read.text, text);
        EXPECT_EQ(read.bookmarks, made.bookmarks);
        EXPECT_EQ(read.annotations, made.annotations);
    }
}

TEST(ZtxtBook, DamagedBooksNeverReadOutside) {
    const Book made = bookOf(std::string(20000, 'z') + "end", {{"M", 5}}, {{"N", 7, "note"}});
    const Bytes db = makeZtxtBook("Zed", made);
    const PalmDatabaseView view(db);
    // Counts that the records cannot hold are cut to what is there.
    Bytes bigCounts = db;
    const std::size_t r0 = view.entry(0).offset;
    putBE(bigCounts, r0 + 10, 500, 2); // bookmarks
    putBE(bigCounts, r0 + 14, 500, 2); // annotations
    const Book counted = readZtxtBook(PalmDatabaseView(bigCounts));
    EXPECT_EQ(counted.bookmarks.size(), 1u);
    EXPECT_EQ(counted.annotations.size(), 1u);
    // Records that point past the database, and a bookmark past the text.
    Bytes pointing = db;
    putBE(pointing, r0 + 12, 9999, 2);
    putBE(pointing, r0 + 16, 9999, 2);
    EXPECT_TRUE(readZtxtBook(PalmDatabaseView(pointing)).bookmarks.empty());
    // A stream cut short gives what it holds; a damaged one is refused.
    Bytes cut = db.substr(0, view.entry(1).offset + 40);
    EXPECT_LT(readZtxtBook(PalmDatabaseView(cut)).text.size(), made.text.size());
    Bytes damaged = db;
    for (std::size_t i = view.entry(1).offset + 2; i < view.entry(1).offset + 60; ++i)
        damaged[i] = static_cast<char>(0xFF);
    EXPECT_THROW(readZtxtBook(PalmDatabaseView(damaged)), FormatError);
    EXPECT_THROW(readZtxtBook(PalmDatabaseView(makeDatabase("Z", "zTXTGPlm", {"short"}))), FormatError);
}

TEST(TealDocTags, TagsOutTheirTextsInBookmarksAtTheirPlaces) {
    struct Case {
        std::string in;
        std::string out;
        std::vector<Bookmark> marks;
    };
    const Case cases[] = {
        {"<HEADER TEXT=\"Part One\" ALIGN=CENTER>\nText", "Part One\nText", {}},
        {"See <LINK TEXT=\"there\" TAG=\"t1\">.", "See there.", {}},
        {"a<BOOKMARK NAME=\"Chapter 2\">b", "ab", {{"Chapter 2", 1}}},
        {"<LABEL NAME=t1>x<HRULE>y<TEALPAINT SRC=\"pic\" INDEX=2>z", "xyz", {}},
        {"<header text=\"lower\">", "lower", {}},
        {"1 < 2 and <b>bold</b>", "1 < 2 and <b>bold</b>", {}},
        {"<HEADER TEXT=\"open\nline\">", "<HEADER TEXT=\"open\nline\">", {}},
        {"<LINK TEXT=\"never closed\"", "<LINK TEXT=\"never closed\"", {}},
        {"<HEADERS>", "<HEADERS>", {}},
    };
    for (const Case& c : cases) {
        Book b = bookOf(c.in);
        stripTealDocTags(b);
        EXPECT_EQ(b.text, c.out) << c.in;
        EXPECT_EQ(b.bookmarks, c.marks) << c.in;
    }
    // Bookmarks and annotations of the book keep their places.
    Book b = bookOf("<HEADER TEXT=\"H\">\nOne <HRULE>two", {{"one", 18}, {"two", 28}}, {{"n", 27, "t"}});
    stripTealDocTags(b);
    EXPECT_EQ(b.text, "H\nOne two");
    EXPECT_EQ(b.bookmarks, (std::vector<Bookmark>{{"one", 2}, {"two", 6}}));
    EXPECT_EQ(b.annotations[0].offset, 6u);
}

TEST(BookExport, ChapterLikeLines) {
    const std::pair<const char*, bool> cases[] = {
        {"Chapter 1", true},
        {"CHAPTER XII. The Pool of Tears", true},
        {"Chapter 3: Loomings", true},
        {"BOOK ONE", true},
        {"Part the First", false},
        {"Book Two - The Return", true},
        {"Глава 3", true},
        {"ГЛАВА XII", true},
        {"第十二章 风雪", true},
        {"第3回", true},
        {"Chapter 3 of the report says it all", false},
        {"Chapters 1 to 3", false},
        {"The chapter 1", false},
        {"Chapter", false},
        {"第一个人", false},
        {"FIRST EPILOGUE: 1813 - 20", true},
        {"Prologue", true},
        {"The epilogue", false},
        {"EPILOGUE AND MORE", false},
    };
    for (const auto& [line, chapter] : cases)
        EXPECT_EQ(chapterLikeLine(line), chapter) << line;
}

TEST(BookExport, LanguageTitleAndDate) {
    const std::pair<const char*, const char*> languages[] = {
        {"CP1251", "ru"}, {"windows-1251", "ru"}, {"CP936", "zh"},   {"CP950", "zh-Hant"}, {"CP932", "ja"},
        {"CP1253", "el"}, {"CP1252", "und"},      {"CP1250", "und"}, {"UTF-8", "und"},
    };
    for (const auto& [page, language] : languages)
        EXPECT_EQ(languageOfCodePage(page), language) << page;

    // The header's name, unless it is a file's name: then the first line.
    const auto title = [](std::string text, std::string name, std::string codePage = "CP1252") {
        return shaped(bookOf(std::move(text)), headerNamed(std::move(name), std::move(codePage))).description.title;
    };
    EXPECT_EQ(title("First line\nrest", "My Novel"), "My Novel");
    EXPECT_EQ(title("\n  First line  \nrest", "novel.txt"), "First line");
    EXPECT_EQ(title("First line", ""), "First line");
    EXPECT_EQ(title("", ""), "Untitled");
    EXPECT_EQ(title("x", "Mr. Smith"), "Mr. Smith");
    EXPECT_EQ(title("x", "\xC2\xEE\xE9\xED\xE0", "CP1251"), "\xD0\x92\xD0\xBE\xD0\xB9\xD0\xBD\xD0\xB0"); // Война

    PlainBookHeader h = headerNamed("Dated");
    h.creationDate = static_cast<std::int32_t>(0xE74737F2u); // the 1904 epoch
    EXPECT_EQ(shaped(bookOf("x"), h).description.modified, "2026-12-15T18:31:14Z");
    h.creationDate = 86400;
    const BookDescription dated = shaped(bookOf("x"), h).description;
    EXPECT_EQ(dated.modified, "1970-01-02T00:00:00Z");
    EXPECT_EQ(dated.identifier, shaped(bookOf("x"), h).description.identifier);
    EXPECT_NE(dated.identifier, shaped(bookOf("y"), h).description.identifier);
    EXPECT_EQ(dated.identifier.size(), 45u);
    EXPECT_EQ(shaped(bookOf("x"), headerNamed("T", "CP1251")).description.language, "ru");
}

TEST(BookExport, ParagraphsOfLinesOrOfHardWrappedBlocks) {
    // One line a paragraph: line ends of every kind, blank lines and controls out, tabs kept.
    const RichBook lines =
        shaped(bookOf(std::string("One paragraph.\r\n\r\nTwo\tparagraphs.\rThree\f  four  \n\x01\x00 five\x7F"
                                  "\xFF bad \xEF\xBF\xBE",
                                  66)),
               headerNamed("T"));
    EXPECT_EQ(linesOf(lines), "One paragraph.\nTwo\tparagraphs.\nThree\nfour\nfive\xEF\xBF\xBD bad\n");

    // Hard-wrapped text: its paragraphs' lines joined, a paragraph a line.
    std::string wrapped;
    for (int p = 0; p < 4; ++p) {
        for (int l = 0; l < 4; ++l)
            wrapped += "these words of paragraph " + std::to_string(p) + " are wrapped at sixty or so columns\n";
        wrapped += "\n";
    }
    const std::string joined = linesOf(shaped(bookOf(wrapped), headerNamed("T")));
    EXPECT_EQ(std::count(joined.begin(), joined.end(), '\n'), 4) << joined;

    // A chapter longer than a part goes on in untitled chapters, cut at a paragraph's start.
    std::string text = "Chapter 1\n";
    while (text.size() < 3 * kShapedChapterText)
        text += "A paragraph of a long chapter, " + std::to_string(text.size()) + ".\n\n";
    const RichBook parts = shaped(bookOf(text), headerNamed("Long"));
    ASSERT_GE(parts.chapters.size(), 3u);
    EXPECT_EQ(parts.chapters[0].title, "Chapter 1");
    for (std::size_t i = 1; i < parts.chapters.size(); ++i) {
        EXPECT_TRUE(parts.chapters[i].title.empty() && parts.chapters[i].id.empty());
        EXPECT_TRUE(textOf(parts.chapters[i].blocks.front().inlines).starts_with("A paragraph"));
    }
    std::string joinedParts = linesOf(parts);
    EXPECT_EQ(std::count(joinedParts.begin(), joinedParts.end(), '\n'),
              std::count(text.begin(), text.end(), '\n') / 2 + 1);
}

TEST(BookExport, ChaptersFromBookmarksOrChapterLines) {
    const std::string text = "Front matter\nChapter One begins\ntext one\nChapter Two\ntext two\n";
    // Bookmarks: from their lines' starts, named by the line when the name was cut from it; every
    // bookmark one entry of the contents.
    const RichBook marked =
        shaped(bookOf(text, {{"Chapter One", 13}, {"Second", 41}, {"dup", 43}, {"past", 999}}), headerNamed("Book"));
    EXPECT_EQ(chaptersOf(marked),
              (std::vector<std::string>{"Book@Front matter~", "Chapter One begins@Chapter One begins",
                                        "Second@Chapter Two~"}));
    std::vector<std::string> entries;
    for (const NavigationEntry& e : marked.navigation)
        entries.push_back(e.title + ">" + e.target);
    EXPECT_EQ(entries, (std::vector<std::string>{"Chapter One>#chapter-2", "Second>#chapter-3", "dup>#chapter-3",
                                                 "past>#chapter-3"}));
    // No bookmarks: the chapter lines, the chapters' titles the contents.
    const RichBook lined = shaped(bookOf("CHAPTER I.\na\nCHAPTER II.\nb\n"), headerNamed("Book"));
    EXPECT_EQ(chaptersOf(lined), (std::vector<std::string>{"CHAPTER I.@CHAPTER I.", "CHAPTER II.@CHAPTER II."}));
    EXPECT_TRUE(lined.navigation.empty());
    // Neither: one chapter of the book's title; one to hold the title for no text at all.
    EXPECT_EQ(chaptersOf(shaped(bookOf("plain\ntext"), headerNamed("Book"))), std::vector<std::string>{"Book@plain~"});
    EXPECT_EQ(shaped(bookOf(""), headerNamed("Book")).chapters.size(), 1u);
}

TEST(BookExport, EpubAndHtmlHoldEveryChapterAndNote) {
    std::string text = "Chapter 1\n";
    for (int i = 0; i < 20000; ++i) // past one content document
        text += "Paragraph " + std::to_string(i) + " & <markup> stays text.\n";
    text += "Chapter 2\nThe end.\n";
    const RichBook b = shaped(bookOf(text, {}, {{"First note", 3, "Its <text>"}, {"At the end", text.size(), "last"}}),
                              headerNamed("Tale & Co"));
    ASSERT_EQ(chaptersOf(b).size(), 2u);

    const Bytes epub = writeEpub(b);
    EXPECT_EQ(epub.substr(30, 8), "mimetype");
    EXPECT_EQ(epub.substr(38, 20), "application/epub+zip"); // stored, no extra field
    EXPECT_TRUE(endsOurEpub(epub.substr(epub.size() - 256)));
    EXPECT_FALSE(endsOurEpub(epub.substr(0, epub.size() - 1)));
    EXPECT_EQ(writeEpub(b), epub); // the same book, the same bytes

    const std::string html = writeHtml(b);
    EXPECT_TRUE(startsOurHtml(html));
    EXPECT_NE(html.find("<title>Tale &amp; Co</title>"), std::string::npos);
    EXPECT_NE(html.find("<li><a href=\"#chapter-2\">Chapter 2</a>"), std::string::npos);
    EXPECT_NE(html.find("<section id=\"chapter-2\">\n<h2>Chapter 2</h2>"), std::string::npos);
    EXPECT_NE(html.find("<p>Paragraph 7 &amp; &lt;markup&gt; stays text.</p>"), std::string::npos);
    EXPECT_NE(html.find("<h2>Chapter<sup><a id=\"ref-note-1\" href=\"#note-1\">[1]</a></sup> 1</h2>"),
              std::string::npos);
    EXPECT_NE(html.find("<div id=\"note-2\">\n<p><a href=\"#ref-note-2\">&#8617;</a></p>\n<p><b>At the end</b></p>"),
              std::string::npos);
    EXPECT_NE(html.find("<p>Its &lt;text&gt;</p>"), std::string::npos);
}

namespace {

// The walk's tree: books in nested folders, other kinds of database among them.
struct Collection {
    TempDir dir;
    std::string root = dir.path() + "books/";
    std::string out = dir.path() + "out/";

    Collection() {
        createDirectories(root + "a/b");
        createDirectories(out);
        writeAll(root + "top.pdb", BuildDocDatabase("Top book\n", "Top", {true, true, 0}));
        writeAll(root + "a/mid.PRC", BuildDocDatabase("Mid book\n", "Mid", {false, true, 0}));
        writeAll(root + "a/b/deep.pdb", makeZtxtBook("Deep", bookOf("Deep book\n")));
        writeAll(root + "a/b/reader.pdb", makeDatabase("R", "ToGoToGo", {"x"}));
        writeAll(root + "a/notes.txt", "not walked");
        // Databases by their bytes, whatever their names.
        writeAll(root + "a/old.mobi", BuildDocDatabase("Named as another kind\n", "Old", {true, true, 0}));
        writeAll(root + "a/b/noname", BuildDocDatabase("No extension\n", "None", {true, true, 0}));
        writeAll(root + "a/fake.pdb", "a text file that is named like a database");
    }
};

ExtractRequest walkRequest(const Collection& c, ExportFormat format) {
    ExtractRequest r;
    r.sources = {c.root};
    r.options.saveTo = c.out;
    r.options.format = format;
    r.setup = commandLineSetup();
    r.walkFolders = true;
    return r;
}

} // namespace

TEST(ExtractText, WalkKeepsTheLayoutAndNamesWhatItPassesOver) {
    Collection c;
    RecordingHost host;
    const TaskReport report = extractText(walkRequest(c, ExportFormat::Epub), host);
    EXPECT_EQ(report.outputs(),
              (std::vector<std::string>{c.out + "top.epub", c.out + "a/mid.epub", c.out + "a/old.epub",
                                        c.out + "a/b/deep.epub", c.out + "a/b/noname.epub"}));
    std::vector<std::string> passed;
    for (const EntryReport& e : report.entries)
        if (e.outcome == EntryOutcome::Skipped) {
            EXPECT_EQ(e.reason, SkipReason::NotTaken);
            EXPECT_FALSE(e.prompt);
            passed.push_back(e.message);
        }
    EXPECT_EQ(passed, (std::vector<std::string>{
                          "\"" + c.root +
                              "a/fake.pdb\" is not a Palm database: it is too short (41 bytes; a database header "
                              "takes 78); Folidex reads " +
                              readableBookKinds(),
                          "\"" + c.root + "a/b/reader.pdb\" is an iSilo book; Folidex reads " + readableBookKinds()}));
    EXPECT_EQ(extractSummary(report), "5 books written (4 DOC books, 1 zTXT book), 2 skipped (1 file that is no Palm "
                                      "database, 1 iSilo book), 0 failed");
    EXPECT_EQ(host.progress.back(), 1000 / 7 * 7); // 1000 div the entries, after each

    // Again, with a file of someone else's at one of the names: the own EPUBs are replaced, it is not.
    writeAll(c.out + "a/mid.epub", "someone's own file");
    const TaskReport again = extractText(walkRequest(c, ExportFormat::Epub), host);
    EXPECT_EQ(again.outputs().size(), 4u);
    EXPECT_EQ(readAll(c.out + "a/mid.epub"), "someone's own file");
    EXPECT_EQ(extractSummary(again),
              "4 books written (3 DOC books, 1 zTXT book), 3 skipped (1 file that is no Palm database, 1 book whose "
              "output was kept, 1 iSilo book), 0 failed");

    // Without the walk a folder is refused, and an explicit other kind gets the prompt.
    ExtractRequest unwalked = walkRequest(c, ExportFormat::Html);
    unwalked.walkFolders = false;
    unwalked.sources.push_back(c.root + "a/b/reader.pdb");
    const TaskReport refused = extractText(unwalked, host);
    EXPECT_EQ(refused.entries[0].outcome, EntryOutcome::Failed);
    EXPECT_EQ(refused.entries[1].reason, SkipReason::WrongKind);
    EXPECT_EQ(refused.entries[1].prompt->text(), "File \"reader.pdb\" is not a Palm DOC file");
}

TEST(ExtractText, ExportNamesNeverMeetInOneRun) {
    TempDir dir;
    const std::string a = dir.write("same.pdb", BuildDocDatabase("A\n", "Same", {true, true, 0}));
    const std::string b = dir.write("same.prc", BuildDocDatabase("B\n", "Same", {true, true, 0}));
    ExtractRequest r;
    r.sources = {a, b};
    r.options.saveTo = dir.path();
    r.options.format = ExportFormat::Html;
    r.setup = commandLineSetup();
    RecordingHost host;
    EXPECT_EQ(extractText(r, host).outputs(),
              (std::vector<std::string>{dir.file("same.html"), dir.file("same-2.html")}));
    r.options.titleAsFileName = true;
    EXPECT_EQ(extractText(r, host).outputs(),
              (std::vector<std::string>{dir.file("Same.html"), dir.file("Same-2.html")}));
}

TEST(ExtractText, ZtxtAndTealDocBooksAsText) {
    TempDir dir;
    const std::string z =
        dir.write("z.pdb", makeZtxtBook("Z", bookOf("zTXT text\nline two\n", {{"Two", 10}}, {{"Note", 3, "a\nb"}})));
    Bytes teal = BuildDocDatabase("<HEADER TEXT=\"Head\">\nTeal <BOOKMARK NAME=\"here\">text\n", "T", {true, true, 0});
    teal.replace(HeaderField::Creator, 4, "TlDc");
    const std::string t = dir.write("t.pdb", teal);
    ExtractRequest r;
    r.sources = {z, t};
    r.options.saveTo = dir.path();
    r.options.bookmarks = true;
    r.options.stripTags = true;
    r.options.completeLineEnds = true;
    r.setup = commandLineSetup();
    RecordingHost host;
    ASSERT_EQ(extractText(r, host).outputs().size(), 2u);
    EXPECT_EQ(readAll(dir.file("z.pdb.txt")), "zTXT text\r\nline two\r\n");
    EXPECT_EQ(readAll(dir.file("z.pdb.bookmarks.txt")), "11\tTwo\n");
    EXPECT_EQ(readAll(dir.file("z.pdb.notes.txt")), "3\tNote\n\ta\n\tb\n");
    EXPECT_EQ(readAll(dir.file("t.pdb.txt")), "Head\r\nTeal text\r\n");
    EXPECT_EQ(readAll(dir.file("t.pdb.bookmarks.txt")), "11\there\n");
}

namespace {

// A DOC book of text (bytes as stored) with bookmark records, or a TealDoc book.
Bytes docBook(const std::string& text, std::vector<Bookmark> marks = {}, bool tealDoc = false) {
    DocBookOptions options;
    options.bookmarks = std::move(marks);
    Bytes db = BuildDocDatabase(text, "Fault", options);
    if (tealDoc)
        db.replace(HeaderField::Creator, 4, "TlDc");
    return db;
}

// The book as the export reads it, through the reader of its kind.
RichBook readForExport(const Bytes& db, bool codePageChosen = false) {
    const TempDir dir;
    const std::string path = dir.write("book.pdb", db);
    BookReading reading;
    reading.codePage = "CP1252";
    reading.codePageChosen = codePageChosen;
    RichBook book;
    readRichBook(*bookKindReader(bookFormat(db)), InputFile(path), reading, book);
    return book;
}

std::vector<const Block*> blocksOf(const RichBook& b) {
    std::vector<const Block*> out;
    for (const RichChapter& c : b.chapters)
        for (const Block& block : c.blocks)
            out.push_back(&block);
    return out;
}

const Inline* inlineWith(const RichBook& b, const std::function<bool(const Inline&)>& test) {
    for (const Block* block : blocksOf(b))
        for (const Inline& in : block->inlines)
            if (test(in))
                return &in;
    return nullptr;
}

// Lines of about sixty characters wrapped by their maker, paragraphs between blank lines.
std::string wrappedParagraph(const std::string& words, int lines) {
    std::string out;
    for (int i = 0; i < lines; ++i)
        out += words + " wraps at sixty columns, line " + std::to_string(i) + "\n";
    return out + "\n";
}

} // namespace

// Each fault of the DOC family's export today, on the smallest book that shows it.
TEST(BookExport, TheDocFamilysFaultsMended) {
    struct Case {
        const char* name;
        Bytes db;
        bool codePageChosen;
        std::function<void(const RichBook&)> check;
    };
    // Bookmarks on lines inside one hard-wrapped block, with no blank line before them.
    std::string manual = wrappedParagraph("The opening paragraph of the manual", 4);
    const std::size_t first = manual.size();
    manual += "install: how the package is put in place on a machine\n";
    const std::size_t second = manual.size();
    manual += "remove: how it is taken off again, on the next line\n";
    const std::size_t third = manual.size();
    manual += "upgrade: the third entry of the same block, bookmarked\n\n";
    manual += wrappedParagraph("A closing paragraph", 4);
    // A contents list at the top whose entries come again as the chapters' headings.
    std::string listed = "Contents\n\nCHAPTER I\nCHAPTER II\nCHAPTER III\n\n";
    for (const char* n : {"I", "II", "III"})
        listed += std::string("CHAPTER ") + n + "\n\nThe text of chapter " + n + ".\n\n";
    const std::string teal = "<HEADER TEXT=\"Manual\" ALIGN=CENTER>\n<LABEL NAME=\"top\">Start here; see "
                             "<LINK TEXT=\"the end\" TAG=\"end\">.\n<HRULE>\n<BOOKMARK NAME=\"Part two\">Part two "
                             "text.\n<LABEL NAME=\"end\">The end.<TEALPAINT SRC=\"pic\" INDEX=1>\n";
    const std::string html = "<html><head><title>Old Mobi</title></head><body><h1>First</h1><p>Some <b>bold</b> "
                             "text.</p><mbp:pagebreak/><h2>Second</h2><p>More.</p></body></html>";
    const Case cases[] = {
        {"bookmarked lines of one block", docBook(manual, {{"install", first}, {"remove", second}, {"upgrade", third}}),
         false,
         [&](const RichBook& b) {
             ASSERT_EQ(b.navigation.size(), 3u);
             for (const auto& [entry, line] : {std::pair{0, "install:"}, {1, "remove:"}, {2, "upgrade:"}}) {
                 const NavigationEntry& e = b.navigation[entry];
                 const auto c = std::find_if(b.chapters.begin(), b.chapters.end(),
                                             [&](const RichChapter& ch) { return "#" + ch.id == e.target; });
                 ASSERT_NE(c, b.chapters.end()) << e.title;
                 EXPECT_TRUE(textOf(c->blocks.front().inlines).starts_with(line)) << e.title;
             }
         }},
        {"a contents list at the top", docBook(listed), false,
         [](const RichBook& b) {
             EXPECT_EQ(chaptersOf(b), (std::vector<std::string>{"Fault@Contents~", "CHAPTER I@CHAPTER I",
                                                                "CHAPTER II@CHAPTER II", "CHAPTER III@CHAPTER III"}));
             const std::vector<Block>& list = b.chapters.front().blocks;
             ASSERT_EQ(list.size(), 4u);
             EXPECT_EQ(list[1].inlines.front().link, "#" + b.chapters[1].id);
             EXPECT_EQ(list[3].inlines.front().link, "#" + b.chapters[3].id);
         }},
        {"a TealDoc page with each tag", docBook(teal, {}, true), false,
         [](const RichBook& b) {
             const std::vector<const Block*> blocks = blocksOf(b);
             ASSERT_FALSE(blocks.empty());
             EXPECT_EQ(blocks.front()->kind, Block::Kind::Heading);
             EXPECT_EQ(blocks.front()->alignment, Alignment::Centre);
             EXPECT_EQ(textOf(blocks.front()->inlines), "Manual");
             EXPECT_TRUE(std::any_of(blocks.begin(), blocks.end(),
                                     [](const Block* x) { return x->kind == Block::Kind::Rule; }));
             const Inline* link = inlineWith(b, [](const Inline& in) { return !in.link.empty(); });
             ASSERT_TRUE(link);
             EXPECT_EQ(link->text, "the end");
             EXPECT_TRUE(inlineWith(
                 b, [&](const Inline& in) { return in.kind == Inline::Kind::Anchor && "#" + in.id == link->link; }));
             ASSERT_EQ(b.navigation.size(), 1u);
             EXPECT_EQ(b.navigation[0].title, "Part two");
             EXPECT_FALSE(inlineWith(b, [](const Inline& in) { return in.text.find('<') != std::string::npos; }));
         }},
        {"a DOC book whose text is HTML", docBook(html), false,
         [](const RichBook& b) {
             EXPECT_EQ(b.description.title, "Fault");
             ASSERT_EQ(b.chapters.size(), 2u); // one at the page break
             EXPECT_EQ(b.chapters[0].blocks.front().kind, Block::Kind::Heading);
             EXPECT_TRUE(
                 inlineWith(b, [](const Inline& in) { return in.text == "bold" && (in.style & inline_style::Bold); }));
             EXPECT_FALSE(inlineWith(b, [](const Inline& in) { return in.text.find('<') != std::string::npos; }));
         }},
        {"a UTF-8 book, no code page named", docBook("Caf\xC3\xA9 na\xC3\xAFve\n"), false,
         [](const RichBook& b) { EXPECT_EQ(linesOf(b), "Caf\xC3\xA9 na\xC3\xAFve\n"); }},
        {"the same book, its code page named", docBook("Caf\xC3\xA9 na\xC3\xAFve\n"), true,
         [](const RichBook& b) { EXPECT_EQ(linesOf(b), "Caf\xC3\x83\xC2\xA9 na\xC3\x83\xC2\xAFve\n"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(readForExport(c.db, c.codePageChosen));
    }
}
