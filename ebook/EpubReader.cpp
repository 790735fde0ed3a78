#include "ebook/EpubReader.h"

#include "core/ByteText.h"
#include "core/Error.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <pugixml.hpp>
#include <zip.h>

namespace folidex {
namespace {

// The XML parse of every file of the book: character and entity references resolved, CDATA kept,
// white-space text kept (it separates words and lines), comments and processing instructions left
// out. pugixml keeps unknown entities such as &nbsp; as they are written, for the HTML pass.
constexpr unsigned kParseFlags =
    pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol | pugi::parse_ws_pcdata | pugi::parse_wconv_attribute;

std::string quoted(std::string_view text) {
    std::string q = "\"";
    q += text;
    q += '"';
    return q;
}

// The part of a name after its namespace prefix ("dc:title" -> "title").
std::string_view localName(const char* name) {
    std::string_view n(name);
    const std::size_t colon = n.rfind(':');
    return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

pugi::xml_node firstElementNamed(const pugi::xml_node& root, std::string_view name) {
    return root.find_node([name](const pugi::xml_node& n) {
        return n.type() == pugi::node_element && equalsIgnoringCase(localName(n.name()), name);
    });
}

// The ZIP archive, read from memory.
class Archive {
public:
    Archive(std::string_view bytes, const std::string& path) {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
        if (source)
            m_zip = zip_open_from_source(source, ZIP_RDONLY, &error);
        if (!m_zip) {
            const std::string why = zip_error_strerror(&error);
            zip_error_fini(&error);
            if (source)
                zip_source_free(source);
            throw Error("Cannot read " + quoted(path) + ": it is damaged or is not a ZIP archive (" + why + ")");
        }
        zip_error_fini(&error);
    }
    ~Archive() { zip_discard(m_zip); }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    bool has(const std::string& name) const { return index(name) >= 0; }
    // True when both names lead to one file of the archive, as read() finds them.
    bool sameFile(const std::string& a, const std::string& b) const {
        const zip_int64_t at = index(a);
        return a == b || (at >= 0 && at == index(b));
    }

    // The unpacked bytes of the named file, or nothing with why set.
    std::optional<std::string> read(const std::string& name, std::string& why) const {
        const zip_int64_t at = index(name);
        if (at < 0) {
            why = "it is missing from the archive";
            return std::nullopt;
        }
        zip_file_t* file = zip_fopen_index(m_zip, static_cast<zip_uint64_t>(at), 0);
        if (!file) {
            why = std::string("it cannot be unpacked (") + zip_strerror(m_zip) + ")";
            return std::nullopt;
        }
        std::string data;
        char buffer[65536];
        for (;;) {
            const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
            if (n < 0) {
                why = std::string("it cannot be unpacked (") + zip_file_strerror(file) + ")";
                zip_fclose(file);
                return std::nullopt;
            }
            if (n == 0)
                break;
            if (data.size() + static_cast<std::size_t>(n) > kEpubEntryMax) {
                why = "it unpacks to more than " + std::to_string(kEpubEntryMax >> 20) + " MB";
                zip_fclose(file);
                return std::nullopt;
            }
            data.append(buffer, static_cast<std::size_t>(n));
        }
        zip_fclose(file);
        return data;
    }

private:
    // Names are matched exactly, then without regard to letter case, as some makers get it wrong.
    zip_int64_t index(const std::string& name) const {
        const zip_int64_t exact = zip_name_locate(m_zip, name.c_str(), ZIP_FL_ENC_RAW);
        return exact >= 0 ? exact : zip_name_locate(m_zip, name.c_str(), ZIP_FL_NOCASE | ZIP_FL_ENC_RAW);
    }

    zip_t* m_zip = nullptr;
};

// Parses xml into doc; on failure says why in why.
bool parse(pugi::xml_document& doc, const std::string& xml, std::string& why) {
    const pugi::xml_parse_result result = doc.load_buffer(xml.data(), xml.size(), kParseFlags, pugi::encoding_auto);
    if (result)
        return true;
    why = std::string("it is not well-formed XML (") + result.description() + " at byte " +
          std::to_string(result.offset) + ")";
    return false;
}

// A reference from one file of the book to another, as the archive names it: relative to base (a
// folder ending in "/", or empty for the root), percent-escapes decoded, the fragment dropped, "."
// and ".." resolved (never above the root).
std::string resolveReference(std::string_view base, std::string_view reference) {
    reference = reference.substr(0, reference.find('#'));
    std::string decoded;
    for (std::size_t i = 0; i < reference.size(); ++i) {
        if (reference[i] == '%' && i + 2 < reference.size() && hexDigitValue(reference[i + 1]) >= 0 &&
            hexDigitValue(reference[i + 2]) >= 0) {
            decoded += static_cast<char>(hexDigitValue(reference[i + 1]) * 16 + hexDigitValue(reference[i + 2]));
            i += 2;
        } else {
            decoded += reference[i];
        }
    }
    const std::string joined = !decoded.empty() && decoded[0] == '/' ? decoded.substr(1) : std::string(base) + decoded;
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= joined.size()) {
        std::size_t end = joined.find('/', start);
        if (end == std::string::npos)
            end = joined.size();
        const std::string part = joined.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string path;
    for (const std::string& part : parts)
        path += (path.empty() ? "" : "/") + part;
    return path;
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Text with every run of white space made one space, and none at either end.
std::string collapsedWhiteSpace(std::string_view text) {
    std::string out;
    bool space = false;
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            space = !out.empty();
        } else {
            if (space)
                out += ' ';
            space = false;
            out += c;
        }
    }
    return out;
}

bool isBlock(std::string_view name) {
    static constexpr std::string_view blocks[] = {
        "address", "article",    "aside",  "blockquote", "br",    "caption", "dd", "div", "dl",
        "dt",      "figcaption", "figure", "footer",     "h1",    "h2",      "h3", "h4",  "h5",
        "h6",      "header",     "hr",     "li",         "main",  "nav",     "ol", "p",   "pre",
        "section", "table",      "tbody",  "tfoot",      "thead", "tr",      "ul",
    };
    return std::any_of(std::begin(blocks), std::end(blocks),
                       [name](std::string_view b) { return equalsIgnoringCase(name, b); });
}

bool isScriptOrStyle(std::string_view name) {
    return equalsIgnoringCase(name, "script") || equalsIgnoringCase(name, "style");
}

// Text as the HTML pass reads it: a "<" (written or resolved from a reference) must not open a tag.
void appendText(std::string& out, std::string_view text, bool cdata) {
    for (const char c : text) {
        if (c == '<')
            out += "&lt;";
        else if (c == '&' && cdata)
            out += "&amp;";
        else
            out += c;
    }
}

void appendAttributeValue(std::string& out, std::string_view value) {
    for (const char c : value) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
}

// White space alone, over a line break: the layout of the markup between blocks, not text. It
// becomes one line break where a line does not end already, so that the book's lines do not start
// with the markup's indentation.
bool isIndentation(const char* text) {
    bool lineBreak = false;
    for (const char* p = text; *p; ++p) {
        if (*p == '\n' || *p == '\r')
            lineBreak = true;
        else if (*p != ' ' && *p != '\t')
            return false;
    }
    return lineBreak;
}

// True when the text that follows the node starts a new line by itself.
bool lineBreakFollows(const pugi::xml_node& node) {
    const pugi::xml_node next = node.next_sibling();
    if (next.type() != pugi::node_pcdata)
        return !next; // the last child: the block around it ends the line
    for (const char* p = next.value(); *p; ++p) {
        if (*p == '\n' || *p == '\r')
            return true;
        if (*p != ' ' && *p != '\t')
            return false;
    }
    return false;
}

void appendEnd(std::string& out, const pugi::xml_node& element) {
    const std::string_view name = localName(element.name());
    out += "</";
    out += name;
    out += '>';
    if (isBlock(name) && !lineBreakFollows(element))
        out += '\n';
}

// The markup of everything inside root, walked without recursion (a book may nest deeply). Element
// names lose their namespace prefix so that the HTML pass knows a script or style by its name.
void appendMarkup(std::string& out, const pugi::xml_node& root) {
    pugi::xml_node node = root.first_child();
    while (node) {
        if (node.type() == pugi::node_element) {
            const std::string_view name = localName(node.name());
            out += '<';
            out += name;
            for (const pugi::xml_attribute& a : node.attributes()) {
                out += ' ';
                out += localName(a.name());
                out += "=\"";
                appendAttributeValue(out, a.value());
                out += '"';
            }
            if (node.first_child()) {
                out += '>';
                node = node.first_child();
                continue;
            }
            if (isScriptOrStyle(name)) {
                // An empty script written "<script/>" would make the HTML pass drop the rest.
                out += '>';
                appendEnd(out, node);
            } else {
                out += "/>";
                if (isBlock(name) && !lineBreakFollows(node))
                    out += '\n';
            }
        } else if (node.type() == pugi::node_pcdata && isIndentation(node.value())) {
            if (!out.empty() && out.back() != '\n')
                out += '\n';
        } else if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
            appendText(out, node.value(), node.type() == pugi::node_cdata);
        }
        // On to the next node, closing the elements that end here.
        while (node && !node.next_sibling()) {
            node = node.parent();
            if (node == root)
                node = pugi::xml_node();
            else
                appendEnd(out, node);
        }
        if (node)
            node = node.next_sibling();
    }
}

struct SpineDocument {
    std::string path;
    std::string mediaType;
    std::string label;   // how the notes name it
    std::string missing; // why the spine entry names no document, when it does not
};

bool isTextDocument(std::string_view mediaType) {
    return mediaType.empty() || mediaType.find("html") != std::string_view::npos ||
           mediaType == "application/x-dtbook+xml" || mediaType == "text/x-oeb1-document" ||
           mediaType == "application/xml" || mediaType == "text/xml";
}

// The package document named by META-INF/container.xml.
std::string packagePath(const Archive& archive, const std::string& path) {
    const std::string name = "META-INF/container.xml";
    std::string why;
    const std::optional<std::string> xml = archive.read(name, why);
    if (!xml)
        throw Error("Cannot read " + quoted(path) + ": it is no EPUB book (" + name + ": " + why + ")");
    pugi::xml_document doc;
    if (!parse(doc, *xml, why))
        throw Error("Cannot read " + quoted(path) + ": " + name + ": " + why);
    std::string found;
    for (pugi::xml_node n = firstElementNamed(doc, "rootfile"); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_element || !equalsIgnoringCase(localName(n.name()), "rootfile"))
            continue;
        const std::string fullPath = n.attribute("full-path").value();
        const std::string type = n.attribute("media-type").value();
        if (fullPath.empty())
            continue;
        if (type == "application/oebps-package+xml")
            return resolveReference("", fullPath);
        if (found.empty())
            found = resolveReference("", fullPath);
    }
    if (found.empty())
        throw Error("Cannot read " + quoted(path) + ": " + name + " names no package document");
    return found;
}

