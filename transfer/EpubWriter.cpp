#include "transfer/EpubWriter.h"

#include "core/BookIdentity.h"
#include "core/Version.h"
#include "transfer/RichMarkup.h"
#include "transfer/ZipWriter.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <unordered_map>
#include <vector>

namespace folidex {

namespace {

// Deflate's level: its fastest. The content documents take a tenth more room than at its default
// and are made three times as fast.
constexpr int kEpubDeflateLevel = 1;

constexpr std::string_view kContainer =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
    "<rootfiles><rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>"
    "</rootfiles></container>";

constexpr std::string_view kStyle = "p { margin: 0; text-indent: 1.5em; }\n"
                                    "h1, h2, h3, h4, h5, h6 { margin: 1em 0 0.5em; text-indent: 0; }\n"
                                    ".centre { text-align: center; text-indent: 0; }\n"
                                    ".end { text-align: right; text-indent: 0; }\n"
                                    ".justify { text-align: justify; }\n"
                                    ".sc { font-variant: small-caps; }\n"
                                    ".large { font-size: 1.2em; }\n"
                                    ".picture { margin: 0.5em 0; text-align: center; text-indent: 0; }\n"
                                    "img { max-width: 100%; }\n"
                                    ".page-break { page-break-before: always; }\n"
                                    "table { border-collapse: collapse; margin: 0.5em 0; }\n"
                                    "td, th { border: 1px solid #888; padding: 0.1em 0.4em; }\n"
                                    "pre { white-space: pre-wrap; }\n"
                                    "aside p { text-indent: 0; font-size: 0.9em; }\n";

// The archive's entries in the order they are given, content documents deflated on every processor
// meanwhile: an entry is written once it and every entry before it are ready, and no more than a few
// wait at a time.
class EntryQueue {
public:
    explicit EntryQueue(ZipWriter& zip) : m_zip(zip) {
        const unsigned processors = std::thread::hardware_concurrency();
        const unsigned workers = processors > 1 ? std::min(processors, 8u) : 0;
        m_limit = 2 * workers + 2;
        for (unsigned i = 0; i < workers; ++i)
            m_workers.emplace_back([this] { work(); });
    }
    ~EntryQueue() {
        {
            const std::lock_guard<std::mutex> hold(m_lock);
            m_stop = true;
            m_todo.clear();
        }
        m_wake.notify_all();
        for (std::thread& t : m_workers)
            t.join();
    }
    EntryQueue(const EntryQueue&) = delete;
    EntryQueue& operator=(const EntryQueue&) = delete;

    void deflate(std::string name, std::string bytes) { add(std::move(name), std::move(bytes), true); }
    void store(std::string name, std::string bytes) { add(std::move(name), std::move(bytes), false); }

    // Writes every entry given, waiting for those still being deflated.
    void drain() { writeReady(0); }

private:
    struct Entry {
        std::string name;
        std::string input;
        bool compress = false;
        bool done = false;
        ZipData data;
        std::exception_ptr error;
    };

    void add(std::string name, std::string bytes, bool compress) {
        auto e = std::make_unique<Entry>();
        e->name = std::move(name);
        if (!compress || m_workers.empty()) {
            e->data = compress ? zipDeflated(bytes, kEpubDeflateLevel) : zipStored(bytes);
            e->done = true;
            const std::lock_guard<std::mutex> hold(m_lock);
            m_order.push_back(std::move(e));
        } else {
            e->input = std::move(bytes);
            e->compress = true;
            const std::lock_guard<std::mutex> hold(m_lock);
            m_todo.push_back(e.get());
            m_order.push_back(std::move(e));
            m_wake.notify_one();
        }
        writeReady(m_limit);
    }

    // Writes the ready entries at the front, and waits for the front until no more than waiting wait.
    void writeReady(std::size_t waiting) {
        for (;;) {
            std::unique_ptr<Entry> front;
            {
                std::unique_lock<std::mutex> hold(m_lock);
                if (m_order.empty())
                    return;
                if (!m_order.front()->done) {
                    if (m_order.size() <= waiting)
                        return;
                    m_ready.wait(hold, [&] { return m_order.front()->done; });
                }
                front = std::move(m_order.front());
                m_order.pop_front();
            }
            if (front->error)
                std::rethrow_exception(front->error);
            m_zip.add(front->name, front->data);
        }
    }

