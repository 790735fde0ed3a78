#include "core/DocLayout.h"

#include "DocTextSamples.h"
#include "core/DocCodec.h"
#include "core/Error.h"
#include "core/PalmDatabase.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <numeric>
#include <thread>

using namespace folidex;

namespace {

Bytes plainBook(std::string_view text) {
    return BuildDocDatabase(text, "Title", {false, true, 0});
}

} // namespace

TEST(DocLayout, RecordOffsetsOfPlainTexts) {
    struct Case {
        std::size_t length;
        std::vector<std::uint32_t> offsets;
        std::size_t fileLength;
    };
    const Case cases[] = {
        {0, {112, 128}, 128},
        {4096, {120, 136, 4232}, 4232},
        {5000, {120, 136, 4232}, 5136},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const Bytes db = plainBook(std::string(c.length, 'x'));
        const PalmDatabaseView view(db);
        ASSERT_EQ(view.recordCount(), c.offsets.size());
        for (std::size_t i = 0; i < c.offsets.size(); ++i) {
            EXPECT_EQ(view.entry(i).offset, c.offsets[i]);
            EXPECT_EQ(view.entry(i).attributes, 0x28);
            EXPECT_EQ(view.entry(i).uniqueId, 0x6F8000 + i);
        }
        EXPECT_EQ(db.size(), c.fileLength);
    }
}

TEST(DocLayout, HeaderValues) {
    const Bytes db = BuildDocDatabase("hello", "My Book", {true, true, 123456});
    const PalmDatabaseView view(db);
    const DatabaseHeader& h = view.header();
    EXPECT_EQ(h.title(), "My Book");
    EXPECT_EQ(h.attributes, 0x0008);
    EXPECT_EQ(h.creationDate, 123456);
    EXPECT_EQ(h.modificationDate, 123456);
    EXPECT_EQ(h.backupDate, 0);
    EXPECT_EQ(h.typeText() + h.creatorText(), "TEXtREAd");
    EXPECT_EQ(h.recordCount, 2);
    EXPECT_EQ(db.substr(94, 18), kDocFiller);
    const auto doc = parseDocHeader(view.record(0));
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->compression, 2);
    EXPECT_EQ(doc->textLength, 5u);
    EXPECT_EQ(doc->recordCount, 1);
    EXPECT_EQ(doc->recordSize, 4096);
    EXPECT_EQ(BuildDocDatabase("", "t", {false, false, 0}).substr(32, 2), std::string(2, '\0'));
}

TEST(DocLayout, CompressedRecordsFollowEachOtherAndDecode) {
    const std::string text = test::randomBytes(3000, 1) + std::string(6000, 'a') + "tail";
    const Bytes db = BuildDocDatabase(text, "t", {true, false, 0});
    const PalmDatabaseView view(db);
    ASSERT_EQ(view.recordCount(), 4u);
    EXPECT_EQ(view.entry(1).offset, 120u + 8 * 3);
    for (std::size_t k = 2; k < 4; ++k)
        EXPECT_EQ(view.entry(k).offset,
                  view.entry(k - 1).offset +
                      EncodeDocRecord(std::string_view(text).substr(4096 * (k - 2), 4096)).size());
    EXPECT_EQ(DecodeDocBook(db), text);
}

TEST(DocLayout, TitleFieldHoldsThirtyTwoBytes) {
    DatabaseHeader h;
    h.setTitle(std::string(31, 'a'));
    EXPECT_EQ(h.name[31], '\0');
    h.setTitle(std::string(32, 'b'));
    EXPECT_EQ(h.title(), std::string(32, 'b'));
}

TEST(PalmDatabaseView, FillerIsIgnoredAndShortFilesAreSafe) {
    Bytes db;
    DatabaseHeader h;
    h.recordCount = 2;
    appendHeader(db, h);
    appendRecordEntry(db, {94, 0, 0});
    appendRecordEntry(db, {96, 0, 0});
    db += "AB"
          "CDEF";
    const PalmDatabaseView view(db);
    EXPECT_EQ(view.record(0), "AB");
    EXPECT_EQ(view.record(1), "CDEF");

    // Cut at every length: never a crash, a clear FormatError under 78 bytes.
    for (std::size_t len = 0; len < db.size(); ++len) {
        const std::string_view cut(db.data(), len);
        if (len < 78) {
            EXPECT_THROW(PalmDatabaseView{cut}, FormatError);
            continue;
        }
        const PalmDatabaseView v(cut);
        for (std::size_t i = 0; i < v.recordCount(); ++i)
            EXPECT_LE(v.record(i).size(), len);
    }
}

