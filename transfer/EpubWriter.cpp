#include "transfer/EpubWriter.h"

#include "core/Error.h"
#include "core/Version.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <new>
#include <pugixml.hpp>
#include <string>
#include <thread>
#include <vector>
#include <zip.h>
#include <zlib.h>

namespace folidex {

namespace {

// Deflate's level: its fastest. The content documents take a tenth more room than at its default
// and are made three times as fast.
constexpr int kEpubDeflateLevel = 1;

constexpr const char* kXhtmlNs = "http://www.w3.org/1999/xhtml";
constexpr const char* kOpsNs = "http://www.idpf.org/2007/ops";

struct StringWriter final : pugi::xml_writer {
    std::string& out;
    explicit StringWriter(std::string& target) : out(target) {}
    void write(const void* data, std::size_t size) override { out.append(static_cast<const char*>(data), size); }
};

std::string saved(const pugi::xml_document& doc) {
    std::string out;
    StringWriter writer(out);
    doc.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return out;
}

pugi::xml_document newDocument() {
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "utf-8";
    return doc;
}

// An XHTML content document up to its body: <html> with the language, a title and the style sheet.
pugi::xml_node xhtmlBody(pugi::xml_document& doc, const ExportBook& book, const std::string& title) {
    doc.append_child(pugi::node_doctype).set_value("html");
    pugi::xml_node html = doc.append_child("html");
    html.append_attribute("xmlns") = kXhtmlNs;
    html.append_attribute("xmlns:epub") = kOpsNs;
    html.append_attribute("lang") = book.language.c_str();
    html.append_attribute("xml:lang") = book.language.c_str();
    pugi::xml_node head = html.append_child("head");
    head.append_child("title").text().set(title.c_str());
    pugi::xml_node css = head.append_child("link");
    css.append_attribute("rel") = "stylesheet";
    css.append_attribute("type") = "text/css";
    css.append_attribute("href") = "style.css";
    return html.append_child("body");
}

// The documents of the book: each chapter cut at paragraph starts into documents of at most
// kEpubDocumentText bytes of text (a longer paragraph alone).
struct Document {
    std::string file;    // "c0001.xhtml", "c0001-2.xhtml"
    std::size_t chapter; // index into the chapters
    std::size_t begin;
    std::size_t end;
};

std::vector<Document> documentsOf(const ExportBook& book) {
    std::vector<Document> docs;
    for (std::size_t c = 0; c < book.chapters.size(); ++c) {
        const ExportChapter& ch = book.chapters[c];
        std::size_t begin = ch.begin;
        for (int part = 1; begin < ch.end || part == 1; ++part) {
            std::size_t end = ch.end;
            if (end - begin > kEpubDocumentText) {
                const std::size_t lf = book.text.rfind('\n', begin + kEpubDocumentText);
                end = lf != std::string::npos && lf >= begin && lf + 1 < ch.end ? lf + 1 : ch.end;
                if (end <= begin) // one paragraph longer than a document
                    end = std::min(ch.end, book.text.find('\n', begin) + 1);
            }
            std::string number = std::to_string(c + 1);
            number.insert(0, number.size() < 4 ? 4 - number.size() : 0, '0');
            docs.push_back({"c" + number + (part == 1 ? "" : "-" + std::to_string(part)) + ".xhtml", c, begin, end});
            begin = end;
        }
    }
    return docs;
}

// The paragraph [begin, end) of the text with a note reference at each annotation whose place lies
// in it (or at its line end).
void addParagraph(pugi::xml_node parent, const char* element, const ExportBook& book, std::size_t begin,
                  std::size_t end, std::size_t& note) {
    pugi::xml_node p = parent.append_child(element);
    std::size_t at = begin;
    while (note < book.annotations.size() && book.annotations[note].offset <= end) {
        const std::size_t place = std::max(book.annotations[note].offset, at);
        if (place > at)
            p.append_child(pugi::node_pcdata).set_value(book.text.substr(at, place - at).c_str());
        at = place;
        const std::string n = std::to_string(note + 1);
        pugi::xml_node ref = p.append_child("a");
        ref.append_attribute("epub:type") = "noteref";
        ref.append_attribute("id") = ("noteref-" + n).c_str();
        ref.append_attribute("href") = ("#note-" + n).c_str();
        ref.text().set(("[" + n + "]").c_str());
        ++note;
    }
    if (end > at)
        p.append_child(pugi::node_pcdata).set_value(book.text.substr(at, end - at).c_str());
}

std::string contentDocument(const ExportBook& book, const Document& d, bool firstOfChapter) {
    const ExportChapter& chapter = book.chapters[d.chapter];
    pugi::xml_document doc = newDocument();
    pugi::xml_node body = xhtmlBody(doc, book, chapter.title);
    pugi::xml_node section = body.append_child("section");
    section.append_attribute("epub:type") = "chapter";
    std::size_t note = 0;
    while (note < book.annotations.size() && book.annotations[note].offset < d.begin)
        ++note;
    const std::size_t firstNote = note;
    std::size_t at = d.begin;
    while (at < d.end) {
        std::size_t lf = book.text.find('\n', at);
        if (lf == std::string::npos || lf > d.end)
            lf = d.end;
        const bool heading = firstOfChapter && chapter.headed && at == chapter.begin;
        addParagraph(section, heading ? "h2" : "p", book, at, lf, note);
        at = lf + 1;
    }
    // Notes whose place is the end of the book's text belong to its last document.
    if (d.end >= book.text.size())
        while (note < book.annotations.size())
            addParagraph(section, "p", book, d.end, d.end, note);
    for (std::size_t i = firstNote; i < note; ++i) {
        const Annotation& a = book.annotations[i];
        const std::string n = std::to_string(i + 1);
        pugi::xml_node aside = body.append_child("aside");
        aside.append_attribute("epub:type") = "footnote";
        aside.append_attribute("id") = ("note-" + n).c_str();
        pugi::xml_node title = aside.append_child("p");
        pugi::xml_node back = title.append_child("a");
        back.append_attribute("href") = ("#noteref-" + n).c_str();
        back.text().set((n + ".").c_str());
        if (!a.name.empty())
            title.append_child(pugi::node_pcdata).set_value((" " + a.name).c_str());
        std::size_t start = 0;
        while (start < a.text.size()) {
            std::size_t lf = a.text.find('\n', start);
            if (lf == std::string::npos)
                lf = a.text.size();
            if (lf > start)
                aside.append_child("p").text().set(a.text.substr(start, lf - start).c_str());
            start = lf + 1;
        }
    }
    return saved(doc);
}

std::string navigationDocument(const ExportBook& book, const std::vector<Document>& docs) {
    pugi::xml_document doc = newDocument();
    pugi::xml_node body = xhtmlBody(doc, book, book.title);
    pugi::xml_node nav = body.append_child("nav");
    nav.append_attribute("epub:type") = "toc";
    nav.append_attribute("id") = "toc";
    nav.append_child("h1").text().set("Contents");
    pugi::xml_node list = nav.append_child("ol");
    for (const Document& d : docs) {
        if (d.begin != book.chapters[d.chapter].begin)
            continue;
        pugi::xml_node a = list.append_child("li").append_child("a");
        a.append_attribute("href") = d.file.c_str();
        a.text().set(book.chapters[d.chapter].title.c_str());
    }
    return saved(doc);
}

std::string ncxDocument(const ExportBook& book, const std::vector<Document>& docs) {
    pugi::xml_document doc = newDocument();
    pugi::xml_node ncx = doc.append_child("ncx");
    ncx.append_attribute("xmlns") = "http://www.daisy.org/z3986/2005/ncx/";
    ncx.append_attribute("version") = "2005-1";
    pugi::xml_node head = ncx.append_child("head");
    pugi::xml_node uid = head.append_child("meta");
    uid.append_attribute("name") = "dtb:uid";
    uid.append_attribute("content") = book.identifier.c_str();
    ncx.append_child("docTitle").append_child("text").text().set(book.title.c_str());
    pugi::xml_node map = ncx.append_child("navMap");
    int order = 0;
    for (const Document& d : docs) {
        if (d.begin != book.chapters[d.chapter].begin)
            continue;
        ++order;
        pugi::xml_node point = map.append_child("navPoint");
        point.append_attribute("id") = ("p" + std::to_string(order)).c_str();
        point.append_attribute("playOrder") = order;
        point.append_child("navLabel").append_child("text").text().set(book.chapters[d.chapter].title.c_str());
        point.append_child("content").append_attribute("src") = d.file.c_str();
    }
    return saved(doc);
}

std::string packageDocument(const ExportBook& book, const std::vector<Document>& docs) {
    pugi::xml_document doc = newDocument();
    pugi::xml_node package = doc.append_child("package");
    package.append_attribute("xmlns") = "http://www.idpf.org/2007/opf";
    package.append_attribute("version") = "3.0";
    package.append_attribute("unique-identifier") = "book-id";
    package.append_attribute("xml:lang") = book.language.c_str();
    pugi::xml_node meta = package.append_child("metadata");
    meta.append_attribute("xmlns:dc") = "http://purl.org/dc/elements/1.1/";
    pugi::xml_node id = meta.append_child("dc:identifier");
    id.append_attribute("id") = "book-id";
    id.text().set(book.identifier.c_str());
    meta.append_child("dc:title").text().set(book.title.c_str());
    meta.append_child("dc:language").text().set(book.language.c_str());
    pugi::xml_node modified = meta.append_child("meta");
    modified.append_attribute("property") = "dcterms:modified";
    modified.text().set(book.modified.c_str());
    pugi::xml_node generator = meta.append_child("meta");
    generator.append_attribute("name") = "generator";
    generator.append_attribute("content") = (std::string("Folidex ") + kVersion).c_str();

    pugi::xml_node manifest = package.append_child("manifest");
    const auto item = [&](const char* itemId, const std::string& href, const char* type) {
        pugi::xml_node i = manifest.append_child("item");
        i.append_attribute("id") = itemId;
        i.append_attribute("href") = href.c_str();
        i.append_attribute("media-type") = type;
        return i;
    };
    item("nav", "nav.xhtml", "application/xhtml+xml").append_attribute("properties") = "nav";
    item("ncx", "toc.ncx", "application/x-dtbncx+xml");
    item("css", "style.css", "text/css");
    for (const Document& d : docs)
        item(d.file.substr(0, d.file.size() - 6).c_str(), d.file, "application/xhtml+xml");
    pugi::xml_node spine = package.append_child("spine");
    spine.append_attribute("toc") = "ncx";
    for (const Document& d : docs)
        spine.append_child("itemref").append_attribute("idref") = d.file.substr(0, d.file.size() - 6).c_str();
    return saved(doc);
}

constexpr std::string_view kContainer =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
    "<rootfiles><rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>"
    "</rootfiles></container>";

constexpr std::string_view kStyle = "p { margin: 0; text-indent: 1.5em; }\n"
                                    "h2 { margin: 1em 0; text-indent: 0; }\n"
                                    "aside p { text-indent: 0; font-size: 0.9em; }\n";

// A document deflated by this program (raw deflate, as ZIP stores it), ready for the archive to
// take as it is: the content documents are made and deflated on every processor at once.
struct Deflated {
    std::string data;
    zip_uint64_t size = 0; // the document's own length
    zip_uint32_t crc = 0;
    std::size_t read = 0; // how much of data the archive has read
    zip_error_t error{};
};

Deflated deflated(std::string_view bytes) {
    Deflated d;
    d.size = bytes.size();
    d.crc = static_cast<zip_uint32_t>(
        crc32_z(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
    z_stream z{};
    if (deflateInit2(&z, kEpubDeflateLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::bad_alloc();
    d.data.resize(deflateBound(&z, static_cast<uLong>(bytes.size())));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data())); // zlib never writes its input
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(d.data.data());
    z.avail_out = static_cast<uInt>(d.data.size());
    const int status = deflate(&z, Z_FINISH);
    d.data.resize(z.total_out);
    deflateEnd(&z);
    if (status != Z_STREAM_END)
        throw std::bad_alloc(); // the bound holds the whole stream; only memory can run short
    return d;
}

// The archive's source of a deflated document: its data handed over as already compressed, with the
// length and checksum of what it holds.
zip_int64_t deflatedSource(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    Deflated& d = *static_cast<Deflated*>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        d.read = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(length), d.data.size() - d.read);
        std::memcpy(data, d.data.data() + d.read, n);
        d.read += n;
        return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->valid =
            ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC | ZIP_STAT_ENCRYPTION_METHOD;
        st->size = d.size;
        st->comp_size = d.data.size();
        st->comp_method = ZIP_CM_DEFLATE;
        st->encryption_method = ZIP_EM_NONE;
        st->crc = d.crc;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&d.error, data, length);
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        zip_error_set(&d.error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// Runs make(i) for i = 0..n-1 on every processor, each i once; the first exception any of them
// throws is thrown here once all have stopped.
void onEveryProcessor(std::size_t n, const std::function<void(std::size_t)>& make) {
    const std::size_t threads = std::min<std::size_t>(n, std::max(1u, std::thread::hardware_concurrency()));
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureLock;
    const auto work = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < n;) {
            try {
                make(i);
            } catch (...) {
                const std::lock_guard<std::mutex> hold(failureLock);
                if (!failure)
                    failure = std::current_exception();
                next = n;
            }
        }
    };
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < threads; ++t)
        helpers.emplace_back(work);
    work();
    for (std::thread& t : helpers)
        t.join();
    if (failure)
        std::rethrow_exception(failure);
}

// A ZIP archive made in memory: the entries in the order added.
class MemoryZip {
public:
    MemoryZip() {
        zip_error_t error;
        zip_error_init(&error);
        m_buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
        if (m_buffer)
            m_zip = zip_open_from_source(m_buffer, ZIP_TRUNCATE, &error);
        if (!m_zip) {
            const std::string why = zip_error_strerror(&error);
            zip_error_fini(&error);
            if (m_buffer)
                zip_source_free(m_buffer);
            throw Error("Cannot make the EPUB archive: " + why);
        }
        zip_error_fini(&error);
        zip_source_keep(m_buffer); // kept past zip_close, which writes the archive into it
    }
    ~MemoryZip() {
        if (m_zip)
            zip_discard(m_zip);
        zip_source_free(m_buffer);
    }
    MemoryZip(const MemoryZip&) = delete;
    MemoryZip& operator=(const MemoryZip&) = delete;

