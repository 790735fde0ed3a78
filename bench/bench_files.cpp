// The file layer under the tasks: a 20 MB output written whole and in the pieces a task produces, the
// same read back whole and in chunks, a copy of it after a header, and a header read from a 2 GB
// database. Bytes per second count the file's bytes.
#include "platform/Files.h"
#include "platform/InputFile.h"
#include "platform/OutputFile.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

using namespace folidex;

namespace {

constexpr std::size_t kSize = 20 * 1000 * 1000;

struct Scratch {
    std::string dir;
    Scratch() {
        dir = tempDirectory() + "folidex-bench-files-" + std::to_string(std::random_device{}()) + "/";
        createDirectories(dir);
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

const std::string& data() {
    static const std::string bytes = [] {
        std::string d(kSize, '\0');
        std::mt19937_64 rng(1);
        for (std::size_t i = 0; i + 8 <= d.size(); i += 8) {
            const std::uint64_t v = rng();
            std::memcpy(d.data() + i, &v, 8);
        }
        return d;
    }();
    return bytes;
}

void BM_WriteWhole20MB(benchmark::State& state) {
    Scratch scratch;
    for (auto _ : state)
        writeFileAtomic(scratch.dir + "out.bin", data());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_WriteWhole20MB)->Unit(benchmark::kMillisecond);

// Record-sized pieces, as a decoder hands them over.
void BM_WriteInPieces20MB(benchmark::State& state) {
    Scratch scratch;
    const std::string_view all = data();
    for (auto _ : state) {
        OutputFile out(scratch.dir + "out.bin");
        for (std::size_t at = 0; at < all.size(); at += 4096)
            out.write(all.substr(at, 4096));
        out.commit();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_WriteInPieces20MB)->Unit(benchmark::kMillisecond);

void BM_ReadWhole20MB(benchmark::State& state) {
    Scratch scratch;
    writeFileAtomic(scratch.dir + "in.bin", data());
    for (auto _ : state)
        benchmark::DoNotOptimize(readFile(scratch.dir + "in.bin"));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_ReadWhole20MB)->Unit(benchmark::kMillisecond);

void BM_ReadInChunks20MB(benchmark::State& state) {
    Scratch scratch;
    writeFileAtomic(scratch.dir + "in.bin", data());
    for (auto _ : state) {
        const InputFile in(scratch.dir + "in.bin");
        ChunkReader chunks(in);
        std::size_t total = 0;
        for (std::string_view c = chunks.next(); !c.empty(); c = chunks.next())
            total += c.size();
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_ReadInChunks20MB)->Unit(benchmark::kMillisecond);

// A header, then the source's bytes copied by the system.
void BM_CopyAfterHeader20MB(benchmark::State& state) {
    Scratch scratch;
    writeFileAtomic(scratch.dir + "in.bin", data());
    for (auto _ : state)
        copyFileAtomic(scratch.dir + "in.bin", scratch.dir + "out.pdb",
                       [](std::uint64_t) { return Bytes(78 + 8 * 489, '\0'); });
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_CopyAfterHeader20MB)->Unit(benchmark::kMillisecond);

// The header of a 2 GB database (sparse), read without reading the file.
void BM_HeaderOf2GB(benchmark::State& state) {
    Scratch scratch;
    const std::string path = scratch.dir + "big.pdb";
    writeFileAtomic(path, std::string(78, 'h'));
    std::filesystem::resize_file(path, 2ull << 30);
    for (auto _ : state) {
        const InputFile in(path);
        benchmark::DoNotOptimize(in.read(0, 78));
    }
}
BENCHMARK(BM_HeaderOf2GB)->Unit(benchmark::kMicrosecond);

} // namespace
