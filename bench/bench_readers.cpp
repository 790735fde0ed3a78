// The readers of the handheld's rich books on large books made here from the novel (about 10 MB of
// text each): eReader (PML in zlib records, a chapter mark at each chapter), Plucker (DOC-compressed
// pages of paragraphs with italic and links), MobiPocket (made by calibre's ebook-convert where it
// is installed) and the HTML reading alone. Bytes per second count the book's text; the sink keeps
// only counts, as a writer that streams would.
#include "books/EreaderBook.h"
#include "books/HtmlBook.h"
#include "books/MobiBook.h"
#include "books/PluckerBook.h"
#include "core/Bytes.h"
#include "core/DocCodec.h"
#include "core/PalmDatabase.h"
#include "core/RichBook.h"
#include "platform/Files.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <zlib.h>

using namespace folidex;

namespace {

std::string corpusDir() {
    const char* env = std::getenv("FOLIDEX_CORPUS_DIR");
    return env ? env : FOLIDEX_CORPUS_DIR;
}

const Bytes& novelText() {
    static const Bytes text = [] {
        const Bytes novel = readFile(corpusDir() + "/war_and_peace.txt");
        Bytes t;
        while (t.size() + novel.size() <= 10u << 20)
            t += novel;
        return t;
    }();
    return text;
}

struct Counts : RichBookSink {
    std::size_t chapters = 0, blocks = 0, pictures = 0, navigation = 0;
    void describe(const BookDescription&) override {}
    void chapter(RichChapter c) override {
        ++chapters;
        blocks += c.blocks.size();
    }
    void picture(RichPicture) override { ++pictures; }
    void finish(std::vector<RichNote>, std::vector<NavigationEntry> nav) override { navigation = nav.size(); }
};

Bytes database(std::string_view typeCreator, const std::vector<Bytes>& records) {
    DatabaseHeader h;
    h.setTitle("War and Peace");
    h.type = DatabaseHeader::code(typeCreator.substr(0, 4));
    h.creator = DatabaseHeader::code(typeCreator.substr(4, 4));
    h.recordCount = static_cast<std::uint16_t>(records.size());
    Bytes out;
    appendHeader(out, h);
    std::size_t offset = DatabaseHeader::Size + RecordEntry::Size * records.size() + 2;
    for (std::size_t i = 0; i < records.size(); ++i) {
        appendRecordEntry(out, {static_cast<std::uint32_t>(offset), 0, static_cast<std::uint32_t>(i)});
        offset += records[i].size();
    }
    appendZeros(out, 2);
    for (const Bytes& r : records)
        out += r;
    return out;
}

Bytes deflated(std::string_view text) {
    uLongf n = compressBound(text.size());
    Bytes out(n, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(text.data()), text.size(), 6);
    out.resize(n);
    return out;
}

// The novel as PML: a chapter mark at each chapter, paragraphs at blank lines, a word in italic now
// and then; 8 KB records as the makers cut them, each a zlib stream.
Bytes ereaderBook() {
    std::string pml;
    const Bytes& text = novelText();
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line(text.data() + at, end - at);
        if (line.starts_with("CHAPTER "))
            pml += "\\x" + std::string(line) + "\\x\n";
        else if (line.size() > 40)
            pml += "\\i" + std::string(line.substr(0, 10)) + "\\i" + std::string(line.substr(10)) + "\n";
        else
            pml += std::string(line) + "\n";
        at = end + 1;
    }
    std::vector<Bytes> records(1);
    for (std::size_t at = 0; at < pml.size(); at += 8192)
        records.push_back(deflated(std::string_view(pml).substr(at, 8192)));
    Bytes r0(132, '\0');
    const std::size_t end = records.size();
    for (const auto& [offset, value] : std::initializer_list<std::pair<std::size_t, std::size_t>>{{0, 10},
                                                                                                  {6, 25152},
                                                                                                  {12, end},
                                                                                                  {32, end},
                                                                                                  {34, 2560},
                                                                                                  {36, end},
                                                                                                  {38, end},
                                                                                                  {40, end},
                                                                                                  {42, end},
                                                                                                  {44, end},
                                                                                                  {48, end},
                                                                                                  {50, end},
                                                                                                  {52, end}})
        putBE(r0, offset, static_cast<std::int64_t>(value), 2);
    records[0] = r0;
    return database("PNRdPPrs", records);
}

