// The file tasks end to end inside one process, files included: retrieval of the novel as a
// compressed e-book, its export of a 20 MB book as EPUB and HTML (whole, and each stage alone),
// storage of a 100 MB file, and taking it out again. Bytes per second count the text or the stored
// file.
#include "core/DocLayout.h"
#include "platform/Files.h"
#include "task/Task.h"
#include "transfer/BookExport.h"
#include "transfer/EpubWriter.h"
#include "transfer/ExtractText.h"
#include "transfer/StoreFiles.h"
#include "transfer/UnstoreFiles.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

using namespace folidex;

namespace {

std::string corpusDir() {
    const char* env = std::getenv("FOLIDEX_CORPUS_DIR");
    return env ? env : FOLIDEX_CORPUS_DIR;
}

struct Scratch {
    std::string dir;
    Scratch() {
        dir = tempDirectory() + "folidex-bench-transfer-" + std::to_string(std::random_device{}()) + "/";
        createDirectories(dir);
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

void BM_RetrieveCompressedNovel(benchmark::State& state) {
    Scratch scratch;
    const Bytes text = readFile(corpusDir() + "/war_and_peace.txt");
    const std::string book = scratch.dir + "novel.pdb";
    writeFileAtomic(book, BuildDocDatabase(text, "War and Peace", {true, true, 0}));
    SilentTaskHost host;
    ExtractRequest request;
    request.sources = {book};
    request.options.saveTo = scratch.dir;
    for (auto _ : state)
        benchmark::DoNotOptimize(extractText(request, host));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_RetrieveCompressedNovel)->Unit(benchmark::kMillisecond);

// A 20 MB book: the novel again and again, compressed, with a bookmark at each of its chapters.
struct LargeBook {
    Scratch scratch;
    std::string path = scratch.dir + "large.pdb";
    std::size_t textSize = 0;
    LargeBook() {
        const Bytes novel = readFile(corpusDir() + "/war_and_peace.txt");
        Bytes text;
        while (text.size() + novel.size() <= 20u << 20)
            text += novel;
        textSize = text.size();
        DocBookOptions options{true, true, 0};
        for (std::size_t at = text.find("\nCHAPTER "); at != std::string::npos; at = text.find("\nCHAPTER ", at + 1))
            options.bookmarks.push_back({"Chapter", at + 1});
        writeFileAtomic(path, BuildDocDatabase(text, "War and Peace", options));
    }
};

void BM_ExportLargeBook(benchmark::State& state) {
    const LargeBook book;
    SilentTaskHost host;
    ExtractRequest request;
    request.sources = {book.path};
    request.options.saveTo = book.scratch.dir;
    request.options.format = state.range(0) ? ExportFormat::Epub : ExportFormat::Html;
    for (auto _ : state)
        benchmark::DoNotOptimize(extractText(request, host));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * book.textSize));
}
BENCHMARK(BM_ExportLargeBook)->Arg(1)->Arg(0)->ArgName("epub")->Unit(benchmark::kMillisecond);

// The stages of an EPUB export: 0 the book read and decoded to UTF-8, 1 its shape (paragraphs and
// chapters), 2 the archive written in memory.
void BM_ExportStages(benchmark::State& state) {
    const LargeBook large;
    const Bytes file = readFile(large.path);
    ExtractOptions utf8;
    utf8.encoding = TextEncoding::Utf8;
    const Book book = extractedBook(file, utf8, "CP1252");
    const PlainBookHeader header{"War and Peace", 0, "CP1252"};
    RichBook shaped;
    shapePlainBook(book, header, false, shaped);
    for (auto _ : state) {
        switch (state.range(0)) {
        case 0:
            benchmark::DoNotOptimize(extractedBook(file, utf8, "CP1252"));
            break;
        case 1: {
            RichBook again;
            shapePlainBook(book, header, false, again);
            benchmark::DoNotOptimize(again);
            break;
        }
        default:
            benchmark::DoNotOptimize(writeEpub(shaped));
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * large.textSize));
}
BENCHMARK(BM_ExportStages)->DenseRange(0, 2)->ArgName("stage")->Unit(benchmark::kMillisecond);

constexpr std::size_t kLarge = 100 * 1000 * 1000;

std::string largeFile(const Scratch& scratch) {
    std::string data(kLarge, '\0');
    std::mt19937_64 rng(1);
    for (std::size_t i = 0; i + 8 <= data.size(); i += 8) {
        const std::uint64_t v = rng();
        std::memcpy(data.data() + i, &v, 8);
    }
    const std::string path = scratch.dir + "large.bin";
    writeFileAtomic(path, data);
    return path;
}

// One file into one database at a fixed path (the task would number a new one every time).
void storeOne(const std::string& source, std::string_view storedName, const std::string& target) {
    writeFileAtomic(target, buildStorageDatabase(readFile(source), storedName, 0));
}

void BM_Store100MB(benchmark::State& state) {
    Scratch scratch;
    const std::string source = largeFile(scratch);
    for (auto _ : state)
        storeOne(source, "large.bin", scratch.dir + "large_bin.PDB");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kLarge));
}
BENCHMARK(BM_Store100MB)->Unit(benchmark::kMillisecond);

void BM_Unstore100MB(benchmark::State& state) {
    Scratch scratch;
    const std::string source = largeFile(scratch);
    const std::string db = scratch.dir + "large_bin.pdb";
    storeOne(source, "out.bin", db);
    SilentTaskHost host;
    UnstoreRequest request;
    request.sources = {db};
    request.options.folder = scratch.dir;
    for (auto _ : state)
        benchmark::DoNotOptimize(unstoreFiles(request, host));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kLarge));
}
BENCHMARK(BM_Unstore100MB)->Unit(benchmark::kMillisecond);

} // namespace
