#include "books/MobiBook.h"

#include "books/DatabaseKind.h"
#include "books/HandheldBook.h"
#include "books/HtmlBook.h"
#include "books/XmlMarkup.h"
#include "core/ByteText.h"
#include "core/Error.h"
#include "core/PalmDatabase.h"
#include "platform/MemoryStream.h"
#include "platform/Pictures.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mobi.h>
#include <pugixml.hpp>
#include <set>
#include <vector>

namespace folidex {
namespace {

// The most text one byte of a book may unpack to: DOC makes at most ten of two, HUFF/CDIC more, but
// no book's record 0 honestly claims more than this many times its file's size.
constexpr std::uint64_t kTextPerByte = 64;

struct MobiFree {
    void operator()(MOBIData* m) const { mobi_free(m); }
};
struct RawmlFree {
    void operator()(MOBIRawml* r) const { mobi_free_rawml(r); }
};

// A string libmobi allocated, taken over.
std::string taken(char* s) {
    std::string out = s ? s : "";
    std::free(s);
    return out;
}

std::string numbered(const char* prefix, std::size_t uid, std::string_view suffix) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%05zu", prefix, uid);
    return std::string(buf) + std::string(suffix);
}

bool isPicture(MOBIFiletype type) {
    return type == T_JPG || type == T_GIF || type == T_PNG;
}

// The ids a document's elements carry (id and name attributes), found by a quick look at its bytes:
// what links into it may lead to.
std::set<std::string> idsOf(std::string_view html) {
    std::set<std::string> ids;
    for (const std::string_view attribute : {" id=", " name=", "\tid=", "\nid="}) {
        for (std::size_t p = html.find(attribute); p != std::string_view::npos; p = html.find(attribute, p + 1)) {
            std::size_t v = p + attribute.size();
            if (v >= html.size())
                break;
            const char quote = html[v];
            std::size_t end;
            if (quote == '"' || quote == '\'') {
                end = html.find(quote, ++v);
            } else {
                end = html.find_first_of(" \t\r\n>/", v);
            }
            if (end == std::string_view::npos)
                end = html.size();
            if (end > v && end - v < 256)
                ids.emplace(html.substr(v, end - v));
        }
    }
    return ids;
}

class MobiReader {
public:
    MobiReader(const PalmDatabaseView& db, RichBookSink& sink) : m_db(db), m_sink(sink) {}

    void read() {
        const Bytes data = forLibmobi();
        const Stream stream = openMemoryStream(data);
        m_mobi.reset(mobi_init());
        if (!m_mobi)
            throw Error("libmobi cannot start");
        if (mobi_load_file(m_mobi.get(), stream.get()) != MOBI_SUCCESS)
            throw FormatError("libmobi cannot read it as a MobiPocket book");
        if (mobi_is_encrypted(m_mobi.get()))
            throw FormatError("it is an encrypted MobiPocket book");
        m_rawml.reset(mobi_init_rawml(m_mobi.get()));
        if (!m_rawml)
            throw Error("libmobi cannot start");
        const MOBI_RET rebuilt = mobi_parse_rawml(m_rawml.get(), m_mobi.get());
        if (rebuilt == MOBI_FILE_ENCRYPTED)
            throw FormatError("it is an encrypted MobiPocket book");
        if (rebuilt != MOBI_SUCCESS || !m_rawml->markup)
            throw FormatError("libmobi cannot rebuild its text");

        for (const MOBIPart* p = m_rawml->markup; p; p = p->next)
            if (p->type == T_HTML) {
                m_parts[p->uid] = p;
                m_ids[p->uid] = idsOf(bytes(p));
            }
        for (const MOBIPart* p = m_rawml->flow; p; p = p->next)
            if (p->type == T_CSS) {
                m_styleSheet += bytes(p);
                m_styleSheet += '\n';
            }
        for (const MOBIPart* p = m_rawml->resources; p; p = p->next) {
            const MOBIFileMeta meta = mobi_get_filemeta_by_type(p->type);
            m_resources[numbered("resource", p->uid, std::string(".") + meta.extension)] = p;
        }

        // libmobi gives its metadata as UTF-8, or as the bytes a damaged book holds.
        const BookCharacters utf8("UTF-8");
        BookDescription d = describeDatabase(m_db, utf8.text(taken(mobi_meta_get_title(m_mobi.get()))),
                                             utf8.text(taken(mobi_meta_get_author(m_mobi.get()))), "CP1252");
        if (std::string language = collapsedUtf8(utf8.text(taken(mobi_meta_get_language(m_mobi.get()))), 35);
            !language.empty())
            d.language = std::move(language);
        m_sink.describe(d);
        for (const auto& [uid, part] : m_parts)
            readPart(uid, *part);
        m_sink.finish({}, contents());
    }

private:
    // The database as libmobi is given it: laid out anew from the records as this program reads them
    // (libmobi trusts every offset of the record list, and sizes its buffers by their differences);
    // a DOC book named a MobiPocket one, for libmobi reads a DOC book as plain DOC, its MOBI header
    // unread.
    Bytes forLibmobi() const {
        DatabaseHeader header = m_db.header();
        if (header.typeText() == kDocType && header.creatorText() == kDocCreator) {
            header.type = DatabaseHeader::code("BOOK");
            header.creator = DatabaseHeader::code("MOBI");
        }
        header.recordCount = static_cast<std::uint16_t>(m_db.recordCount());
        header.appInfoOffset = header.sortInfoOffset = 0;
        Bytes out;
        appendHeader(out, header);
        std::size_t offset = kRecordListOffset + RecordEntry::Size * m_db.recordCount() + 2;
        for (std::size_t i = 0; i < m_db.recordCount(); ++i) {
            RecordEntry e = m_db.entry(i);
            e.offset = static_cast<std::uint32_t>(offset);
            appendRecordEntry(out, e);
            offset += m_db.record(i).size();
        }
        appendZeros(out, 2);
        for (std::size_t i = 0; i < m_db.recordCount(); ++i)
            out += m_db.record(i);
        return out;
    }