// The archive paths that META-INF/encryption.xml says are encrypted.
std::vector<std::string> encryptedPaths(const Archive& archive, const std::string& path) {
    const std::string name = "META-INF/encryption.xml";
    if (!archive.has(name))
        return {};
    std::string why;
    std::optional<std::string> xml = archive.read(name, why);
    pugi::xml_document doc;
    if (!xml || !parse(doc, *xml, why))
        throw Error("Cannot read " + quoted(path) + ": " + name + ", which says what is encrypted: " + why);
    struct References : pugi::xml_tree_walker {
        std::vector<std::string> paths;
        bool for_each(pugi::xml_node& node) override {
            if (node.type() == pugi::node_element && equalsIgnoringCase(localName(node.name()), "CipherReference"))
                paths.push_back(resolveReference("", node.attribute("URI").value()));
            return true;
        }
    } references;
    doc.traverse(references); // without recursion, however deep the file nests
    return std::move(references.paths);
}

} // namespace

EpubBook readEpub(std::string_view bytes, const std::string& path) {
    const Archive archive(bytes, path);
    const std::string package = packagePath(archive, path);

    std::string why;
    const std::optional<std::string> packageXml = archive.read(package, why);
    if (!packageXml)
        throw Error("Cannot read " + quoted(path) + ": its package document " + quoted(package) + ": " + why);
    pugi::xml_document opf;
    if (!parse(opf, *packageXml, why))
        throw Error("Cannot read " + quoted(path) + ": its package document " + quoted(package) + ": " + why);

    EpubBook book;
    if (const pugi::xml_node metadata = firstElementNamed(opf, "metadata"))
        book.title = collapsedWhiteSpace(firstElementNamed(metadata, "title").child_value());

    const std::string base = folderOf(package);
    std::map<std::string, std::pair<std::string, std::string>> manifest; // id -> path, media type
    if (const pugi::xml_node items = firstElementNamed(opf, "manifest")) {
        for (const pugi::xml_node& item : items.children()) {
            if (item.type() == pugi::node_element && equalsIgnoringCase(localName(item.name()), "item"))
                manifest.emplace(item.attribute("id").value(),
                                 std::make_pair(resolveReference(base, item.attribute("href").value()),
                                                std::string(item.attribute("media-type").value())));
        }
    }
    std::vector<SpineDocument> spine;
    if (const pugi::xml_node itemrefs = firstElementNamed(opf, "spine")) {
        for (const pugi::xml_node& itemref : itemrefs.children()) {
            if (itemref.type() != pugi::node_element || !equalsIgnoringCase(localName(itemref.name()), "itemref"))
                continue;
            const std::string id = itemref.attribute("idref").value();
            const auto it = manifest.find(id);
            if (it == manifest.end())
                spine.push_back({{}, {}, "the spine's item " + quoted(id), "the package lists no such item"});
            else
                spine.push_back({it->second.first, it->second.second, quoted(it->second.first), {}});
        }
    }
    if (spine.empty())
        throw Error("Cannot read " + quoted(path) + ": its package document " + quoted(package) +
                    " lists no documents to read (no spine)");

    // A book whose text is encrypted is refused; encrypted fonts alone (obfuscated) do not matter.
    const std::vector<std::string> encrypted = encryptedPaths(archive, path);
    for (const SpineDocument& document : spine)
        if (document.missing.empty() && std::any_of(encrypted.begin(), encrypted.end(), [&](const std::string& e) {
                return archive.sameFile(e, document.path);
            }))
            throw Error("Cannot convert " + quoted(path) + ": it is protected by DRM (META-INF/encryption.xml " +
                        "encrypts its text, " + quoted(document.path) + "); only books without DRM can be converted");

    std::size_t read = 0;
    for (const SpineDocument& document : spine) {
        const auto leaveOut = [&](const std::string& reason) {
            book.notes.push_back("Left out " + document.label + " of " + quoted(path) + ": " + reason);
        };
        if (!document.missing.empty()) {
            leaveOut(document.missing);
            continue;
        }
        if (!isTextDocument(document.mediaType)) {
            leaveOut("it is not a text document (" + document.mediaType + ")");
            continue;
        }
        const std::optional<std::string> xml = archive.read(document.path, why);
        pugi::xml_document doc;
        if (!xml || !parse(doc, *xml, why)) {
            leaveOut(why);
            continue;
        }
        const pugi::xml_node body = firstElementNamed(doc, "body");
        appendMarkup(book.text, body ? body : doc.document_element());
        book.text += '\n';
        ++read;
        if (book.text.size() > kEpubTextMax)
            throw Error("Cannot convert " + quoted(path) + ": its text is larger than " +
                        std::to_string(kEpubTextMax >> 20) + " MB");
    }
    if (read == 0)
        throw Error("Cannot convert " + quoted(path) + ": none of its documents could be read (" + book.notes.front() +
                    ")");
    return book;
}

} // namespace folidex
