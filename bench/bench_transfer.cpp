// The file tasks end to end inside one process, files included: retrieval of the novel as a
// compressed e-book, storage of a 100 MB file, and taking it out again. Bytes per second count the
// text or the stored file.
#include "core/DocLayout.h"
#include "core/Task.h"
#include "platform/Files.h"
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