    static std::string_view bytes(const MOBIPart* p) {
        return p->data ? std::string_view(reinterpret_cast<const char*>(p->data), p->size) : std::string_view();
    }

    std::string anchorId(std::size_t uid, std::string_view id) const {
        return idFromName("a" + std::to_string(uid) + "-", id);
    }

    // A link inside the book ("#id", "part00002.html#id", "part00002.html") from the part uid, as the
    // book's "#id": the anchor where the part has it, else the part's start; empty for any other file.
    std::string resolve(std::size_t uid, std::string_view href) const {
        const std::size_t hash = href.find('#');
        const std::string_view file = href.substr(0, hash);
        const std::string_view id = hash == std::string_view::npos ? std::string_view() : href.substr(hash + 1);
        std::size_t target = uid;
        if (!file.empty()) {
            const std::string_view name =
                file.substr(file.rfind('/') == std::string_view::npos ? 0 : file.rfind('/') + 1);
            if (name.size() != 14 || name.substr(0, 4) != "part" || name.substr(9) != ".html")
                return {};
            target = 0;
            for (const char c : name.substr(4, 5)) {
                if (c < '0' || c > '9')
                    return {};
                target = target * 10 + static_cast<std::size_t>(c - '0');
            }
        }
        const auto ids = m_ids.find(target);
        if (ids == m_ids.end())
            return {};
        if (!id.empty() && ids->second.count(std::string(id)))
            return "#" + anchorId(target, id);
        return "#" + numbered("part", target, {});
    }

    // The picture a document names by its file, handed to the sink at its first use.
    std::string picture(std::string_view src, std::string_view alt) {
        const std::string name(src.substr(src.rfind('/') == std::string_view::npos ? 0 : src.rfind('/') + 1));
        if (const auto given = m_pictures.find(name); given != m_pictures.end())
            return given->second;
        std::string& id = m_pictures[name];
        const auto it = m_resources.find(name);
        if (it == m_resources.end() || !isPicture(it->second->type) || !it->second->data)
            return id;
        RichPicture p;
        p.id = id = numbered("img", it->second->uid, {});
        p.mediaType = mobi_get_filemeta_by_type(it->second->type).mime_type;
        p.data = std::string(bytes(it->second));
        p.alt = collapsedUtf8(alt, 200);
        if (const std::optional<PictureSize> size = readPictureSize(p.data)) {
            p.width = size->width;
            p.height = size->height;
        }
        m_sink.picture(std::move(p));
        return id;
    }

    void readPart(std::size_t uid, const MOBIPart& part) {
        const std::string_view html = bytes(&part);
        HtmlBookSource source;
        // libmobi gives UTF-8 where the book says so; the older books' own code page otherwise.
        source.codePage = isValidUtf8(html) ? "UTF-8" : "CP1252";
        source.chaptersAtPageBreaks = true;
        source.chapterId = numbered("part", uid, {});
        source.styleSheet = m_styleSheet;
        source.anchor = [this, uid](std::string_view id) { return anchorId(uid, id); };
        source.link = [this, uid](std::string_view href) { return resolve(uid, href); };
        source.picture = [this](std::string_view src, std::string_view alt) { return picture(src, alt); };
        readHtmlChapters(html, source, [this](RichChapter c) {
            place(c);
            m_sink.chapter(std::move(c));
        });
    }

    // The places a chapter gives the book: its own start and its anchors.
    void place(const RichChapter& c) {
        m_placed.insert(c.id);
        const auto inlines = [this](const std::vector<Inline>& list) {
            for (const Inline& i : list)
                if (i.kind == Inline::Kind::Anchor)
                    m_placed.insert(i.id);
        };
        for (const Block& b : c.blocks) {
            if (!b.id.empty())
                m_placed.insert(b.id);
            inlines(b.inlines);
            for (const TableRow& row : b.rows)
                for (const TableCell& cell : row.cells)
                    inlines(cell.inlines);
        }
    }

