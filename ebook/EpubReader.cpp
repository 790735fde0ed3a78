#include "ebook/EpubReader.h"

#include "books/HtmlBook.h"
#include "books/XmlMarkup.h"
#include "core/ByteText.h"
#include "core/Error.h"
#include "ebook/ZipReader.h"
#include "platform/Pictures.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <optional>
#include <pugixml.hpp>
#include <set>

namespace folidex {
namespace {

// The XML parse of the book's own files (container, package, navigation): character and entity
// references resolved. Content documents are parsed with kXmlMarkupParse, their references left for
// the HTML pass.
constexpr unsigned kParseFlags =
    pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol | pugi::parse_ws_pcdata | pugi::parse_wconv_attribute;

std::string quoted(std::string_view text) {
    std::string q = "\"";
    q += text;
    q += '"';
    return q;
}

pugi::xml_node firstElementNamed(const pugi::xml_node& root, std::string_view name) {
    return root.find_node([name](const pugi::xml_node& n) {
        return n.type() == pugi::node_element && equalsIgnoringCase(localName(n.name()), name);
    });
}

// Parses xml into doc; on failure says why in why.
bool parse(pugi::xml_document& doc, const std::string& xml, std::string& why, unsigned flags = kParseFlags) {
    const pugi::xml_parse_result result = doc.load_buffer(xml.data(), xml.size(), flags, pugi::encoding_auto);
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

// Every element of that (local) name inside root, in document order, found without recursion.
std::vector<pugi::xml_node> elementsNamed(const pugi::xml_node& root, std::string_view name) {
    struct Walker : pugi::xml_tree_walker {
        std::string_view name;
        std::vector<pugi::xml_node> found;
        bool for_each(pugi::xml_node& n) override {
            if (n.type() == pugi::node_element && equalsIgnoringCase(localName(n.name()), name))
                found.push_back(n);
            return true;
        }
    } walker;
    walker.name = name;
    pugi::xml_node start = root;
    start.traverse(walker);
    return std::move(walker.found);
}

// The renditions META-INF/container.xml names: every rootfile of the package's media type (or when
// none has it the first rootfile named), and the rootfiles of other media types, which are not read.
struct Renditions {
    std::vector<std::string> packages;
    std::vector<std::pair<std::string, std::string>> others; // path, media type
};

Renditions renditionsOf(const ZipReader& archive, const std::string& path) {
    const std::string name = "META-INF/container.xml";
    std::string why;
    const std::optional<std::string> xml = archive.read(name, kEpubEntryMax, why);
    if (!xml)
        throw Error("Cannot read " + quoted(path) + ": it is no EPUB book (" + name + ": " + why + ")");
    pugi::xml_document doc;
    if (!parse(doc, *xml, why))
        throw Error("Cannot read " + quoted(path) + ": " + name + ": " + why);
    Renditions found;
    for (const pugi::xml_node& n : elementsNamed(doc, "rootfile")) {
        const std::string fullPath = n.attribute("full-path").value();
        if (fullPath.empty())
            continue;
        const std::string package = resolveReference("", fullPath);
        const std::string type = n.attribute("media-type").value();
        if (type == "application/oebps-package+xml") {
            if (std::none_of(found.packages.begin(), found.packages.end(),
                             [&](const std::string& p) { return archive.sameFile(p, package); }))
                found.packages.push_back(package);
        } else {
            found.others.emplace_back(package, type);
        }
    }
    if (found.packages.empty() && !found.others.empty()) {
        found.packages.push_back(found.others.front().first);
        found.others.erase(found.others.begin());
    }
    if (found.packages.empty())
        throw Error("Cannot read " + quoted(path) + ": " + name + " names no package document");
    return found;
}

// The archive paths that META-INF/encryption.xml says are encrypted.
std::vector<std::string> encryptedPaths(const ZipReader& archive, const std::string& path) {
    const std::string name = "META-INF/encryption.xml";
    if (!archive.has(name))
        return {};
    std::string why;
    std::optional<std::string> xml = archive.read(name, kEpubEntryMax, why);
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

// One entry of the book's table of contents: the document and the place in it that it points at.
struct ContentsEntry {
    std::string path;
    std::string fragment;
    std::string label;
};

void addContentsEntry(std::vector<ContentsEntry>& entries, const std::string& base, std::string_view href,
                      std::string label) {
    if (href.empty() || label.empty())
        return;
    const std::size_t hash = href.find('#');
    entries.push_back({resolveReference(base, href),
                       hash == std::string_view::npos ? std::string() : std::string(href.substr(hash + 1)),
                       std::move(label)});
}

// The table of contents of the navigation document (EPUB 3: its "toc" nav) or of the NCX (EPUB 2),
// in reading order; empty when the book has neither or they cannot be read.
std::vector<ContentsEntry> tableOfContents(const ZipReader& archive, const pugi::xml_document& opf,
                                           const std::string& base) {
    std::string navPath, ncxPath;
    std::string ncxId;
    if (const pugi::xml_node spine = firstElementNamed(opf, "spine"))
        ncxId = spine.attribute("toc").value();
    if (const pugi::xml_node items = firstElementNamed(opf, "manifest")) {
        for (const pugi::xml_node& item : items.children()) {
            if (item.type() != pugi::node_element || !equalsIgnoringCase(localName(item.name()), "item"))
                continue;
            const std::string properties = " " + std::string(item.attribute("properties").value()) + " ";
            const std::string href = resolveReference(base, item.attribute("href").value());
            if (navPath.empty() && properties.find(" nav ") != std::string::npos)
                navPath = href;
            if (ncxPath.empty() &&
                (std::string_view(item.attribute("media-type").value()) == "application/x-dtbncx+xml" ||
                 (!ncxId.empty() && ncxId == item.attribute("id").value())))
                ncxPath = href;
        }
    }
    std::vector<ContentsEntry> entries;
    std::string why;
    pugi::xml_document doc;
    if (!navPath.empty()) {
        const std::optional<std::string> xml = archive.read(navPath, kEpubEntryMax, why);
        if (xml && parse(doc, *xml, why)) {
            // The nav whose epub:type names the table of contents, else the first.
            const std::vector<pugi::xml_node> navs = elementsNamed(doc, "nav");
            pugi::xml_node toc = navs.empty() ? pugi::xml_node() : navs.front();
            for (const pugi::xml_node& nav : navs)
                if ((" " + std::string(nav.attribute("epub:type").value()) + " ").find(" toc ") != std::string::npos) {
                    toc = nav;
                    break;
                }
            const std::vector<pugi::xml_node> links = toc ? elementsNamed(toc, "a") : std::vector<pugi::xml_node>();
            const std::string navBase = folderOf(navPath);
            for (const pugi::xml_node& a : links)
                addContentsEntry(entries, navBase, a.attribute("href").value(), elementText(a));
            if (!entries.empty())
                return entries;
        }
    }
    if (!ncxPath.empty()) {
        const std::optional<std::string> xml = archive.read(ncxPath, kEpubEntryMax, why);
        if (xml && parse(doc, *xml, why)) {
            const std::string ncxBase = folderOf(ncxPath);
            for (const pugi::xml_node& point : elementsNamed(doc, "navPoint")) {
                pugi::xml_node label, content;
                for (const pugi::xml_node& child : point.children()) {
                    if (child.type() != pugi::node_element)
                        continue;
                    if (!label && equalsIgnoringCase(localName(child.name()), "navLabel"))
                        label = child;
                    if (!content && equalsIgnoringCase(localName(child.name()), "content"))
                        content = child;
                }
                addContentsEntry(entries, ncxBase, content.attribute("src").value(), elementText(label));
            }
        }
    }
    return entries;
}

// The package of an EPUB book: its title and author, its spine (encrypted text refused), its table
// of contents.
struct EpubPackage {
    std::string title;
    std::string author;
    std::string language;
    std::map<std::string, std::pair<std::string, std::string>> manifest; // id -> path, media type
    std::vector<SpineDocument> spine;
    std::vector<ContentsEntry> contents;
};

std::string leftOut(const SpineDocument& document, const std::string& path, const std::string& why) {
    return "Left out " + document.label + " of " + quoted(path) + ": " + why;
}

// A spine document's bytes, or nothing with the note of why it is left out added to notes.
std::optional<std::string> spineDocumentText(const ZipReader& archive, const SpineDocument& document,
                                             const std::string& path, std::vector<std::string>& notes) {
    std::string why = document.missing;
    if (why.empty() && !isTextDocument(document.mediaType))
        why = "it is not a text document (" + document.mediaType + ")";
    std::optional<std::string> text;
    if (why.empty())
        text = archive.read(document.path, kEpubEntryMax, why);
    if (!text)
        notes.push_back(leftOut(document, path, why));
    return text;
}

// The package document at package, and the notes of the renditions not read into notes.
EpubPackage readPackage(const ZipReader& archive, const std::string& path, const Renditions& renditions,
                        const std::string& package, std::vector<std::string>& notes) {
    std::string why;
    const std::optional<std::string> packageXml = archive.read(package, kEpubEntryMax, why);
    if (!packageXml)
        throw Error("Cannot read " + quoted(path) + ": its package document " + quoted(package) + ": " + why);
    pugi::xml_document opf;
    if (!parse(opf, *packageXml, why))
        throw Error("Cannot read " + quoted(path) + ": its package document " + quoted(package) + ": " + why);

    EpubPackage book;
    // What the container names that no book is made of goes into the notes of its first book.
    if (package == renditions.packages.front())
        for (const auto& [other, type] : renditions.others)
            notes.push_back("Left out " + quoted(other) + " of " + quoted(path) +
                            ": the container names it as a rendition of type " + quoted(type) + ", which is not read");
    if (const pugi::xml_node metadata = firstElementNamed(opf, "metadata")) {
        book.title = collapsedWhiteSpace(firstElementNamed(metadata, "title").child_value());
        book.author = collapsedWhiteSpace(firstElementNamed(metadata, "creator").child_value());
        book.language = collapsedWhiteSpace(firstElementNamed(metadata, "language").child_value());
    }

    const std::string base = folderOf(package);
    auto& manifest = book.manifest;
    if (const pugi::xml_node items = firstElementNamed(opf, "manifest")) {
        for (const pugi::xml_node& item : items.children()) {
            if (item.type() == pugi::node_element && equalsIgnoringCase(localName(item.name()), "item"))
                manifest.emplace(item.attribute("id").value(),
                                 std::make_pair(resolveReference(base, item.attribute("href").value()),
                                                std::string(item.attribute("media-type").value())));
        }
    }
    auto& spine = book.spine;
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
    book.contents = tableOfContents(archive, opf, base);
    return book;
}

} // namespace

std::vector<std::string> epubRenditions(std::string_view bytes, const std::string& path) {
    return renditionsOf(ZipReader(bytes, path), path).packages;
}

EpubBook readEpub(std::string_view bytes, const std::string& path, const std::string& rendition) {
    const ZipReader archive(bytes, path);
    const Renditions renditions = renditionsOf(archive, path);
    const std::string package = rendition.empty() ? renditions.packages.front() : rendition;
    EpubBook book;
    const EpubPackage opened = readPackage(archive, path, renditions, package, book.notes);
    book.title = opened.title;
    const std::vector<SpineDocument>& spine = opened.spine;
    std::string why;

    // Where each document and each element the table of contents points at starts in the text.
    const std::vector<ContentsEntry>& contents = opened.contents;
    std::map<std::string, std::set<std::string>> wanted; // document -> fragments
    for (const ContentsEntry& entry : contents)
        if (!entry.fragment.empty())
            wanted[entry.path].insert(entry.fragment);
    std::map<std::string, std::size_t> documentStarts;
    std::map<std::pair<std::string, std::string>, std::size_t> fragmentStarts;

    // The text's bound is counted as the text grows, not after a whole document.
    MarkupWalk walk;
    walk.limit = kEpubTextMax;
    walk.tooLong = [&] {
        throw Error("Cannot convert " + quoted(path) + ": its text is larger than " +
                    std::to_string(kEpubTextMax >> 20) + " MB");
    };
    std::size_t read = 0;
    for (const SpineDocument& document : spine) {
        const std::optional<std::string> xml = spineDocumentText(archive, document, path, book.notes);
        if (!xml)
            continue;
        pugi::xml_document doc;
        if (!parse(doc, *xml, why, kXmlMarkupParse)) {
            book.notes.push_back(leftOut(document, path, why));
            continue;
        }
        documentStarts.emplace(document.path, book.text.size());
        const auto fragments = wanted.find(document.path);
        walk.onStart = [&](const pugi::xml_node& node, std::size_t at) {
            if (fragments == wanted.end())
                return;
            for (const char* attribute : {"id", "xml:id", "name"}) {
                const char* id = node.attribute(attribute).value();
                if (*id && fragments->second.count(id))
                    fragmentStarts.emplace(std::make_pair(document.path, std::string(id)), at);
            }
        };
        const pugi::xml_node body = firstElementNamed(doc, "body");
        appendXmlMarkup(book.text, body ? body : doc.document_element(), walk);
        book.text += '\n';
        ++read;
    }
    for (const ContentsEntry& entry : contents) {
        const auto fragment = fragmentStarts.find({entry.path, entry.fragment});
        const auto start = documentStarts.find(entry.path);
        if (fragment != fragmentStarts.end())
            book.contents.push_back({entry.label, fragment->second});
        else if (start != documentStarts.end())
            book.contents.push_back({entry.label, start->second});
    }
    if (read == 0)
        throw Error("Cannot convert " + quoted(path) + ": none of its documents could be read (" + book.notes.front() +
                    ")");
    return book;
}

namespace {

// An id made of an XML name's characters: letters, digits, "-", "_" and "."; any other byte "_".
std::string safeId(std::string_view text) {
    std::string id(text);
    for (char& c : id)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.')
            c = '_';
    return id;
}

// Style sheets together are bounded like a document.
constexpr std::size_t kStyleSheetsMax = std::size_t{1} << 20;

} // namespace

std::vector<std::string> readEpubRichBook(std::string_view bytes, const std::string& path, RichBookSink& sink,
                                          const std::string& rendition) {
    const ZipReader archive(bytes, path);
    const Renditions renditions = renditionsOf(archive, path);
    std::vector<std::string> notes;
    const EpubPackage package =
        readPackage(archive, path, renditions, rendition.empty() ? renditions.packages.front() : rendition, notes);
    std::string why;

    BookDescription description;
    description.title = package.title;
    description.author = package.author;
    description.language = package.language.empty() ? "und" : package.language;
    sink.describe(description);

    // Each document's id, and the book's style sheets.
    std::map<std::string, std::string> documentIds;
    for (std::size_t i = 0; i < package.spine.size(); ++i)
        if (package.spine[i].missing.empty())
            documentIds.emplace(package.spine[i].path, "d" + std::to_string(i + 1));
    std::string styleSheet;
    for (const auto& [id, item] : package.manifest)
        if (item.second == "text/css" && styleSheet.size() < kStyleSheetsMax)
            if (const std::optional<std::string> css = archive.read(item.first, kStyleSheetsMax, why))
                styleSheet += *css + "\n";

    std::map<std::string, std::string> pictureIds; // archive path -> id
    const auto placeIn = [&](const std::string& document, std::string_view fragment) {
        const auto found = documentIds.find(document);
        if (found == documentIds.end())
            return std::string();
        return fragment.empty() ? found->second : found->second + "." + safeId(fragment);
    };
    for (const SpineDocument& document : package.spine) {
        const std::optional<std::string> html = spineDocumentText(archive, document, path, notes);
        if (!html)
            continue;
        const std::string folder = folderOf(document.path);
        HtmlBookSource source;
        source.styleSheet = styleSheet;
        source.chapterId = documentIds.at(document.path);
        source.anchor = [&](std::string_view id) { return placeIn(document.path, id); };
        source.link = [&](std::string_view href) -> std::string {
            if (href.find(':') != std::string_view::npos && href.find(':') < href.find_first_of("/#?"))
                return std::string(href); // a scheme: outside the book
            const std::size_t hash = href.find('#');
            const std::string_view file = href.substr(0, hash);
            const std::string target = file.empty() ? document.path : resolveReference(folder, file);
            const std::string place =
                placeIn(target, hash == std::string_view::npos ? std::string_view() : href.substr(hash + 1));
            return place.empty() ? std::string() : "#" + place;
        };
        source.picture = [&](std::string_view src, std::string_view alt) -> std::string {
            const std::string target = resolveReference(folder, src);
            if (const auto known = pictureIds.find(target); known != pictureIds.end())
                return known->second;
            std::string missing;
            const std::optional<std::string> data = archive.read(target, kEpubEntryMax, missing);
            const PictureKind kind = data ? pictureKindOf(*data) : PictureKind::Unknown;
            if (kind == PictureKind::Unknown)
                return {};
            RichPicture picture;
            picture.id = "p" + std::to_string(pictureIds.size() + 1);
            picture.mediaType = std::string(pictureMediaType(kind));
            picture.data = *data;
            if (const std::optional<PictureSize> size = readPictureSize(picture.data)) {
                picture.width = size->width;
                picture.height = size->height;
            }
            picture.alt = std::string(alt);
            pictureIds.emplace(target, picture.id);
            const std::string id = picture.id;
            sink.picture(std::move(picture));
            return id;
        };
        readHtmlChapters(*html, source, [&](RichChapter chapter) { sink.chapter(std::move(chapter)); });
    }
    if (documentIds.empty())
        throw Error("Cannot convert " + quoted(path) + ": none of its documents could be read");

    std::vector<NavigationEntry> navigation;
    for (const ContentsEntry& entry : package.contents) {
        const std::string place = placeIn(entry.path, entry.fragment);
        if (!place.empty())
            navigation.push_back({entry.label, "#" + place, 1});
    }
    sink.finish({}, std::move(navigation));
    return notes;
}

} // namespace folidex