    void work() {
        for (;;) {
            Entry* e = nullptr;
            {
                std::unique_lock<std::mutex> hold(m_lock);
                m_wake.wait(hold, [&] { return m_stop || !m_todo.empty(); });
                if (m_stop)
                    return;
                e = m_todo.front();
                m_todo.pop_front();
            }
            ZipData data;
            std::exception_ptr error;
            try {
                data = zipDeflated(e->input, kEpubDeflateLevel);
            } catch (...) {
                error = std::current_exception();
            }
            {
                const std::lock_guard<std::mutex> hold(m_lock);
                e->data = std::move(data);
                e->error = error;
                e->input = std::string();
                e->done = true;
            }
            m_ready.notify_all();
        }
    }

    ZipWriter& m_zip;
    std::size_t m_limit = 2;
    std::mutex m_lock;
    std::condition_variable m_wake;  // work for the workers, or their end
    std::condition_variable m_ready; // an entry deflated
    bool m_stop = false;
    std::deque<std::unique_ptr<Entry>> m_order; // every entry not written yet, in order
    std::deque<Entry*> m_todo;                  // those waiting for a worker
    std::vector<std::thread> m_workers;
};

ZipDate zipDateOf(std::string_view modified) {
    ZipDate d;
    const std::string text(modified);
    std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d", &d.year, &d.month, &d.day, &d.hour, &d.minute, &d.second);
    return d;
}

// "YYYY-MM-DDThh:mm:ssZ", as the package's dcterms:modified must be.
bool isPackageDate(std::string_view s) {
    static constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:ddZ";
    if (s.size() != kShape.size())
        return false;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (kShape[i] == 'd' ? !(s[i] >= '0' && s[i] <= '9') : s[i] != kShape[i])
            return false;
    return true;
}

struct Place {
    std::size_t document = 0; // index into the documents; kNotes for the notes' document
    std::string xmlId;
};

constexpr std::size_t kNotesDocument = static_cast<std::size_t>(-1);
constexpr std::size_t kNoDocument = kNotesDocument - 1; // where every href names its file

struct PictureFile {
    std::string file;     // "images/p1.png"
    std::string manifest; // "p1"
    std::string mediaType;
    std::string alt;
    int width = 0;
    int height = 0;
};

struct Document {
    std::string file;     // "c0001.xhtml"
    std::string manifest; // "c0001"
    std::string title;
};

// A part of a chapter waiting for what it refers to.
struct Waiting {
    std::size_t document = 0;
    std::string sectionId; // the chapter's id, on the section of its first document
    std::vector<Block> blocks;
};

const char* extensionOf(std::string_view mediaType) {
    if (mediaType == "image/png")
        return ".png";
    if (mediaType == "image/jpeg")
        return ".jpg";
    if (mediaType == "image/gif")
        return ".gif";
    if (mediaType == "image/svg+xml")
        return ".svg";
    if (mediaType == "image/webp")
        return ".webp";
    return nullptr; // none a reader must show: left out
}

struct Hash64 {
    std::uint64_t value = 0xcbf29ce484222325ULL;
    void add(std::string_view bytes) {
        for (const char c : bytes)
            value = (value ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
    }
};

// The archive made as the book comes; the book's parts are MarkupNames for the document being laid out.
class EpubWriter final : public RichBookSink, public MarkupNames {
public:
    explicit EpubWriter(std::function<void(std::string_view)> write) : m_write(std::move(write)) {}

