// The handheld readers against calibre's, where calibre is installed: the words ebook-convert reads
// from each book (calibre's own and books made here from the formats' descriptions) are the words
// the reader gives, in the same order.
#include "books/EreaderBook.h"
#include "books/MobiBook.h"
#include "books/PluckerBook.h"
#include "core/PalmDatabase.h"
#include "platform/CodePage.h"
#include "support/EreaderMaker.h"
#include "support/PluckerMaker.h"
#include "support/RichBookSketch.h"
#include "support/TestSupport.h"

#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace folidex {
namespace {

using Reader = std::function<void(const PalmDatabaseView&, RichBookSink&)>;

std::vector<std::string> calibreWords(const std::string& book, const test::TempDir& dir) {
    const std::string out = dir.file("calibre.txt");
    if (std::system(("ebook-convert '" + book + "' '" + out + "' >/dev/null 2>&1").c_str()) != 0)
        return {"(calibre could not read the book)"};
    std::istringstream in(test::readAll(out));
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        if (w != "*") // calibre's rule
            words.push_back(w);
    return words;
}

std::vector<std::string> ourWords(const std::string& bytes, const Reader& read) {
    RichBook book;
    read(PalmDatabaseView(bytes), book);
    return test::wordsOf(book);
}

// The novel's opening paragraphs (accents, dashes and quotes among them) in windows-1252, the code
// page these books are written in.
std::vector<std::string> paragraphs(std::size_t count) {
    std::vector<std::string> out;
    std::istringstream in(test::proseText());
    std::string paragraph;
    for (std::string line; out.size() < count && std::getline(in, line);) {
        if (line.empty()) {
            if (!paragraph.empty())
                out.push_back(toCodePage(paragraph, "CP1252"));
            paragraph.clear();
        } else {
            paragraph += (paragraph.empty() ? "" : " ") + line;
        }
    }
    return out;
}

class CalibreOracle : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("command -v ebook-convert >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "calibre's ebook-convert is not installed";
    }
    void expectSameWords(const std::string& name, const std::string& bytes, const Reader& read) {
        const std::string path = dir.write(name, bytes);
        const std::vector<std::string> ours = ourWords(bytes, read);
        EXPECT_EQ(ours, calibreWords(path, dir)) << name;
        EXPECT_GT(ours.size(), 20u) << name;
    }
    test::TempDir dir;
};

TEST_F(CalibreOracle, EreaderBooks) {
    expectSameWords("calibre.pdb", test::readAll(test::sourceDir() + "/tests/data/handheld/calibre-ereader.pdb"),
                    readEreaderBook);
    test::EreaderRecipe recipe;
    std::string pml = "\\xThe First Chapter\\x\n\n";
    for (const std::string& p : paragraphs(40))
        pml += p + "\n\n";
    recipe.text = {pml.substr(0, pml.size() / 2), pml.substr(pml.size() / 2) + "\\iThe \\Bend\\B\\i\n"};
    recipe.compression = 2;
    expectSameWords("made.pdb", recipe.bytes(), readEreaderBook);
}

TEST_F(CalibreOracle, PluckerBooks) {
    for (const int compression : {1, 2}) {
        test::PluckerRecipe recipe;
        recipe.compression = compression;
        recipe.reserved = {{0, 2}};
        std::vector<std::string> text = paragraphs(30);
        text[0] = test::fn(0x11, {1}) + "Book One" + test::fn(0x11, {0});
        text[3] = test::fn(0x40) + text[3] + test::fn(0x48);
        recipe.records = {{2, static_cast<std::uint8_t>(1), 0, {text.begin(), text.begin() + 15}, {}},
                          {3, static_cast<std::uint8_t>(1), 0, {text.begin() + 15, text.end()}, {}}};
        recipe.records[0].paragraphs.back() += " " + test::fn(0x0A, {0, 3}) + "on" + test::fn(0x08);
        expectSameWords("plucker" + std::to_string(compression) + ".pdb", recipe.bytes(), readPluckerBook);
    }
}

TEST_F(CalibreOracle, MobiPocketBooks) {
    for (const std::string name : {"calibre-old.mobi", "calibre-kf8.mobi"})
        expectSameWords(name, test::readAll(test::sourceDir() + "/tests/data/handheld/" + name), readMobiBook);
}

} // namespace
} // namespace folidex