namespace {

// Records that compress to very different sizes, so every offset depends on all records before it.
std::string variedText(std::size_t length) {
    std::string text;
    for (unsigned seed = 1; text.size() < length; ++seed) {
        text += test::doubleByteText(4096 * (1 + seed % 3) + 17 * seed, seed);
        text += test::alphabetText(3000 + 11 * seed, 2 + static_cast<int>(seed % 3), seed);
        text += test::randomBytes(500 * (seed % 4), seed);
    }
    text.resize(length);
    return text;
}

DocBookOptions onThreads(unsigned threads) {
    DocBookOptions options{true, false, 0};
    options.threads = threads;
    return options;
}

std::size_t runningThreads() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

struct Stop {}; // what the window throws from its progress hook, no std::exception

} // namespace

TEST(DocLayout, SameBookOnAnyNumberOfThreads) {
    for (const DocCompression compression : {DocCompression::Standard, DocCompression::Smallest}) {
        const auto encode = compression == DocCompression::Standard
                                ? static_cast<Bytes (*)(std::string_view)>(EncodeDocRecord)
                                : static_cast<Bytes (*)(std::string_view)>(EncodeDocRecordSmallest);
        for (const std::size_t length :
             {std::size_t{4096 * 8}, std::size_t{4096 * 8 + 1}, std::size_t{4096 * 61 + 123}}) {
            SCOPED_TRACE(testing::Message() << choiceWord(compression) << " " << length);
            const std::string text = variedText(length);
            DocBookOptions options = onThreads(1);
            options.encoder = compression;
            const Bytes serial = BuildDocDatabase(text, "t", options);
            const PalmDatabaseView view(serial);
            ASSERT_EQ(view.recordCount(), length / 4096 + 2);
            for (std::size_t k = 1; k < view.recordCount(); ++k)
                ASSERT_EQ(view.record(k), encode(std::string_view(text).substr(4096 * (k - 1), 4096))) << k;
            for (const unsigned threads : {2u, 3u, 8u, 0u}) {
                options.threads = threads;
                EXPECT_EQ(BuildDocDatabase(text, "t", options), serial) << threads << " threads";
            }
        }
    }
}

TEST(DocLayout, ProgressComesInOrderOnTheCallingThread) {
    const std::string text = variedText(4096 * 100 + 5);
    std::vector<std::size_t> seen;
    bool elsewhere = false;
    const auto caller = std::this_thread::get_id();
    BuildDocDatabase(text, "t", onThreads(4), [&](std::size_t k, std::size_t n) {
        EXPECT_EQ(n, 101u);
        seen.push_back(k);
        elsewhere |= std::this_thread::get_id() != caller;
    });
    std::vector<std::size_t> expected(101);
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(seen, expected);
    EXPECT_FALSE(elsewhere);
}

TEST(DocLayout, ThrowingFromProgressStopsEveryThread) {
    if (!std::filesystem::exists("/proc/self/task"))
        GTEST_SKIP() << "no /proc/self/task to count threads";
    const std::string text = variedText(4096 * 200);
    const std::size_t before = runningThreads();
    for (const std::size_t at : {1, 37, 201}) {
        SCOPED_TRACE(at);
        std::size_t calls = 0;
        EXPECT_THROW(BuildDocDatabase(text, "t", onThreads(4),
                                      [&](std::size_t k, std::size_t) {
                                          ++calls;
                                          if (k == at)
                                              throw Stop{};
                                      }),
                     Stop);
        EXPECT_EQ(calls, at);
        EXPECT_EQ(runningThreads(), before);
    }
}