    void add(const std::string& name, std::string bytes, bool compress, time_t mtime) {
        const std::string& kept = m_data.emplace_back(std::move(bytes));
        zip_source_t* source = zip_source_buffer(m_zip, kept.data(), kept.size(), 0);
        if (!source)
            fail();
        const zip_int64_t index = zip_file_add(m_zip, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            fail();
        }
        const auto i = static_cast<zip_uint64_t>(index);
        if (zip_set_file_compression(m_zip, i, compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, kEpubDeflateLevel) < 0 ||
            zip_file_set_mtime(m_zip, i, mtime, 0) < 0)
            fail();
    }

    // A document deflated already: the archive copies its data as it is.
    void add(const std::string& name, Deflated& document, time_t mtime) {
        zip_error_init(&document.error);
        zip_source_t* source = zip_source_function(m_zip, &deflatedSource, &document);
        if (!source)
            fail();
        const zip_int64_t index = zip_file_add(m_zip, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            fail();
        }
        if (zip_file_set_mtime(m_zip, static_cast<zip_uint64_t>(index), mtime, 0) < 0)
            fail();
    }

    void comment(std::string_view text) {
        if (zip_set_archive_comment(m_zip, text.data(), static_cast<zip_uint16_t>(text.size())) < 0)
            fail();
    }

