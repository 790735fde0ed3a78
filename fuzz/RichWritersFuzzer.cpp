// The EPUB and HTML writers on rich books made from any bytes: each byte an instruction (a chapter, a
// block of a kind, a run of text with a style and a link, an anchor, a picture inline or its bytes, a
// note and its reference, a contents entry), their ids drawn from a few names so that links reach
// forward, backward and nowhere, ids repeat and pictures come late or never. Whatever the book, every
// XHTML document of the archive and the page are well-formed XML, every link inside the archive leads
// to a document of its manifest and an id that document holds, and the same book gives the same bytes.
#include "core/RichBook.h"
#include "ebook/ZipReader.h"
#include "fuzz/FuzzSupport.h"
#include "transfer/EpubWriter.h"
#include "transfer/HtmlWriter.h"

#include <cstdint>
#include <map>
#include <pugixml.hpp>
#include <set>
#include <string>

using namespace folidex;
using folidex::fuzz::check;

namespace {

const char* const kIds[] = {"a", "b", "chapter-1", "1 x", "n", "\xC3\xA9", "", "far"};
const char* const kTexts[] = {"word", " & <x> ", "\xC3\xA9t\xC3\xA9", "\x01\xFF bad", "\n", ""};
const char* const kLinks[] = {"", "#a", "#b", "#far", "#missing", "http://x.org/a b", "mailto:x@y", "rel.html"};
const char* const kMediaTypes[] = {"image/png", "image/jpeg", "image/x-palm", ""};

class Bytes8 {
public:
    Bytes8(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool more() const { return m_at < m_size; }
    unsigned next() { return m_at < m_size ? m_data[m_at++] : 0; }
    template <std::size_t N> const char* pick(const char* const (&list)[N]) { return list[next() % N]; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

RichBook bookOf(Bytes8& in) {
    RichBook book;
    book.description.title = in.pick(kTexts);
    book.description.language = in.next() % 2 ? "en" : "x y";
    book.chapters.emplace_back();
    const auto lastBlock = [&]() -> Block& {
        std::vector<Block>& blocks = book.chapters.back().blocks;
        if (blocks.empty())
            blocks.emplace_back();
        return blocks.back();
    };
    for (int steps = 0; in.more() && steps < 400; ++steps) {
        const unsigned op = in.next();
        switch (op % 9) {
        case 0: {
            RichChapter c;
            c.id = in.pick(kIds);
            c.title = in.pick(kTexts);
            c.level = static_cast<int>(in.next() % 5);
            book.chapters.push_back(std::move(c));
            break;
        }
        case 1: {
            Block b;
            b.kind = static_cast<Block::Kind>(in.next() % 8);
            b.level = static_cast<int>(in.next() % 9) - 1;
            b.ordered = in.next() % 2;
            b.alignment = static_cast<Alignment>(in.next() % 4);
            b.indent = static_cast<int>(in.next() % 60);
            b.width = static_cast<int>(in.next() % 120);
            b.id = in.pick(kIds);
            b.picture = in.pick(kIds);
            b.link = in.pick(kLinks);
            if (b.kind == Block::Kind::Table)
                for (unsigned r = in.next() % 3; r > 0; --r) {
                    TableRow row;
                    for (unsigned c = in.next() % 3; c > 0; --c) {
                        TableCell cell;
                        cell.inlines.push_back({Inline::Kind::Text, in.pick(kTexts), 0, in.pick(kLinks), {}});
                        cell.header = in.next() % 2;
                        cell.columnSpan = static_cast<int>(in.next() % 4);
                        cell.rowSpan = static_cast<int>(in.next() % 4);
                        row.cells.push_back(std::move(cell));
                    }
                    b.rows.push_back(std::move(row));
                }
            book.chapters.back().blocks.push_back(std::move(b));
            break;
        }
        case 2:
        case 3: {
            Inline i;
            i.kind = static_cast<Inline::Kind>(in.next() % 5);
            i.text = in.pick(kTexts);
            i.style = static_cast<std::uint16_t>(in.next() | in.next() << 8);
            i.link = in.pick(kLinks);
            i.id = in.pick(kIds);
            lastBlock().inlines.push_back(std::move(i));
            break;
        }
        case 4: {
            RichPicture p;
            p.id = in.pick(kIds);
            p.mediaType = in.pick(kMediaTypes);
            p.data = std::string(in.next() % 4, 'p');
            p.width = static_cast<int>(in.next() % 3);
            p.height = static_cast<int>(in.next() % 3);
            p.alt = in.pick(kTexts);
            book.pictures.push_back(std::move(p));
            break;
        }
        case 5: {
            RichNote n;
            n.id = in.pick(kIds);
            n.kind = in.next() % 2 ? RichNote::Kind::Sidebar : RichNote::Kind::Footnote;
            Block b;
            b.inlines.push_back({Inline::Kind::Text, in.pick(kTexts), 0, in.pick(kLinks), {}});
            b.inlines.push_back({Inline::Kind::NoteRef, {}, 0, {}, in.pick(kIds)});
            n.blocks.push_back(std::move(b));
            book.notes.push_back(std::move(n));
            break;
        }
        case 6:
            book.navigation.push_back({in.pick(kTexts), in.pick(kLinks), static_cast<int>(in.next() % 6) - 1});
            break;
        default:
            lastBlock().inlines.push_back({Inline::Kind::Text, in.pick(kTexts), 0, {}, {}});
            break;
        }
    }
    return book;
}

pugi::xml_document parsed(const std::string& xml) {
    pugi::xml_document doc;
    check(doc.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_doctype));
    return doc;
}

void collect(const pugi::xml_node& node, std::set<std::string>& ids, std::vector<std::string>& links,
             const char* linkAttribute) {
    for (pugi::xml_node e = node.first_child(); e; e = e.next_sibling()) {
        if (const pugi::xml_attribute id = e.attribute("id"))
            check(ids.insert(id.value()).second); // ids once in a document
        if (const pugi::xml_attribute href = e.attribute(linkAttribute))
            links.push_back(href.value());
        collect(e, ids, links, linkAttribute);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes8 in(data, size);
    const RichBook book = bookOf(in);

    const Bytes epub = writeEpub(book);
    check(epub == writeEpub(book));
    check(endsOurEpub(std::string_view(epub).substr(epub.size() - std::min<std::size_t>(epub.size(), 256))));
    const ZipReader zip(epub, "fuzzed.epub");
    std::string why;
    check(zip.read("mimetype", 64, why) == std::optional<std::string>("application/epub+zip"));
    const std::optional<std::string> opf = zip.read("OEBPS/content.opf", 1 << 24, why);
    check(opf.has_value());
    std::map<std::string, std::set<std::string>> idsOf;     // each XHTML document: its ids
    std::vector<std::pair<std::string, std::string>> links; // document, href
    const pugi::xml_document package = parsed(*opf);
    for (const pugi::xml_node item : package.child("package").child("manifest").children("item")) {
        const std::string file = item.attribute("href").value();
        check(zip.has("OEBPS/" + file)); // every item is in the archive
        if (std::string_view(item.attribute("media-type").value()) != "application/xhtml+xml")
            continue;
        const std::optional<std::string> xhtml = zip.read("OEBPS/" + file, 1 << 24, why);
        check(xhtml.has_value());
        const pugi::xml_document doc = parsed(*xhtml);
        std::vector<std::string> hrefs;
        collect(doc, idsOf[file], hrefs, "href");
        for (std::string& h : hrefs)
            links.emplace_back(file, std::move(h));
    }
    for (const auto& [from, href] : links) {
        if (href.find(':') != std::string::npos || href == "style.css")
            continue; // out of the book, or the style sheet
        const std::size_t hash = href.find('#');
        const std::string file = hash == 0 ? from : href.substr(0, hash);
        check(idsOf.count(file));
        if (hash != std::string::npos)
            check(idsOf[file].count(href.substr(hash + 1)));
    }

    const Bytes html = writeHtml(book);
    check(startsOurHtml(html));
    // The page is XHTML as well, but for its doctype's form and its void meta tags.
    std::string xml = html;
    for (const char* tag : {"<meta charset=\"utf-8\">", "<meta name=\"generator\" content=\"Folidex\">"})
        xml.erase(xml.find(tag), std::string_view(tag).size());
    parsed(xml);
    return 0;
}