// The book handed over in pieces is the one built whole; only the record list is written over, once
// everything it points to is there, and a text too long for a book writes nothing.
TEST(DocLayout, WrittenPieceByPieceAsBuiltWhole) {
    struct Pieces : DocDatabaseSink {
        Bytes book;
        std::size_t writes = 0;
        std::vector<std::pair<std::size_t, std::size_t>> overwrites; // offset, size; with the size written then
        void write(std::string_view bytes) override {
            book.append(bytes);
            ++writes;
        }
        void overwrite(std::size_t offset, std::string_view bytes) override {
            ASSERT_LE(offset + bytes.size(), book.size());
            overwrites.emplace_back(offset, book.size());
            book.replace(offset, bytes.size(), bytes);
        }
    };
    for (const bool compress : {true, false}) {
        for (const std::size_t length : {std::size_t{0}, std::size_t{4096 * 3}, std::size_t{4096 * 20 + 7}}) {
            SCOPED_TRACE(testing::Message() << compress << " " << length);
            const std::string text = variedText(length);
            DocBookOptions options = onThreads(2);
            options.compress = compress;
            Pieces pieces;
            WriteDocDatabase(text, "t", options, pieces);
            EXPECT_EQ(pieces.book, BuildDocDatabase(text, "t", options));
            if (compress) {
                EXPECT_EQ(pieces.writes, 1 + docTextRecordCount(length));
                ASSERT_EQ(pieces.overwrites.size(), 1u);
                EXPECT_EQ(pieces.overwrites[0].second, pieces.book.size());
            }
        }
    }
    struct Refuses : DocDatabaseSink {
        void write(std::string_view) override { ADD_FAILURE() << "written"; }
        void overwrite(std::size_t, std::string_view) override { ADD_FAILURE() << "written"; }
    } refuses;
    EXPECT_THROW(WriteDocDatabase(std::string(kDocMaxTextLength + 1, 'a'), "t", {}, refuses), Error);
}

TEST(DocLayout, BookmarksFollowTheTextRecordsWhichTheDocHeaderCounts) {
    const std::string text = variedText(4096 * 2 + 100);
    for (const bool compress : {false, true}) {
        SCOPED_TRACE(compress);
        DocBookOptions options = onThreads(2);
        options.compress = compress;
        options.bookmarks = {{"One", 0}, {"Sixteen bytes!!!", 4096}, {"Past", 99999}};
        const Bytes book = BuildDocDatabase(text, "t", options);
        const PalmDatabaseView db(book);
        ASSERT_EQ(db.recordCount(), 1u + 3 + 3);
        EXPECT_EQ(parseDocHeader(db.record(0))->recordCount, 3);
        EXPECT_EQ(docTextRecords(db), 3u);
        EXPECT_EQ(db.record(4), docBookmarkRecord("One", 0));
        EXPECT_EQ(db.record(5).substr(0, 16), std::string("Sixteen bytes!!") + '\0') << "15 bytes and a zero";
        EXPECT_EQ(db.entry(6).uniqueId, kDocFirstUniqueId + 6);
        EXPECT_EQ(readDocBookmarks(db),
                  (std::vector<Bookmark>{{"One", 0}, {"Sixteen bytes!!", 4096}, {"Past", text.size()}}));
        if (compress)
            EXPECT_TRUE(DecodeDocBook(book) == text) << "the bookmark records are no text";
        else
            EXPECT_TRUE(std::string(db.record(1)) + std::string(db.record(2)) + std::string(db.record(3)) == text);
        // Written piece by piece, the same book.
        struct Whole : DocDatabaseSink {
            Bytes bytes;
            void write(std::string_view b) override { bytes.append(b); }
            void overwrite(std::size_t at, std::string_view b) override { bytes.replace(at, b.size(), b); }
        } whole;
        WriteDocDatabase(text, "t", options, whole);
        EXPECT_EQ(whole.bytes, book);
    }
    // A count that cannot be right (0, or more records than there are) leaves every record text.
    EXPECT_EQ(docTextRecords(5, 0), 4u);
    EXPECT_EQ(docTextRecords(5, 5), 4u);
    EXPECT_EQ(docTextRecords(5, 2), 2u);
    EXPECT_EQ(docTextRecords(1, 1), 0u);
}
