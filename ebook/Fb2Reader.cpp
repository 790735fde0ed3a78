#include "ebook/Fb2Reader.h"

#include "core/ByteText.h"
#include "core/Error.h"
#include "ebook/EpubReader.h"
#include "ebook/XmlMarkup.h"
#include "ebook/ZipReader.h"
#include "platform/CodePage.h"

#include <optional>
#include <pugixml.hpp>
#include <vector>

namespace folidex {
namespace {

std::string quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

bool endsWithNoCase(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && equalsIgnoringCase(text.substr(text.size() - end.size()), end);
}

bool isZip(std::string_view bytes) {
    return bytes.substr(0, 4) == std::string_view("PK\x03\x04", 4);
}

// The FictionBooks of an archive: its files whose names end in ".fb2".
std::vector<std::string> fb2Names(const ZipReader& archive) {
    std::vector<std::string> names = archive.names();
    std::erase_if(names, [](const std::string& name) { return !endsWithNoCase(name, ".fb2"); });
    return names;
}

// The .fb2 inside a ZIP archive: the file named entry, else the first whose name ends in ".fb2", else
// the first file.
std::string unzipped(std::string_view bytes, const std::string& path, const std::string& entry) {
    const ZipReader archive(bytes, path);
    const std::vector<std::string> names = archive.names();
    if (names.empty())
        throw Error("Cannot read " + quoted(path) + ": it is empty");
    const std::vector<std::string> books = fb2Names(archive);
    const std::string chosen = !entry.empty() ? entry : !books.empty() ? books.front() : names.front();
    std::string why;
    std::optional<std::string> data = archive.read(chosen, kEpubEntryMax, why);
    if (!data)
        throw Error("Cannot read " + quoted(path) + ": " + why);
    return std::move(*data);
}

// The encoding the XML declaration names, or "" when it names none.
std::string declaredEncoding(std::string_view xml) {
    if (xml.substr(0, 5) != "<?xml")
        return {};
    const std::string_view declaration = xml.substr(0, xml.find("?>"));
    const std::size_t at = declaration.find("encoding");
    if (at == std::string_view::npos)
        return {};
    std::size_t p = declaration.find_first_of("\"'", at);
    if (p == std::string_view::npos)
        return {};
    const std::size_t end = declaration.find(declaration[p], p + 1);
    if (end == std::string_view::npos)
        return {};
    return std::string(declaration.substr(p + 1, end - p - 1));
}

// Text whose XML references the parse left as written: the five entities and numeric references
// resolved (names, titles).
std::string xmlUnescaped(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        const std::size_t semicolon = text.find(';', i);
        if (semicolon == std::string_view::npos || semicolon - i > 10) {
            out += '&';
            continue;
        }
        const std::string_view name = text.substr(i + 1, semicolon - i - 1);
        static constexpr std::pair<std::string_view, char> kEntities[] = {
            {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
        bool done = false;
        for (const auto& [n, c] : kEntities)
            if (name == n) {
                out += c;
                done = true;
            }
        if (!done && name.size() > 1 && name[0] == '#') {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            char32_t value = 0;
            bool digits = name.size() > (hex ? 2u : 1u);
            for (std::size_t k = hex ? 2 : 1; k < name.size() && digits; ++k) {
                const int d = hex ? hexDigitValue(name[k]) : (name[k] >= '0' && name[k] <= '9' ? name[k] - '0' : -1);
                digits = d >= 0 && value < 0x110000;
                value = value * (hex ? 16 : 10) + static_cast<char32_t>(d < 0 ? 0 : d);
            }
            if (digits && value > 0 && value < 0x110000 && (value < 0xD800 || value > 0xDFFF)) {
                appendUtf8(out, value);
                done = true;
            }
        }
        if (!done) {
            out += '&';
            continue;
        }
        i = semicolon;
    }
    return out;
}

pugi::xml_node childNamed(const pugi::xml_node& parent, std::string_view name) {
    for (const pugi::xml_node& child : parent.children())
        if (child.type() == pugi::node_element && equalsIgnoringCase(localName(child.name()), name))
            return child;
    return {};
}

// FictionBook's elements as the HTML pass knows them; an empty name keeps only the text.
std::string_view htmlName(std::string_view name) {
    static constexpr std::pair<std::string_view, std::string_view> kNames[] = {
        {"body", "div"},
        {"section", "div"},
        {"title", "h2"},
        {"subtitle", "p"},
        {"p", "p"},
        {"v", "p"},
        {"empty-line", "br"},
        {"poem", "div"},
        {"stanza", "div"},
        {"epigraph", "blockquote"},
        {"cite", "blockquote"},
        {"text-author", "p"},
        {"table", "table"},
        {"tr", "tr"},
        {"td", "td"},
        {"th", "th"},
        {"annotation", "div"},
    };
    for (const auto& [fb2, html] : kNames)
        if (equalsIgnoringCase(name, fb2))
            return html;
    return {};
}

} // namespace

std::vector<std::string> fb2Entries(std::string_view bytes, const std::string& path) {
    return isZip(bytes) ? fb2Names(ZipReader(bytes, path)) : std::vector<std::string>();
}

Fb2Book readFb2(std::string_view bytes, const std::string& path, const std::string& entry) {
    std::string unpacked;
    if (isZip(bytes)) {
        unpacked = unzipped(bytes, path, entry);
        bytes = unpacked;
    }
    // pugixml reads UTF-8 and UTF-16 itself; any other declared encoding is made UTF-8 first.
    std::string converted;
    pugi::xml_encoding encoding = pugi::encoding_auto;
    const std::string declared = declaredEncoding(bytes);
    if (!declared.empty() && !isUtf8CodePage(declared) && !equalsIgnoringCase(declared.substr(0, 6), "utf-16")) {
        converted = convertText(bytes, declared, "UTF-8").text;
        bytes = converted;
        encoding = pugi::encoding_utf8;
    }
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(bytes.data(), bytes.size(), kXmlMarkupParse, encoding);
    if (!parsed)
        throw Error("Cannot read " + quoted(path) + ": it is not well-formed XML (" + parsed.description() +
                    " at byte " + std::to_string(parsed.offset) + ")");
    const pugi::xml_node root = doc.document_element();
    if (!equalsIgnoringCase(localName(root.name()), "FictionBook"))
        throw Error("Cannot read " + quoted(path) + ": it is no FictionBook (its root element is " +
                    quoted(localName(root.name())) + ")");

    Fb2Book book;
    if (const pugi::xml_node info = childNamed(childNamed(root, "description"), "title-info"))
        book.title = collapsedWhiteSpace(xmlUnescaped(elementText(childNamed(info, "book-title"))));

    MarkupWalk walk;
    walk.rename = htmlName;
    walk.skip = [](const pugi::xml_node& n) {
        const std::string_view name = localName(n.name());
        return equalsIgnoringCase(name, "image") || equalsIgnoringCase(name, "binary");
    };
    walk.onStart = [&](const pugi::xml_node& n, std::size_t at) {
        if (!equalsIgnoringCase(localName(n.name()), "section"))
            return;
        if (const pugi::xml_node title = childNamed(n, "title")) {
            std::string name = collapsedWhiteSpace(xmlUnescaped(elementText(title)));
            if (!name.empty())
                book.contents.push_back({std::move(name), at});
        }
    };
    walk.limit = kEpubTextMax;
    walk.tooLong = [&] {
        throw Error("Cannot convert " + quoted(path) + ": its text is larger than " +
                    std::to_string(kEpubTextMax >> 20) + " MB");
    };
    bool any = false;
    for (const pugi::xml_node& body : root.children()) {
        if (body.type() != pugi::node_element || !equalsIgnoringCase(localName(body.name()), "body"))
            continue;
        appendXmlMarkup(book.text, body, walk);
        book.text += '\n';
        any = true;
    }
    if (!any)
        throw Error("Cannot convert " + quoted(path) + ": it has no body, so no text");
    return book;
}

} // namespace folidex