    void describe(const BookDescription& d) override {
        if (m_zip)
            return;
        m_description = d;
        m_description.language = languageTag(d.language);
        if (m_description.title.empty())
            m_description.title = "Untitled";
        if (!isPackageDate(m_description.modified))
            m_description.modified = "1980-01-01T00:00:00Z";
        m_zip.emplace(m_write, zipDateOf(m_description.modified));
        m_queue.emplace(*m_zip);
        // The media type first and stored, as readers look for it at a fixed place.
        m_queue->store("mimetype", "application/epub+zip");
        m_queue->deflate("META-INF/container.xml", std::string(kContainer));
    }

    void chapter(RichChapter c) override {
        describe({});
        const std::size_t number = ++m_chapters;
        std::string stem = std::to_string(number);
        stem.insert(0, stem.size() < 4 ? 4 - stem.size() : 0, '0');
        stem = "c" + stem;
        const std::string title = c.title.empty() ? m_description.title : c.title;
        numberNoteReferences(c.blocks, m_noteMarks);
        // The chapter's documents, cut at block starts.
        std::vector<std::vector<Block>> parts(1);
        std::size_t size = 0;
        for (Block& b : c.blocks) {
            const std::size_t n = blockTextSize(b);
            if (size + n > kEpubDocumentText && !parts.back().empty()) {
                parts.emplace_back();
                size = 0;
            }
            size += n;
            parts.back().push_back(std::move(b));
        }
        const std::size_t first = m_documents.size();
        for (std::size_t p = 0; p < parts.size(); ++p) {
            const std::string manifest = p == 0 ? stem : stem + "-" + std::to_string(p + 1);
            m_documents.push_back({manifest + ".xhtml", manifest, title});
        }
        if (!c.id.empty())
            place(c.id, first);
        for (std::size_t p = 0; p < parts.size(); ++p)
            forEachAnchor(parts[p], [&](std::string_view id) { place(id, first + p); });
        if (!c.title.empty())
            m_contents.push_back({c.title, c.id.empty() ? m_documents[first].file : "#" + c.id, c.level});
        for (std::size_t p = 0; p < parts.size(); ++p)
            m_waiting.push_back({first + p, p == 0 ? c.id : std::string(), std::move(parts[p])});
        writeWhatIsReady(false);
    }

    void picture(RichPicture p) override {
        describe({});
        const char* extension = extensionOf(p.mediaType);
        if (p.id.empty() || p.data.empty() || !extension || m_pictures.count(p.id))
            return;
        const std::string manifest = "p" + std::to_string(m_pictures.size() + 1);
        PictureFile f{"images/" + manifest + extension, manifest, p.mediaType, p.alt, p.width, p.height};
        m_pictureOrder.push_back(p.id);
        if (p.mediaType == "image/svg+xml")
            m_queue->deflate("OEBPS/" + f.file, std::move(p.data));
        else
            m_queue->store("OEBPS/" + f.file, std::move(p.data)); // compressed already
        m_pictures.emplace(p.id, std::move(f));
        writeWhatIsReady(false);
    }

    void finish(std::vector<RichNote> notes, std::vector<NavigationEntry> navigation) override {
        describe({});
        for (const RichNote& n : notes)
            if (!n.id.empty() && !m_places.count(n.id))
                m_places.emplace(n.id, Place{kNotesDocument, uniqueXmlId(n.id)});
        m_notes = std::move(notes);
        for (RichNote& n : m_notes)
            numberNoteReferences(n.blocks, m_noteMarks);
        m_finished = true;
        writeWhatIsReady(true);
        if (m_documents.empty()) {
            m_documents.push_back({"c0001.xhtml", "c0001", m_description.title});
            m_waiting.push_back({0, {}, {}});
            writeWhatIsReady(true);
        }
        const bool withNotes = writeNotes();
        writeNavigation(navigation);
        m_queue->deflate("OEBPS/style.css", std::string(kStyle));
        m_queue->deflate("OEBPS/content.opf", packageDocument(withNotes));
        m_queue->drain();
        m_zip->finish(kEpubMaker);
    }

