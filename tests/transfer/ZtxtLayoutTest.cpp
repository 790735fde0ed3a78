#include "core/ZtxtLayout.h"

#include "books/ZtxtBook.h"
#include "core/PalmDatabase.h"
#include "platform/SmallestDeflate.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace folidex {
namespace {

// A block inflated on its own, as a reader that jumps into the book does: raw deflate data, after
// the zlib header for the first.
std::string inflateAlone(std::string_view record, bool first) {
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, -MAX_WBITS), Z_OK);
    if (first)
        record.remove_prefix(2);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(record.data()));
    z.avail_in = static_cast<uInt>(record.size());
    std::string out(2 * kZtxtBlockSize, '\0');
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    inflate(&z, Z_SYNC_FLUSH);
    out.resize(out.size() - z.avail_out);
    inflateEnd(&z);
    return out;
}

TEST(ZtxtLayout, TextBookmarksAndAnnotationsReadBackWithTheHeaderTheFormatAsks) {
    Book book;
    book.text = test::proseText().substr(0, 5 * kZtxtBlockSize + 123);
    ZtxtBookOptions options;
    options.runDate = 1000;
    options.bookmarks = {{"Second", 20000}, {"First", 0}, {"A name longer than twenty bytes", 30000}};
    options.annotations = {{"Note", 100, "What the reader wrote"}};
    const Bytes db = buildZtxtDatabase(book.text, "War", options);
    const PalmDatabaseView view(db);
    EXPECT_EQ(view.header().typeText() + view.header().creatorText(), "zTXTGPlm");
    EXPECT_EQ(view.header().title(), "War");
    ASSERT_EQ(view.recordCount(), 1 + 6 + 1 + 2u);

    const std::optional<ZtxtHeader> h = parseZtxtHeader(view.record(0));
    ASSERT_TRUE(h);
    EXPECT_EQ(view.record(0).size(), 32u);
    EXPECT_EQ(h->version, 0x012C);
    EXPECT_EQ(h->textRecords, 6);
    EXPECT_EQ(h->textLength, book.text.size());
    EXPECT_EQ(h->recordSize, kZtxtBlockSize);
    EXPECT_EQ(h->flags, 1);
    EXPECT_EQ(h->bookmarkRecord, 7);
    EXPECT_EQ(h->annotationRecord, 8);
    uLong crc = crc32(0, nullptr, 0);
    for (std::size_t k = 1; k <= 6; ++k)
        crc = crc32_z(crc, reinterpret_cast<const Bytef*>(view.record(k).data()), view.record(k).size());
    EXPECT_EQ(ByteReader(view.record(0)).u32(20), crc);

    const Book read = readZtxtBook(view);
    EXPECT_EQ(read.text, book.text);
    EXPECT_EQ(read.bookmarks, (std::vector<Bookmark>{{"First", 0}, {"Second", 20000}, {"A name longer than ", 30000}}));
    EXPECT_EQ(read.annotations, options.annotations);

    // Random access: every block inflates on its own to its slice of the text.
    for (std::size_t k = 1; k <= 6; ++k)
        EXPECT_EQ(inflateAlone(view.record(k), k == 1), book.text.substr(kZtxtBlockSize * (k - 1), kZtxtBlockSize))
            << k;
}

TEST(ZtxtLayout, BlockBoundariesAndEveryThreadCountGiveTheSameBook) {
    const std::string& prose = test::proseText();
    for (std::size_t length : {std::size_t{0}, kZtxtBlockSize - 1, kZtxtBlockSize, kZtxtBlockSize + 1, prose.size()}) {
        SCOPED_TRACE(length);
        const std::string_view text = std::string_view(prose).substr(0, length);
        ZtxtBookOptions options;
        options.threads = 1;
        const Bytes serial = buildZtxtDatabase(text, "T", options);
        const PalmDatabaseView view(serial);
        EXPECT_EQ(view.recordCount(), 1 + ztxtTextRecordCount(length));
        EXPECT_EQ(readZtxtBook(view).text, text);
        options.threads = 4;
        EXPECT_EQ(buildZtxtDatabase(text, "T", options), serial);
    }
}

TEST(ZtxtLayout, ZopflisBlocksReadLikeZlibsAndAreSmaller) {
    // Blocks enough that their deflate data end at every bit of a byte, where the flush's mark starts.
    const std::string_view text = std::string_view(test::proseText()).substr(0, 16 * kZtxtBlockSize + 500);
    ZtxtBookOptions options;
    const Bytes zlib = buildZtxtDatabase(text, "T", options);
    options.deflate = deflateSmallest;
    const Bytes zopfli = buildZtxtDatabase(text, "T", options);
    const PalmDatabaseView view(zopfli);
    EXPECT_EQ(readZtxtBook(view).text, text);
    for (std::size_t k = 1; k <= 17; ++k)
        EXPECT_EQ(inflateAlone(view.record(k), k == 1), text.substr(kZtxtBlockSize * (k - 1), kZtxtBlockSize)) << k;
    EXPECT_LT(zopfli.size(), zlib.size() * 98 / 100);
}

} // namespace
} // namespace folidex
