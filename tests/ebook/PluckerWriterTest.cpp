#include "ebook/PluckerWriter.h"

#include "core/PalmDatabase.h"
#include "platform/Pictures.h"
#include "support/CliRun.h"
#include "support/TestSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <zlib.h>

namespace folidex {
namespace {

Block paragraph(std::vector<Inline> inlines, Block::Kind kind = Block::Kind::Paragraph, int level = 0) {
    Block b;
    b.kind = kind;
    b.level = level;
    b.inlines = std::move(inlines);
    return b;
}

RgbaImage gradient(int w, int h) {
    RgbaImage image{w, h, {}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.pixels.insert(image.pixels.end(), {static_cast<std::uint8_t>(x * 255 / w),
                                                     static_cast<std::uint8_t>(y * 255 / h), 128, 255});
    return image;
}

// Two chapters with headings, styles, a link to an anchor of the other, a table, a note, a small
// picture and one larger than the screen.
RichBook sampleBook() {
    RichBook book;
    book.description.title = "Sample Book";
    book.description.author = "A. Writer";
    RichChapter one;
    one.title = "First chapter";
    one.id = "one";
    one.blocks.push_back(paragraph({textInline("First chapter")}, Block::Kind::Heading, 1));
    one.blocks.push_back(paragraph({textInline("Plain, "), textInline("bold", inline_style::Bold), textInline(" and "),
                                    textInline("italic", inline_style::Italic), textInline(" words; "),
                                    textInline("a link onward", 0, "#there"), textInline(".")}));
    Block picture;
    picture.kind = Block::Kind::Picture;
    picture.picture = "big";
    one.blocks.push_back(picture);
    Block table;
    table.kind = Block::Kind::Table;
    for (int r = 0; r < 2; ++r) {
        TableRow row;
        for (int c = 0; c < 2; ++c) {
            TableCell cell;
            cell.inlines.push_back(textInline("cell" + std::to_string(r) + std::to_string(c)));
            row.cells.push_back(cell);
        }
        table.rows.push_back(row);
    }
    one.blocks.push_back(table);
    RichChapter two;
    two.title = "Second chapter";
    two.id = "two";
    Block withAnchor = paragraph({textInline("Here it is")});
    withAnchor.id = "there";
    two.blocks.push_back(paragraph({textInline("Second chapter")}, Block::Kind::Heading, 1));
    for (int i = 0; i < 3; ++i)
        two.blocks.push_back(paragraph({textInline("Filler paragraph " + std::to_string(i))}));
    two.blocks.push_back(withAnchor);
    Inline small;
    small.kind = Inline::Kind::Picture;
    small.id = "small";
    Inline note;
    note.kind = Inline::Kind::NoteRef;
    note.id = "n1";
    note.text = "1";
    two.blocks.push_back(paragraph({textInline("A small picture "), small, textInline(" and a note"), note}));
    book.chapters = {one, two};
    book.pictures.push_back({"big", "image/png", encodePng(gradient(400, 300)), 400, 300, "big"});
    book.pictures.push_back({"small", "image/png", encodePng(gradient(40, 20)), 40, 20, "small"});
    book.notes.push_back({"n1", RichNote::Kind::Footnote, {paragraph({textInline("The note's text")})}});
    return book;
}

struct Record {
    std::uint16_t uid, paragraphs, size;
    std::uint8_t type, flags;
    std::string body; // after the header (and a text record's paragraph headers), decompressed
};

std::string inflated(std::string_view data, std::size_t size) {
    std::string out(size, '\0');
    uLongf n = size;
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(data.data()),
                         static_cast<uLong>(data.size())),
              Z_OK);
    out.resize(n);
    return out;
}

// The records by their ID, with text and picture data inflated.
std::map<int, Record> records(const PalmDatabaseView& db) {
    std::map<int, Record> out;
    for (std::size_t i = 1; i < db.recordCount(); ++i) {
        const std::string_view r = db.record(i);
        const ByteReader h(r);
        Record rec{static_cast<std::uint16_t>(h.u16(0)),
                   static_cast<std::uint16_t>(h.u16(2)),
                   static_cast<std::uint16_t>(h.u16(4)),
                   h.u8(6),
                   h.u8(7),
                   std::string(r.substr(8))};
        EXPECT_EQ(rec.uid, db.entry(i).uniqueId);
        EXPECT_EQ(rec.uid, i + 1);
        if (rec.type == 0 || rec.type == 1) { // the paragraph headers are not compressed
            const std::string text = rec.body.substr(4u * rec.paragraphs);
            rec.body = rec.type == 1 ? inflated(text, rec.size) : text;
        } else if (rec.type == 3 || rec.type == 14) {
            rec.body = inflated(rec.body, rec.size);
        }
        out[rec.uid] = rec;
    }
    return out;
}

TEST(PluckerWriter, PagesLinksTablesPicturesAndMetadataAsTheViewerReadsThem) {
    const RichBook book = sampleBook();
    PluckerBookOptions options;
    options.device = HandheldDevice::Colour;
    options.tableRecords = true;
    MemoryDatabaseSink sink;
    const PluckerResult result = writePluckerDatabase(book, "Sample", options, sink);
    EXPECT_EQ(result.picturesLeftOut, 0u);
    const PalmDatabaseView db(sink.db);
    EXPECT_EQ(db.header().typeText() + db.header().creatorText(), "DataPlkr");
    EXPECT_EQ(db.header().version, 1);

    // The index: uid 1, zlib, home page, default category and metadata.
    const ByteReader index(db.record(0));
    EXPECT_EQ(index.u16(0), 1);
    EXPECT_EQ(index.u16(2), 2);
    ASSERT_EQ(index.u16(4), 3);
    std::map<int, int> reserved;
    for (int i = 0; i < 3; ++i)
        reserved[index.u16(6 + 4 * i)] = index.u16(8 + 4 * i);
    const std::map<int, Record> all = records(db);
    EXPECT_EQ(all.at(reserved.at(0)).type, 1); // the home page, first of the pages
    EXPECT_EQ(reserved.at(0), 2);
    EXPECT_EQ(all.at(reserved.at(3)).type, 9);
    EXPECT_EQ(all.at(reserved.at(3)).body, std::string("Books\0", 6));
    const Record& meta = all.at(reserved.at(4));
    EXPECT_EQ(meta.type, 10);
    EXPECT_NE(meta.body.find(std::string("Sample Book\0", 12)), std::string::npos);
    EXPECT_EQ(ByteReader(meta.body).u16(6), 2252); // windows-1252

    // The home page links to each chapter's page (paragraph links, paragraph 0).
    const std::string& home = all.at(2).body;
    EXPECT_NE(home.find("Second chapter"), std::string::npos);
    EXPECT_NE(home.find(std::string("\0\x0C\0\x03\0\0", 6)), std::string::npos);
    EXPECT_NE(home.find(std::string("\0\x0C\0\x04\0\0", 6)), std::string::npos);
    // Chapter one: bold as font 7, italic, the link to chapter two's fifth paragraph, the picture
    // reduced for the screen behind a link to its full size, the table.
    const Record& one = all.at(3);
    EXPECT_NE(one.body.find(std::string("\0\x11\x07"
                                        "bold\0\x11\0",
                                        10)),
              std::string::npos);
    EXPECT_NE(one.body.find(std::string("\0\x40italic\0\x48", 10)), std::string::npos);
    EXPECT_NE(one.body.find(std::string("\0\x0C\0\x04\0\x04"
                                        "a link onward\0\x08",
                                        21)),
              std::string::npos);
    const std::size_t pictureLink = one.body.find(std::string("\0\x0A", 2));
    ASSERT_NE(pictureLink, std::string::npos);
    const int fullUid = ByteReader(one.body).u16(pictureLink + 2);
    const int screenUid = ByteReader(one.body).u16(pictureLink + 6);
    const std::size_t tableAt = one.body.find(std::string("\0\x92", 2));
    ASSERT_NE(tableAt, std::string::npos);
    const Record& table = all.at(ByteReader(one.body).u16(tableAt + 2));
    EXPECT_TRUE(table.type == 13 || table.type == 14);
    EXPECT_EQ(ByteReader(table.body).u16(2), 2); // columns
    EXPECT_EQ(ByteReader(table.body).u16(4), 2); // rows
    EXPECT_NE(table.body.find("cell11"), std::string::npos);

    // The screen's version fits 160 x 160 (160 x 120, one bitmap); the full size, 320 x 240 in 16
    // bits, is more than one bitmap may hold: a composite of parts.
    const Record& screen = all.at(screenUid);
    ASSERT_TRUE(screen.type == 2 || screen.type == 3);
    EXPECT_EQ(ByteReader(screen.body).u16(0), 160);
    EXPECT_EQ(ByteReader(screen.body).u16(2), 120);
    EXPECT_EQ(ByteReader(screen.body).u8(8), 16);
    const Record& full = all.at(fullUid);
    ASSERT_EQ(full.type, 15);
    const ByteReader composite(full.body);
    int width = 0, height = 0;
    for (int c = 0; c < composite.u16(0); ++c)
        width += ByteReader(all.at(composite.u16(4 + 2 * c)).body).u16(0);
    for (int r = 0; r < composite.u16(2); ++r)
        height += ByteReader(all.at(composite.u16(4 + 2 * r * composite.u16(0))).body).u16(2);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
    for (std::size_t i = 0; i < std::size_t{composite.u16(0)} * composite.u16(2); ++i) {
        const ByteReader part(all.at(composite.u16(4 + 2 * i)).body);
        EXPECT_LT(std::uint64_t{part.u16(0)} * part.u16(2) * 16, 480'000u);
    }

    // The same bytes from one thread.
    options.threads = 1;
    MemoryDatabaseSink serial;
    writePluckerDatabase(book, "Sample", options, serial);
    EXPECT_EQ(serial.db, sink.db);
}

TEST(PluckerWriter, LongPagesGoOnInContinuedRecordsWithinTheViewersSizes) {
    Book plain;
    plain.text = test::proseText().substr(0, 200'000);
    plain.bookmarks = {{"Middle", 150'000}};
    const RichBook book = plainRichBook(plain, "War", "UTF-8");
    ASSERT_EQ(book.chapters.size(), 2u);
    for (const bool zlib : {true, false}) {
        PluckerBookOptions options;
        options.zlib = zlib;
        MemoryDatabaseSink sink;
        writePluckerDatabase(book, "War", options, sink);
        const PalmDatabaseView db(sink.db);
        std::size_t continued = 0;
        for (std::size_t i = 1; i < db.recordCount(); ++i) {
            const ByteReader h(db.record(i));
            EXPECT_LE(h.u16(4), zlib ? 32768 : 12000) << i;
            continued += h.u8(7) & 1;
        }
        EXPECT_GE(continued, zlib ? 5u : 40u);
    }
}

// A paragraph of very many runs, or of one run of a hundred thousand letters, is cut into
// paragraphs a record holds.
TEST(PluckerWriter, NoParagraphOutgrowsARecord) {
    RichBook book;
    RichChapter chapter;
    chapter.id = "c";
    Block many;
    for (int i = 0; i < 20000; ++i)
        many.inlines.push_back(textInline("word ", i % 2 ? inline_style::Italic : inline_style::Bold));
    chapter.blocks.push_back(many);
    chapter.blocks.push_back(paragraph({textInline(std::string(100'000, 'x') + "\u00e9")}));
    book.chapters.push_back(chapter);
    for (const bool zlib : {true, false}) {
        PluckerBookOptions options;
        options.zlib = zlib;
        MemoryDatabaseSink sink;
        writePluckerDatabase(book, "Long", options, sink);
        const PalmDatabaseView db(sink.db);
        std::size_t text = 0;
        for (std::size_t i = 1; i < db.recordCount(); ++i) {
            const ByteReader r(db.record(i));
            if (r.u8(6) > 1)
                continue; // not a text record
            std::size_t sum = 0;
            for (std::size_t p = 0; p < r.u16(2); ++p) {
                EXPECT_LE(r.u16(8 + 4 * p), 16384u) << i << " " << p;
                sum += r.u16(8 + 4 * p);
            }
            EXPECT_EQ(sum, r.u16(4)) << i;
            text += sum;
        }
        EXPECT_GT(text, 200'000u);
    }
}

TEST(PluckerWriter, ReadBackByCalibreWithTheSameWords) {
    if (!cli::have("ebook-convert"))
        GTEST_SKIP() << "calibre's ebook-convert is not installed";
    test::TempDir dir;
    MemoryDatabaseSink sink;
    writePluckerDatabase(sampleBook(), "Sample", {}, sink);
    const std::string book = dir.write("sample.pdb", sink.db);
    if (const char* keep = std::getenv("FOLIDEX_KEEP_PLUCKER"))
        test::writeAll(keep, sink.db);
    const ProcessResult read = cli::runTool("ebook-convert", {book, dir.file("sample.txt")});
    ASSERT_TRUE(read.succeeded()) << read.output;
    const std::string text = test::readAll(dir.file("sample.txt"));
    for (const char* words : {"Plain, bold and italic words;", "a link onward", "Here it is", "cell10", "cell11",
                              "The note's text", "Filler paragraph 2"})
        EXPECT_NE(text.find(words), std::string::npos) << words << "\n" << text;
}

} // namespace
} // namespace folidex