    // MarkupNames, for the document being laid out.
    std::string href(std::string_view link) override {
        if (!link.starts_with('#'))
            return externalHref(link);
        const auto it = m_places.find(std::string(link.substr(1)));
        if (it == m_places.end())
            return {};
        return hrefTo(it->second);
    }
    std::string anchorId(std::string_view id) override {
        const auto it = m_places.find(std::string(id));
        if (it == m_places.end() || it->second.document != m_current || !m_shown.insert(it->second.xmlId).second)
            return {};
        return it->second.xmlId;
    }
    PictureMarkup picture(std::string_view id) override {
        const auto it = m_pictures.find(std::string(id));
        if (it == m_pictures.end())
            return {};
        return {true, it->second.alt, it->second.width, it->second.height};
    }
    void appendPictureSource(std::string& out, std::string_view id) override {
        appendXmlText(out, m_pictures.at(std::string(id)).file, true);
    }
    NoteMarkup note(std::string_view id) override {
        NoteMarkup n;
        auto it = m_places.find(std::string(id));
        if (it == m_places.end() && !m_finished && !id.empty())
            // The note comes with the book's end: its place is known already.
            it = m_places.emplace(std::string(id), Place{kNotesDocument, uniqueXmlId(id)}).first;
        if (it == m_places.end())
            return n;
        n.href = hrefTo(it->second);
        if (it->second.document == kNotesDocument && !m_referenced.count(it->second.xmlId)) {
            n.id = uniqueXmlId("ref-" + it->second.xmlId);
            m_referenced.emplace(it->second.xmlId, Place{m_current, n.id});
        }
        return n;
    }

private:
    std::string hrefTo(const Place& p) const {
        return (p.document == m_current ? std::string() : fileOf(p.document)) + "#" + p.xmlId;
    }

    std::string fileOf(std::size_t document) const {
        return document == kNotesDocument ? std::string("notes.xhtml") : m_documents[document].file;
    }

    std::string uniqueXmlId(std::string_view id) {
        const std::string base = markupId(id);
        std::string x = base;
        for (int n = 2; !m_xmlIds.insert(x).second; ++n)
            x = base + "-" + std::to_string(n);
        return x;
    }

    void place(std::string_view id, std::size_t document) {
        if (!m_places.count(std::string(id)))
            m_places.emplace(std::string(id), Place{document, uniqueXmlId(id)});
    }

    // Whether what the blocks refer to has all come (or never will).
    bool ready(const Waiting& w) const {
        if (m_finished)
            return true;
        bool all = true;
        forEachReference(w.blocks, [&](Reference r, std::string_view id) {
            if (r == Reference::Picture)
                all = all && m_pictures.count(std::string(id));
            else if (r == Reference::Link && id.starts_with('#'))
                all = all && m_places.count(std::string(id.substr(1)));
        });
        return all;
    }

    void writeWhatIsReady(bool all) {
        for (auto it = m_waiting.begin(); it != m_waiting.end();) {
            if (all || ready(*it)) {
                writeDocument(*it);
                it = m_waiting.erase(it);
            } else {
                ++it;
            }
        }
    }

    std::string documentStart(std::string_view title) const {
        std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE html>\n"
                          "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\" "
                          "lang=\"" +
                          m_description.language + "\" xml:lang=\"" + m_description.language + "\">\n<head>\n<title>";
        appendXmlText(out, title.empty() ? std::string_view(m_description.title) : title);
        out += "</title>\n<link rel=\"stylesheet\" type=\"text/css\" href=\"style.css\"/>\n</head>\n<body>\n";
        return out;
    }

    void writeDocument(const Waiting& w) {
        m_current = w.document;
        m_shown.clear();
        const Document& d = m_documents[w.document];
        std::string out = documentStart(d.title);
        out += "<section epub:type=\"chapter\"";
        if (!w.sectionId.empty())
            if (const std::string id = anchorId(w.sectionId); !id.empty())
                out += " id=\"" + id + "\"";
        out += ">\n";
        appendBlocks(out, w.blocks, *this, MarkupFlavour::Epub);
        out += "</section>\n</body>\n</html>\n";
        m_hash.add(out.substr(0, 4096));
        m_queue->deflate("OEBPS/" + d.file, std::move(out));
    }

