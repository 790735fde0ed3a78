#include "ebook/Fb2Reader.h"

#include "books/HtmlBook.h"
#include "books/XmlMarkup.h"
#include "core/ByteText.h"
#include "core/Error.h"
#include "ebook/EpubReader.h"
#include "ebook/ZipReader.h"
#include "platform/CodePage.h"
#include "platform/Pictures.h"

#include <map>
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

namespace {

// The book's XML parsed into doc; its root, a FictionBook element. Throws Error naming path.
pugi::xml_node loadFb2(std::string_view bytes, const std::string& path, const std::string& entry,
                       pugi::xml_document& doc) {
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
    // The document keeps its own copy of the buffer: what was unpacked or converted here may go.
    const pugi::xml_parse_result parsed = doc.load_buffer(bytes.data(), bytes.size(), kXmlMarkupParse, encoding);
    if (!parsed)
        throw Error("Cannot read " + quoted(path) + ": it is not well-formed XML (" + parsed.description() +
                    " at byte " + std::to_string(parsed.offset) + ")");
    const pugi::xml_node root = doc.document_element();
    if (!equalsIgnoringCase(localName(root.name()), "FictionBook"))
        throw Error("Cannot read " + quoted(path) + ": it is no FictionBook (its root element is " +
                    quoted(localName(root.name())) + ")");
    return root;
}

} // namespace

Fb2Book readFb2(std::string_view bytes, const std::string& path, const std::string& entry) {
    pugi::xml_document doc;
    const pugi::xml_node root = loadFb2(bytes, path, entry, doc);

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

namespace {

// A FictionBook's inline elements too, for the HTML reader of a rich book.
std::string_view richHtmlName(std::string_view name) {
    static constexpr std::pair<std::string_view, std::string_view> kInline[] = {
        {"emphasis", "em"}, {"strong", "strong"}, {"strikethrough", "s"}, {"sub", "sub"}, {"sup", "sup"},
        {"code", "code"},   {"a", "a"},           {"image", "img"},
    };
    for (const auto& [fb2, html] : kInline)
        if (equalsIgnoringCase(name, fb2))
            return html;
    return htmlName(name);
}

std::string attributeText(std::string_view name, std::string_view value) {
    std::string out = " ";
    out += name;
    out += "=\"";
    for (const char c : value) {
        if (c == '"')
            out += "&quot;";
        else if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else
            out += c;
    }
    out += '"';
    return out;
}

// The bytes of base64 text; characters outside its alphabet (line breaks) are passed over.
std::string fromBase64(std::string_view text) {
    std::string out;
    unsigned bits = 0;
    int count = 0;
    for (const char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+')
            v = 62;
        else if (c == '/')
            v = 63;
        else
            continue;
        bits = bits << 6 | static_cast<unsigned>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return out;
}

std::string hrefOf(const pugi::xml_node& n) {
    for (const pugi::xml_attribute& a : n.attributes())
        if (equalsIgnoringCase(localName(a.name()), "href"))
            return a.value();
    return {};
}

} // namespace

void readFb2RichBook(std::string_view bytes, const std::string& path, RichBookSink& sink, const std::string& entry) {
    pugi::xml_document doc;
    const pugi::xml_node root = loadFb2(bytes, path, entry, doc);

    BookDescription description;
    description.language = "und";
    if (const pugi::xml_node info = childNamed(childNamed(root, "description"), "title-info")) {
        description.title = collapsedWhiteSpace(xmlUnescaped(elementText(childNamed(info, "book-title"))));
        if (const pugi::xml_node author = childNamed(info, "author"))
            description.author = collapsedWhiteSpace(xmlUnescaped(elementText(childNamed(author, "first-name"))) + " " +
                                                     xmlUnescaped(elementText(childNamed(author, "last-name"))));
        if (const std::string lang = collapsedWhiteSpace(elementText(childNamed(info, "lang"))); !lang.empty())
            description.language = lang;
    }
    sink.describe(description);

    // Each section of a body starts a chapter; links keep their targets, pictures name their binaries.
    MarkupWalk walk;
    walk.rename = richHtmlName;
    walk.skip = [](const pugi::xml_node& n) { return equalsIgnoringCase(localName(n.name()), "binary"); };
    walk.attributes = [](const pugi::xml_node& n) {
        const std::string_view name = localName(n.name());
        std::string out;
        if (const char* id = n.attribute("id").value(); *id)
            out += attributeText("id", id);
        if (equalsIgnoringCase(name, "a"))
            out += attributeText("href", hrefOf(n));
        else if (equalsIgnoringCase(name, "image"))
            out += attributeText("src", hrefOf(n));
        else if (equalsIgnoringCase(name, "section") && equalsIgnoringCase(localName(n.parent().name()), "body"))
            out += attributeText("style", "page-break-before: always");
        return out;
    };
    walk.limit = kEpubTextMax;
    walk.tooLong = [&] {
        throw Error("Cannot convert " + quoted(path) + ": its text is larger than " +
                    std::to_string(kEpubTextMax >> 20) + " MB");
    };
    std::string markup;
    std::map<std::string, pugi::xml_node, std::less<>> binaries;
    for (const pugi::xml_node& child : root.children()) {
        if (child.type() != pugi::node_element)
            continue;
        if (equalsIgnoringCase(localName(child.name()), "body")) {
            appendXmlMarkup(markup, child, walk);
            markup += '\n';
        } else if (equalsIgnoringCase(localName(child.name()), "binary")) {
            binaries.emplace(child.attribute("id").value(), child);
        }
    }
    if (markup.empty())
        throw Error("Cannot convert " + quoted(path) + ": it has no body, so no text");

    HtmlBookSource source;
    source.chaptersAtPageBreaks = true;
    source.chapterId = "s";
    std::map<std::string, std::string, std::less<>> pictures; // binary id -> picture id
    source.picture = [&](std::string_view src, std::string_view alt) -> std::string {
        if (!src.starts_with('#'))
            return {};
        const std::string_view id = src.substr(1);
        if (const auto known = pictures.find(id); known != pictures.end())
            return known->second;
        const auto binary = binaries.find(id);
        if (binary == binaries.end())
            return {};
        RichPicture picture;
        picture.data = fromBase64(binary->second.child_value());
        const PictureKind kind = pictureKindOf(picture.data);
        std::string made;
        if (kind != PictureKind::Unknown) {
            picture.id = "b" + std::to_string(pictures.size() + 1);
            picture.mediaType = std::string(pictureMediaType(kind));
            picture.alt = std::string(alt);
            made = picture.id;
            sink.picture(std::move(picture));
        }
        pictures.emplace(std::string(id), made);
        return made;
    };
    readHtmlChapters(markup, source, [&](RichChapter chapter) { sink.chapter(std::move(chapter)); });
    sink.finish({}, {});
}

} // namespace folidex
