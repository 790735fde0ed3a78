// Our e-books against another DOC tool, txt2pdbdoc (Debian package txt2pdbdoc), both ways.
#include "DocTextSamples.h"
#include "core/DocCodec.h"
#include "core/DocLayout.h"
#include "core/PalmDatabase.h"
#include "support/TestSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>

using namespace folidex;

namespace {

bool haveTxt2pdbdoc() {
    return std::system("command -v txt2pdbdoc >/dev/null 2>&1") == 0;
}

// Runs txt2pdbdoc with the arguments; its exit status is not looked at (it reports 5 after writing
// a whole text whose last record is empty), the files it writes are.
void txt2pdbdoc(const std::string& args) {
    const int status = std::system(("txt2pdbdoc " + args + " >/dev/null 2>&1").c_str());
    (void)status;
}

std::string novel(std::size_t from, std::size_t n) {
    return test::proseText().substr(from, n);
}

} // namespace

TEST(Interop, Txt2pdbdocReadsOurBooks) {
    if (!haveTxt2pdbdoc())
        GTEST_SKIP() << "txt2pdbdoc is not installed";
    const test::TempDir dir;
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"empty", ""},
        {"two full records", novel(50000, 8192)},
        {"novel", novel(0, 150000)},
        {"double-byte", test::doubleByteText(20000, 2)},
        {"binary", test::randomBytes(10000, 3)},
    };
    for (const auto& c : cases) {
        for (const bool compress : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (compress ? ", compressed" : ", plain"));
            const std::string book = dir.write("book.pdb", BuildDocDatabase(c.text, "Interop", {compress, true, 0}));
            const std::string back = dir.file("back.txt");
            test::writeAll(back, "stale");
            txt2pdbdoc("-d '" + book + "' '" + back + "'");
            EXPECT_EQ(test::readAll(back), c.text);
        }
    }
}

// Books of the smallest records, of every kind of text: txt2pdbdoc and our decoder read the same text.
TEST(Interop, Txt2pdbdocReadsTheSmallestRecords) {
    if (!haveTxt2pdbdoc())
        GTEST_SKIP() << "txt2pdbdoc is not installed";
    const test::TempDir dir;
    DocBookOptions options{true, true, 0};
    options.encoder = DocCompression::Smallest;
    for (const auto& [name, text] : test::variedTexts(test::proseText())) {
        SCOPED_TRACE(name);
        const Bytes db = BuildDocDatabase(text, "Interop", options);
        EXPECT_EQ(DecodeDocBook(db), text);
        const std::string book = dir.write("book.pdb", db);
        const std::string back = dir.file("back.txt");
        test::writeAll(back, "stale");
        txt2pdbdoc("-d '" + book + "' '" + back + "'");
        EXPECT_EQ(test::readAll(back), text);
    }
}

TEST(Interop, OurDecoderReadsTxt2pdbdocBooks) {
    if (!haveTxt2pdbdoc())
        GTEST_SKIP() << "txt2pdbdoc is not installed";
    const test::TempDir dir;
    std::string ascii = novel(200000, 60000);
    for (auto& c : ascii)
        if (static_cast<unsigned char>(c) >= 0x80)
            c = '?';
    const std::string binary = test::randomBytes(30000, 4) + test::doubleByteText(20000, 5);
    struct Case {
        const char* options;
        std::string text;
        int compression;
    };
    const Case cases[] = {
        {"", novel(200000, 60000), 2},  // compressed; the novel has no bytes it would drop
        {"", ascii.substr(0, 8192), 2}, // ends with an empty record
        {"-b", binary, 2},              // bytes unchanged; records can exceed 4096 bytes
        {"-c", ascii, 1},               // plain records of ASCII text are valid tokens as they are
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("txt2pdbdoc ") + c.options);
        const std::string source = dir.write("source.txt", c.text);
        const std::string book = dir.file("book.pdb");
        txt2pdbdoc(std::string(c.options) + " Book '" + source + "' '" + book + "'");
        ASSERT_TRUE(test::exists(book));
        const std::string db = test::readAll(book);
        const PalmDatabaseView view(db);
        const auto doc = parseDocHeader(view.record(0));
        ASSERT_TRUE(doc);
        EXPECT_EQ(doc->compression, c.compression);
        EXPECT_EQ(DecodeDocBook(db), c.text);
    }
}