    bool writeNotes() {
        // Every reference made names a note; one that never came is an empty note, so no link dangles.
        std::set<std::string> given;
        for (const RichNote& n : m_notes)
            given.insert(n.id);
        std::vector<std::pair<std::string, const RichNote*>> written;
        for (const RichNote& n : m_notes)
            if (const auto it = m_places.find(n.id); it != m_places.end() && it->second.document == kNotesDocument &&
                                                     m_shownNotes.insert(it->second.xmlId).second)
                written.emplace_back(it->second.xmlId, &n);
        for (const auto& [id, p] : m_places)
            if (p.document == kNotesDocument && !given.count(id))
                written.emplace_back(p.xmlId, nullptr);
        if (written.empty())
            return false;
        m_current = kNotesDocument;
        m_shown.clear();
        std::string out = documentStart("Notes");
        out += "<section epub:type=\"endnotes\">\n";
        for (const auto& [xmlId, note] : written) {
            const bool sidebar = note && note->kind == RichNote::Kind::Sidebar;
            out += "<aside epub:type=\"" + std::string(sidebar ? "sidebar" : "footnote") + "\" id=\"" + xmlId + "\">\n";
            if (const auto back = m_referenced.find(xmlId); back != m_referenced.end())
                out += "<p><a href=\"" + hrefTo(back->second) + "\">&#8617;</a></p>\n";
            if (note)
                appendBlocks(out, note->blocks, *this, MarkupFlavour::Epub);
            out += "</aside>\n";
        }
        out += "</section>\n</body>\n</html>\n";
        m_queue->deflate("OEBPS/notes.xhtml", std::move(out));
        return true;
    }

    void writeNavigation(const std::vector<NavigationEntry>& navigation) {
        m_current = kNoDocument;
        std::vector<ContentsItem> items;
        const auto target = [&](std::string_view link) {
            std::string h = link.starts_with('#') ? href(link) : std::string();
            return h.empty() ? m_documents.front().file : h;
        };
        if (!navigation.empty())
            for (const NavigationEntry& e : navigation)
                items.push_back({e.title, target(e.target), e.level});
        else
            for (const ContentsItem& c : m_contents)
                items.push_back({c.title, c.href.starts_with('#') ? target(c.href) : c.href, c.level});
        if (items.empty())
            items.push_back({m_description.title, m_documents.front().file, 1});
        std::string nav = documentStart(m_description.title);
        nav += "<nav epub:type=\"toc\" id=\"toc\">\n<h1>Contents</h1>\n";
        appendContentsList(nav, items);
        nav += "</nav>\n</body>\n</html>\n";
        m_queue->deflate("OEBPS/nav.xhtml", std::move(nav));
        m_queue->deflate("OEBPS/toc.ncx", ncxDocument(items));
    }

    std::string identifier() const {
        if (!m_description.identifier.empty())
            return m_description.identifier;
        // Of what the book holds: the documents as they were written (their starts), its title, author.
        return contentIdentifier({std::to_string(m_hash.value), m_description.title, m_description.author});
    }

    std::string ncxDocument(const std::vector<ContentsItem>& items) const {
        std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                          "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\">\n<head>"
                          "<meta name=\"dtb:uid\" content=\"";
        appendXmlText(out, identifier(), true);
        out += "\"/></head>\n<docTitle><text>";
        appendXmlText(out, m_description.title);
        out += "</text></docTitle>\n<navMap>\n";
        int depth = 0;
        int order = 0;
        for (const ContentsItem& item : items) {
            const int level = std::clamp(item.level, 1, depth + 1);
            if (depth > 0 && level <= depth)
                for (out += "</navPoint>\n"; depth > level; --depth)
                    out += "</navPoint>\n";
            ++order;
            out += "<navPoint id=\"n" + std::to_string(order) + "\" playOrder=\"" + std::to_string(order) +
                   "\"><navLabel><text>";
            appendXmlText(out, item.title.empty() ? std::string_view("Untitled") : std::string_view(item.title));
            out += "</text></navLabel><content src=\"";
            appendXmlText(out, item.href, true);
            out += "\"/>\n";
            depth = level;
        }
        for (; depth > 0; --depth)
            out += "</navPoint>\n";
        out += "</navMap>\n</ncx>\n";
        return out;
    }

