// DOC codec speed in MB of text per second on English prose, Chinese GB2312 text, an HTML page and
// random bytes (bench/BenchTexts.h): the decoder alone (each record's code into a buffer sized
// once, as a reader that keeps its buffers calls it), the standard and the smallest encoder on
// records of 4096 bytes; then a whole book of the prose decoded (whole, and streamed on one thread
// and on every processor) and laid out with its records compressed on one thread and on every
// processor. bench/codec_peers.py prints the codec's figures beside the peers'.
#include "BenchTexts.h"
#include "core/DocCodec.h"
#include "core/DocLayout.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <string>
#include <vector>

using namespace folidex;
using bench::chinese;
using bench::englishProse;
using bench::html;
using bench::randomBytes;

namespace {

using Text = const std::string& (*)();
using Encoder = void (*)(std::string_view, Bytes&);

bool haveText(benchmark::State& state, const std::string& text) {
    if (text.empty())
        state.SkipWithError("text not found; set FOLIDEX_CORPUS_DIR");
    return !text.empty();
}

void standard(std::string_view record, Bytes& out) {
    EncodeDocRecord(record, out);
}

void smallest(std::string_view record, Bytes& out) {
    EncodeDocRecordSmallest(record, out);
}

void encode(benchmark::State& state, Text corpus, Encoder encoder) {
    const std::string& text = corpus();
    if (!haveText(state, text))
        return;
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
}

void decode(benchmark::State& state, Text corpus) {
    const std::string& text = corpus();
    if (!haveText(state, text))
        return;
    std::vector<Bytes> codes;
    std::size_t longest = 0;
    for (std::size_t at = 0; at < text.size(); at += kDocRecordSize) {
        codes.push_back(EncodeDocRecord(std::string_view(text).substr(at, kDocRecordSize)));
        longest = std::max(longest, codes.back().size());
    }
    std::vector<char> buffer(DocDecodedBound(longest) + kDocDecodeSlack);
    for (auto _ : state) {
        std::size_t made = 0;
        for (const Bytes& code : codes)
            made += DecodeDocRecord(code, code.size(), buffer.data(), 0, buffer.size()).written;
        benchmark::DoNotOptimize(buffer.data());
        if (made != text.size())
            state.SkipWithError("decoded text differs");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

struct CountingHook : DecodeYield {
    std::size_t total = 0;
    void yield(std::size_t n) override { total += n; }
};

// A whole book decoded into one text, with or without the hook.
void bookWhole(benchmark::State& state, bool withHook) {
    const std::string& text = englishProse();
    if (!haveText(state, text))
        return;
    const Bytes book = BuildDocDatabase(text, "bench", {true, false, 0});
    CountingHook hook;
    for (auto _ : state) {
        Bytes back = DecodeDocBook(book, withHook ? &hook : nullptr);
        benchmark::DoNotOptimize(back.data());
        if (back.size() != text.size())
            state.SkipWithError("decoded text differs");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// The streaming form on one thread or on every processor (threads:0): the book read through views
// of the whole buffer, the text handed over in pieces that are only counted, as a file would take
// them; wall-clock time, as the threads share the work.
void bookStreamed(benchmark::State& state) {
    const std::string& text = englishProse();
    if (!haveText(state, text))
        return;
    const Bytes book = BuildDocDatabase(text, "bench", {true, false, 0});
    struct Views : DocFileBytes {
        std::string_view file;
        std::uint64_t size() const override { return file.size(); }
        std::string_view at(std::uint64_t offset, std::size_t) override {
            return offset < file.size() ? file.substr(static_cast<std::size_t>(offset)) : std::string_view();
        }
        void copy(std::uint64_t offset, std::size_t n, char* to) const override {
            if (offset < file.size())
                file.copy(to, n, static_cast<std::size_t>(offset));
        }
    } views;
    views.file = book;
    struct Count : DocTextSink {
        std::size_t total = 0;
        void write(std::string_view piece) override { total += piece.size(); }
    };
    for (auto _ : state) {
        Count count;
        DecodeDocBook(views, count, nullptr, kDocTextPiece, static_cast<unsigned>(state.range(0)));
        if (count.total != text.size())
            state.SkipWithError("decoded text differs");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// A whole book laid out, its records compressed on one thread or on every processor (threads:0).
void bookLayout(benchmark::State& state) {
    const std::string& text = englishProse();
    if (!haveText(state, text))
        return;
    DocBookOptions options{true, false, 0};
    options.threads = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        Bytes db = BuildDocDatabase(text, "bench", options);
        benchmark::DoNotOptimize(db.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

} // namespace

BENCHMARK_CAPTURE(decode, english, englishProse)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode, chinese, chinese)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode, html, html)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode, random, randomBytes)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode, standard_english, englishProse, standard)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode, standard_chinese, chinese, standard)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode, standard_html, html, standard)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode, standard_random, randomBytes, standard)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode, best_english, englishProse, smallest)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode, best_chinese, chinese, smallest)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode, best_html, html, smallest)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode, best_random, randomBytes, smallest)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bookWhole, english, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bookWhole, english_with_hook, true)->Unit(benchmark::kMillisecond);
BENCHMARK(bookStreamed)->ArgName("threads")->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(bookLayout)->ArgName("threads")->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);
