// The file tasks end to end inside one process, files included: retrieval of the novel as a
// compressed e-book, storage of a 100 MB file, and taking it out again. Bytes per second count the
// text or the stored file.
#include "core/DocLayout.h"
#include "platform/Files.h"
#include "transfer/FileRetrieve.h"
#include "transfer/Retrieve.h"
#include "transfer/Storage.h"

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
    const RetrieveOptions options;
    for (auto _ : state)
        benchmark::DoNotOptimize(DOC2TXT(book, scratch.dir, options, host));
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

void BM_Store100MB(benchmark::State& state) {
    Scratch scratch;
    const std::string source = largeFile(scratch);
    for (auto _ : state)
        benchmark::DoNotOptimize(ZIPPDB(source, "large.bin", scratch.dir + "large_bin.PDB", 0));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kLarge));
}
BENCHMARK(BM_Store100MB)->Unit(benchmark::kMillisecond);

void BM_Unstore100MB(benchmark::State& state) {
    Scratch scratch;
    const std::string source = largeFile(scratch);
    const std::string db = scratch.dir + "large_bin.pdb";
    ZIPPDB(source, "out.bin", db, 0);
    SilentTaskHost host;
    FileRetrieveOptions options;
    options.ToFileDir = scratch.dir;
    for (auto _ : state)
        benchmark::DoNotOptimize(BtnC2Click({db}, options, host));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kLarge));
}
BENCHMARK(BM_Unstore100MB)->Unit(benchmark::kMillisecond);

} // namespace