    std::string packageDocument(bool withNotes) const {
        const std::string& lang = m_description.language;
        std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                          "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" "
                          "unique-identifier=\"book-id\" xml:lang=\"" +
                          lang +
                          "\">\n<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
                          "<dc:identifier id=\"book-id\">";
        appendXmlText(out, identifier());
        out += "</dc:identifier>\n<dc:title>";
        appendXmlText(out, m_description.title);
        out += "</dc:title>\n";
        if (!m_description.author.empty()) {
            out += "<dc:creator>";
            appendXmlText(out, m_description.author);
            out += "</dc:creator>\n";
        }
        out += "<dc:language>" + lang + "</dc:language>\n<meta property=\"dcterms:modified\">" +
               m_description.modified + "</meta>\n<meta name=\"generator\" content=\"Folidex " + kVersion +
               "\"/>\n</metadata>\n<manifest>\n"
               "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>\n"
               "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>\n"
               "<item id=\"css\" href=\"style.css\" media-type=\"text/css\"/>\n";
        for (const Document& d : m_documents)
            out += "<item id=\"" + d.manifest + "\" href=\"" + d.file + "\" media-type=\"application/xhtml+xml\"/>\n";
        if (withNotes)
            out += "<item id=\"notes\" href=\"notes.xhtml\" media-type=\"application/xhtml+xml\"/>\n";
        for (const std::string& id : m_pictureOrder) {
            const PictureFile& p = m_pictures.at(id);
            out += "<item id=\"" + p.manifest + "\" href=\"" + p.file + "\" media-type=\"" + p.mediaType + "\"/>\n";
        }
        out += "</manifest>\n<spine toc=\"ncx\">\n";
        for (const Document& d : m_documents)
            out += "<itemref idref=\"" + d.manifest + "\"/>\n";
        if (withNotes)
            out += "<itemref idref=\"notes\"/>\n";
        out += "</spine>\n</package>\n";
        return out;
    }

    std::function<void(std::string_view)> m_write;
    Hash64 m_hash;
    BookDescription m_description;
    std::optional<ZipWriter> m_zip;
    std::optional<EntryQueue> m_queue;
    std::size_t m_chapters = 0;
    std::vector<Document> m_documents;
    std::unordered_map<std::string, Place> m_places; // the book's ids, where they are written
    std::set<std::string> m_xmlIds;
    std::unordered_map<std::string, PictureFile> m_pictures;
    std::vector<std::string> m_pictureOrder;
    std::vector<ContentsItem> m_contents; // the chapters' titles, hrefs "#id" or files
    std::deque<Waiting> m_waiting;
    std::vector<RichNote> m_notes;
    std::map<std::string, Place> m_referenced; // note xml id: its first reference
    std::set<std::string> m_shownNotes;
    std::set<std::string> m_shown; // ids written into the current document
    std::size_t m_current = 0;
    std::size_t m_noteMarks = 0;
    bool m_finished = false;
};

} // namespace

std::unique_ptr<RichBookSink> epubWriter(std::function<void(std::string_view)> write) {
    return std::make_unique<EpubWriter>(std::move(write));
}

Bytes writeEpub(const RichBook& book) {
    Bytes out;
    book.sendTo(*epubWriter([&](std::string_view bytes) { out += bytes; }));
    return out;
}

bool endsOurEpub(std::string_view tail) {
    const std::size_t n = kEpubMaker.size();
    if (tail.size() < n + 22 || !tail.ends_with(kEpubMaker))
        return false;
    const std::string_view end = tail.substr(tail.size() - n - 22, 22);
    const auto length =
        static_cast<std::size_t>(static_cast<unsigned char>(end[20]) | static_cast<unsigned char>(end[21]) << 8);
    return end.starts_with("PK\x05\x06") && length == n;
}

} // namespace folidex
