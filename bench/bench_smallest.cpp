// The smallest records against the standard ones on English technical text (the coreutils manual,
// which Debian ships as info): MB of text per second on one core and the size of the records
// (counter "ratio": code bytes per text byte, "bytes": the code of the whole text); and a whole book
// of English prose laid out with its smallest records compressed on one thread and on every
// processor. The other texts are in bench_codec.
#include "BenchTexts.h"
#include "core/DocCodec.h"
#include "core/DocLayout.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace folidex;

namespace {

// What a command prints, or nothing when it fails.
std::string commandOutput(const char* command) {
    std::string out;
    if (FILE* pipe = ::popen(command, "r")) {
        char buffer[65536];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, n);
        if (::pclose(pipe) != 0)
            out.clear();
    }
    return out;
}

const std::string& technical() {
    static const std::string text = commandOutput("zcat /usr/share/info/coreutils.info.gz 2>/dev/null");
    return text;
}

using Encoder = void (*)(std::string_view, Bytes&);

void encode(benchmark::State& state, const std::string& (*corpus)(), Encoder encoder) {
    const std::string& text = corpus();
    if (text.empty()) {
        state.SkipWithError("text not found (FOLIDEX_CORPUS_DIR; coreutils' info manual)");
        return;
    }
    Bytes out;
    out.reserve(2 * text.size());
    for (auto _ : state) {
        out.clear();
        for (std::size_t at = 0; at < text.size(); at += kDocRecordSize)
            encoder(std::string_view(text).substr(at, kDocRecordSize), out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["ratio"] = static_cast<double>(out.size()) / static_cast<double>(text.size());
    state.counters["bytes"] = static_cast<double>(out.size());
}

void standard(std::string_view record, Bytes& out) {
    EncodeDocRecord(record, out);
}

void smallest(std::string_view record, Bytes& out) {
    EncodeDocRecordSmallest(record, out);
}

// The whole book of the novel with its smallest records, on one thread or on every processor
// (threads:0); wall-clock time, as the threads share the work.
void book(benchmark::State& state) {
    const std::string& text = bench::englishProse();
    if (text.empty()) {
        state.SkipWithError("corpus not found; set FOLIDEX_CORPUS_DIR");
        return;
    }
    DocBookOptions options{true, false, 0};
    options.encoder = DocCompression::Smallest;
    options.threads = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        Bytes db = BuildDocDatabase(text, "bench", options);
        benchmark::DoNotOptimize(db.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

} // namespace

BENCHMARK_CAPTURE(encode, technical_standard, technical, standard)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode, technical_best, technical, smallest)->Unit(benchmark::kMillisecond);
BENCHMARK(book)->ArgName("threads")->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);