    Bytes finish() {
        if (zip_close(m_zip) < 0)
            fail();
        m_zip = nullptr;
        Bytes out;
        if (zip_source_open(m_buffer) < 0 || zip_source_seek(m_buffer, 0, SEEK_END) < 0)
            throw Error("Cannot read the EPUB archive back from memory");
        const zip_int64_t size = zip_source_tell(m_buffer);
        if (size < 0 || zip_source_seek(m_buffer, 0, SEEK_SET) < 0) {
            zip_source_close(m_buffer);
            throw Error("Cannot read the EPUB archive back from memory");
        }
        out.resize(static_cast<std::size_t>(size));
        const zip_int64_t read = zip_source_read(m_buffer, out.data(), out.size());
        zip_source_close(m_buffer);
        if (read != size)
            throw Error("Cannot read the EPUB archive back from memory");
        return out;
    }

private:
    [[noreturn]] void fail() { throw Error(std::string("Cannot make the EPUB archive: ") + zip_strerror(m_zip)); }

    zip_source_t* m_buffer = nullptr;
    zip_t* m_zip = nullptr;
    std::deque<std::string> m_data; // alive until the archive is written
};

// The entries' date: the book's, as ZIP's DOS dates can hold it (from 1980).
time_t entryTime(const ExportBook& book) {
    int y = 1980, mo = 1, d = 1, h = 0, mi = 0, s = 0;
    std::sscanf(book.modified.c_str(), "%d-%d-%dT%d:%d:%d", &y, &mo, &d, &h, &mi, &s);
    std::tm t{};
    t.tm_year = std::max(y, 1980) - 1900;
    t.tm_mon = y < 1980 ? 0 : mo - 1;
    t.tm_mday = y < 1980 ? 1 : d;
    t.tm_hour = y < 1980 ? 0 : h;
    t.tm_min = y < 1980 ? 0 : mi;
    t.tm_sec = y < 1980 ? 0 : s;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

} // namespace

Bytes writeEpub(const ExportBook& book) {
    const std::vector<Document> docs = documentsOf(book);
    const time_t when = entryTime(book);
    MemoryZip zip;
    // The media type first and stored, as readers look for it at a fixed place.
    zip.add("mimetype", "application/epub+zip", false, when);
    zip.add("META-INF/container.xml", std::string(kContainer), true, when);
    zip.add("OEBPS/content.opf", packageDocument(book, docs), true, when);
    zip.add("OEBPS/nav.xhtml", navigationDocument(book, docs), true, when);
    zip.add("OEBPS/toc.ncx", ncxDocument(book, docs), true, when);
    zip.add("OEBPS/style.css", std::string(kStyle), true, when);
    std::vector<Deflated> contents(docs.size());
    onEveryProcessor(docs.size(), [&](std::size_t i) {
        const Document& d = docs[i];
        contents[i] = deflated(contentDocument(book, d, d.begin == book.chapters[d.chapter].begin));
    });
    for (std::size_t i = 0; i < docs.size(); ++i)
        zip.add("OEBPS/" + docs[i].file, contents[i], when);
    zip.comment(kEpubMaker);
    Bytes archive = zip.finish();
    for (Deflated& d : contents)
        zip_error_fini(&d.error);
    return archive;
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