    // A contents entry's target where the book has that place: an anchor the text never gave (the
    // quick look at the ids sees more than the reading keeps) leads to its part's start.
    std::string placed(const std::string& target) const {
        if (target.size() > 1 && m_placed.count(target.substr(1)))
            return target;
        const std::size_t dash = target.find('-');
        if (target.rfind("#a", 0) == 0 && dash != std::string::npos) {
            const std::string part = numbered("part", std::strtoul(target.c_str() + 2, nullptr, 10), {});
            if (m_placed.count(part))
                return "#" + part;
        }
        return {};
    }

    // The table of contents libmobi rebuilds (its NCX), else the guide of the package it rebuilds.
    std::vector<NavigationEntry> contents() const {
        std::vector<NavigationEntry> nav;
        for (const MOBIPart* p = m_rawml->resources; p; p = p->next) {
            if (p->type != T_NCX && p->type != T_OPF)
                continue;
            pugi::xml_document doc;
            const std::string_view xml = bytes(p);
            if (!doc.load_buffer(xml.data(), xml.size()))
                continue;
            if (p->type == T_NCX) {
                // navPoints, nested for the levels, walked without recursion.
                std::vector<std::pair<pugi::xml_node, int>> stack{{doc.document_element(), 0}};
                while (!stack.empty()) {
                    auto [node, level] = stack.back();
                    stack.pop_back();
                    std::vector<std::pair<pugi::xml_node, int>> children;
                    for (const pugi::xml_node& child : node.children()) {
                        if (child.type() != pugi::node_element)
                            continue;
                        const bool point = equalsIgnoringCase(localName(child.name()), "navPoint");
                        if (point)
                            add(nav, child, level + 1);
                        children.emplace_back(child, point ? level + 1 : level);
                    }
                    stack.insert(stack.end(), children.rbegin(), children.rend());
                }
                if (!nav.empty())
                    return nav;
            }
        }
        for (const MOBIPart* p = m_rawml->resources; p && nav.empty(); p = p->next) {
            pugi::xml_document doc;
            const std::string_view xml = bytes(p);
            if (p->type != T_OPF || !doc.load_buffer(xml.data(), xml.size()))
                continue;
            for (const pugi::xpath_node& r : doc.select_nodes("//*[local-name()='reference']")) {
                const std::string target = placed(resolve(0, r.node().attribute("href").value()));
                const std::string title =
                    collapsedUtf8(BookCharacters("UTF-8").text(r.node().attribute("title").value()), 200);
                if (!target.empty() && !title.empty())
                    nav.push_back({title, target, 1});
            }
        }
        return nav;
    }

    void add(std::vector<NavigationEntry>& nav, const pugi::xml_node& point, int level) const {
        pugi::xml_node label, content;
        for (const pugi::xml_node& child : point.children()) {
            if (!label && equalsIgnoringCase(localName(child.name()), "navLabel"))
                label = child;
            if (!content && equalsIgnoringCase(localName(child.name()), "content"))
                content = child;
        }
        std::string title = collapsedUtf8(BookCharacters("UTF-8").text(elementText(label)), 200);
        const std::string target = placed(resolve(0, content.attribute("src").value()));
        if (!title.empty() && !target.empty())
            nav.push_back({std::move(title), target, std::min(level, 6)});
    }

    const PalmDatabaseView& m_db;
    RichBookSink& m_sink;
    std::unique_ptr<MOBIData, MobiFree> m_mobi;
    std::unique_ptr<MOBIRawml, RawmlFree> m_rawml;
    std::map<std::size_t, const MOBIPart*> m_parts;
    std::map<std::size_t, std::set<std::string>> m_ids;
    std::map<std::string, const MOBIPart*> m_resources;
    std::map<std::string, std::string> m_pictures;
    std::set<std::string> m_placed;
    std::string m_styleSheet;
};

} // namespace

void readMobiBook(const PalmDatabaseView& db, RichBookSink& sink) {
    if (db.recordCount() == 0)
        throw FormatError("it holds no records");
    const std::string_view record0 = db.record(0);
    if (const std::string_view encrypted =
            encryptedBookKind(db.data().substr(0, DatabaseHeader::Size), record0.substr(0, kRecord0Probe));
        !encrypted.empty())
        throw FormatError("it is " + std::string(encrypted));
    if (record0.size() >= 8) {
        const std::uint64_t claimed = ByteReader(record0).u32(4);
        if (claimed > kTextPerByte * db.data().size() + (std::uint64_t{1} << 20))
            throw FormatError("its first record claims " + std::to_string(claimed) +
                              " bytes of text, more than its file can hold");
    }
    MobiReader(db, sink).read();
}

} // namespace folidex
