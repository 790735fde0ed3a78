// Books of every kind the retrieval reads, made from a text for the whole-command benches
// (bench/kinds_export.sh) by the tests' makers, which lay each kind out as its published description
// does:
//   make_bench_books TEXT FOLDER COUNT LARGE
// writes FOLDER/tree/shelfK/... with COUNT books of each kind (DOC, TealDoc, zTXT, eReader, Plucker),
// each cut from TEXT at 20 to 100 KB, and FOLDER/large.ereader.pdb and FOLDER/large.plucker.pdb of
// LARGE bytes of text (TEXT repeated). The rich books have chapters; the Plucker ones pictures.
#include "core/Book.h"
#include "core/DocLayout.h"
#include "platform/Files.h"
#include "support/EreaderMaker.h"
#include "support/PalmBitmapMaker.h"
#include "support/PluckerMaker.h"
#include "support/TestSupport.h"
#include "support/ZtxtMaker.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace folidex;

namespace {

// The text cut at line starts into chapters of about 20 KB, each opening with "Chapter N".
std::vector<std::string> chaptersOf(std::string_view text) {
    std::vector<std::string> chapters;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', std::min(text.size(), at + 20000));
        end = end == std::string_view::npos ? text.size() : end + 1;
        chapters.push_back("Chapter " + std::to_string(chapters.size() + 1) + "\n\n" +
                           std::string(text.substr(at, end - at)));
        at = end;
    }
    return chapters;
}

Bytes ereaderBook(std::string_view title, std::string_view text) {
    test::EreaderRecipe recipe;
    recipe.title = title;
    std::string pml;
    for (const std::string& c : chaptersOf(text)) {
        const std::size_t lf = c.find('\n');
        recipe.chapters.emplace_back(static_cast<std::uint32_t>(pml.size()), c.substr(0, lf));
        pml += "\\x" + c.substr(0, lf) + "\\x" + c.substr(lf);
    }
    for (std::size_t at = 0; at < pml.size(); at += 8192)
        recipe.text.push_back(pml.substr(at, 8192));
    return recipe.bytes();
}

std::string bitmap() {
    test::PalmBitmapRecipe s;
    s.width = 32;
    s.height = 16;
    for (int i = 0; i < s.width * s.height; ++i)
        s.pixels.push_back(static_cast<std::uint32_t>(i % 230));
    return s.bytes();
}

// Pages of a chapter each, a heading and paragraphs, a link to the next page and a picture on each.
Bytes pluckerBook(std::string_view text) {
    using test::fn;
    test::PluckerRecipe recipe;
    const std::vector<std::string> chapters = chaptersOf(text);
    const auto uid = [](std::size_t page) { return static_cast<std::uint16_t>(2 * page + 10); };
    recipe.reserved = {{0, uid(0)}};
    for (std::size_t k = 0; k < chapters.size(); ++k) {
        test::PluckerRecord page;
        page.uid = uid(k);
        page.type = 1;
        std::string paragraph;
        for (std::size_t at = 0; at < chapters[k].size();) {
            const std::size_t lf = chapters[k].find('\n', at);
            const std::size_t end = lf == std::string::npos ? chapters[k].size() : lf + 1;
            paragraph += chapters[k].substr(at, end - at);
            if (paragraph.size() > 2000 || end == chapters[k].size()) {
                page.paragraphs.push_back(paragraph);
                paragraph.clear();
            }
            at = end;
        }
        page.paragraphs.front() = fn(0x11, {1}) + page.paragraphs.front() + fn(0x11, {0});
        const int picture = uid(k) + 1;
        page.paragraphs.push_back(fn(0x1A, {picture >> 8, picture & 0xFF}));
        if (k + 1 < chapters.size())
            page.paragraphs.push_back(fn(0x0A, {uid(k + 1) >> 8, uid(k + 1) & 0xFF}) + "Next" + fn(0x08));
        recipe.records.push_back(page);
        recipe.records.push_back({static_cast<std::uint16_t>(uid(k) + 1), 2, 0, {}, bitmap()});
    }
    return recipe.bytes();
}

Bytes tealDocBook(std::string_view title, std::string_view text) {
    std::string tagged;
    for (const std::string& c : chaptersOf(text)) {
        const std::size_t lf = c.find('\n');
        tagged += "<BOOKMARK NAME=\"" + c.substr(0, lf) + "\">\n<HEADER TEXT=\"" + c.substr(0, lf) +
                  "\" ALIGN=CENTER>\n<HRULE>\n" + c.substr(lf);
    }
    Bytes db = BuildDocDatabase(tagged, title, {});
    db.replace(HeaderField::Creator, 4, "TlDc");
    return db;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: make_bench_books TEXT FOLDER COUNT LARGE\n");
        return 2;
    }
    const std::string text = test::readAll(argv[1]);
    const std::string folder = withTrailingSeparator(argv[2]);
    const int count = std::atoi(argv[3]);
    const std::size_t large = std::strtoull(argv[4], nullptr, 10);
    if (text.empty() || count < 0) {
        std::fprintf(stderr, "make_bench_books: no text in %s\n", argv[1]);
        return 1;
    }
    for (int i = 0; i < count; ++i) {
        const std::size_t size = 20000 + (static_cast<std::size_t>(i) * 4111) % 80000;
        const std::string piece = text.substr((static_cast<std::size_t>(i) * 7919) % (text.size() / 2), size);
        const std::string shelf =
            folder + "tree/shelf" + std::to_string(i % 5) + "/" + (i % 2 ? "row" + std::to_string(i % 3) + "/" : "");
        createDirectories(shelf);
        const std::string n = std::to_string(i);
        const std::string name = "Book " + n;
        test::writeAll(shelf + "doc" + n + ".pdb", BuildDocDatabase(piece, name, {}));
        test::writeAll(shelf + "teal" + n + ".pdb", tealDocBook(name, piece));
        Book z;
        z.text = piece;
        test::writeAll(shelf + "ztxt" + n + ".pdb", test::makeZtxtBook(name, z));
        test::writeAll(shelf + "ereader" + n + ".pdb", ereaderBook(name, piece));
        test::writeAll(shelf + "plucker" + n + ".pdb", pluckerBook(piece));
    }
    std::string big;
    while (big.size() < large)
        big += text.substr(0, std::min(text.size(), large - big.size()));
    test::writeAll(folder + "large.ereader.pdb", ereaderBook("Large", big));
    test::writeAll(folder + "large.plucker.pdb", pluckerBook(big));
    return 0;
}