// The novel as Plucker pages of about 30 KB, DOC-compressed: a paragraph per line, a link to the
// next page at each page's end.
Bytes pluckerBook() {
    const Bytes& text = novelText();
    std::vector<std::string> pages;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.size(), text.find('\n', at + 30000) + 1);
        pages.emplace_back(text.substr(at, end - at));
        at = end == 0 ? text.size() : end;
    }
    Bytes index;
    appendBE(index, 1, 2);
    appendBE(index, 1, 2); // DOC
    appendBE(index, 1, 2);
    appendBE(index, 0, 2); // the home page
    appendBE(index, 2, 2);
    std::vector<Bytes> records{index};
    for (std::size_t k = 0; k < pages.size(); ++k) {
        std::vector<std::size_t> sizes;
        std::string data;
        for (std::size_t at = 0; at < pages[k].size();) {
            std::size_t end = pages[k].find('\n', at);
            end = end == std::string::npos ? pages[k].size() : end + 1;
            std::string paragraph = pages[k].substr(at, end - at);
            if (k + 1 < pages.size() && end == pages[k].size())
                paragraph += std::string("\0\x0A", 2) + static_cast<char>((k + 3) >> 8) +
                             static_cast<char>((k + 3) & 0xFF) + "next" + std::string("\0\x08", 2);
            sizes.push_back(paragraph.size());
            data += paragraph;
            at = end;
        }
        Bytes r;
        appendBE(r, static_cast<std::int64_t>(k + 2), 2);
        appendBE(r, static_cast<std::int64_t>(sizes.size()), 2);
        appendBE(r, static_cast<std::int64_t>(data.size()), 2);
        appendBE(r, 1, 1);
        appendBE(r, 0, 1);
        for (const std::size_t s : sizes) {
            appendBE(r, static_cast<std::int64_t>(s), 2);
            appendBE(r, 0, 2);
        }
        r += EncodeDocRecord(data);
        records.push_back(r);
    }
    return database("DataPlkr", records);
}

// The novel as HTML: a heading at each chapter, a paragraph at each blank line.
const Bytes& novelHtml() {
    static const Bytes html = [] {
        const Bytes& text = novelText();
        std::string h = "<html><head><title>War and Peace</title></head><body>\n<p>";
        for (std::size_t at = 0; at < text.size();) {
            std::size_t end = text.find('\n', at);
            if (end == std::string::npos)
                end = text.size();
            const std::string_view line(text.data() + at, end - at);
            if (line.starts_with("CHAPTER "))
                h += "</p><mbp:pagebreak/><h2>" + std::string(line) + "</h2><p>";
            else if (line.empty())
                h += "</p>\n<p>";
            else
                h += std::string(line) + "\n";
            at = end + 1;
        }
        return h + "</p></body></html>";
    }();
    return html;
}

template <typename Read> void readBook(benchmark::State& state, const Bytes& book, Read read) {
    const PalmDatabaseView db(book);
    Counts counts;
    for (auto _ : state) {
        counts = Counts();
        read(db, counts);
        benchmark::DoNotOptimize(counts.blocks);
    }
    state.counters["chapters"] = static_cast<double>(counts.chapters);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * novelText().size()));
}

void BM_ReadEreader(benchmark::State& state) {
    readBook(state, ereaderBook(), readEreaderBook);
}
BENCHMARK(BM_ReadEreader)->Unit(benchmark::kMillisecond);

void BM_ReadPlucker(benchmark::State& state) {
    readBook(state, pluckerBook(), readPluckerBook);
}
BENCHMARK(BM_ReadPlucker)->Unit(benchmark::kMillisecond);

void BM_ReadHtml(benchmark::State& state) {
    HtmlBookSource source;
    source.chaptersAtPageBreaks = true;
    std::size_t chapters = 0;
    for (auto _ : state)
        readHtmlChapters(novelHtml(), source, [&](RichChapter c) { chapters += !c.blocks.empty(); });
    benchmark::DoNotOptimize(chapters);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * novelHtml().size()));
}
BENCHMARK(BM_ReadHtml)->Unit(benchmark::kMillisecond);

// calibre makes the MobiPocket book once into the system's temporary folder.
void BM_ReadMobi(benchmark::State& state) {
    const std::string dir = tempDirectory() + "folidex-bench-readers/";
    const std::string html = dir + "novel.html", mobi = dir + "novel.mobi";
    if (!std::filesystem::exists(mobi)) {
        createDirectories(dir);
        writeFileAtomic(html, novelHtml());
        const std::string command = "ebook-convert " + html + " " + mobi + " --mobi-file-type old >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("calibre's ebook-convert could not make the MobiPocket book");
            return;
        }
    }
    readBook(state, readFile(mobi), readMobiBook);
}
BENCHMARK(BM_ReadMobi)->Unit(benchmark::kMillisecond);

} // namespace
