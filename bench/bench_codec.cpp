// DOC codec speed: MB of text per second, encoding records of 4096 bytes and decoding whole books,
// on an English novel, on GB2312-like double-byte text and on random bytes; and a whole book of the
// novel laid out with its records compressed on one thread and on every processor.
#include "core/DocCodec.h"
#include "core/DocLayout.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace folidex;

namespace {

std::string corpusDir() {
    if (const char* dir = std::getenv("FOLIDEX_CORPUS_DIR"))
        return dir;
    return FOLIDEX_CORPUS_DIR;
}

const std::string& novel() {
    static const std::string text = [] {
        std::ifstream in(corpusDir() + "/war_and_peace.txt", std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }();
    return text;
}

// Words of 1..4 double-byte characters from a small vocabulary, frequent ones more often, with
// ASCII punctuation and line breaks: close to GB2312 prose as far as repeats go.
const std::string& doubleByte() {
    static const std::string text = [] {
        std::mt19937 rng(2);
        std::vector<std::string> words(3000);
        for (auto& w : words) {
            const int chars = 1 + static_cast<int>(rng() % 4);
            for (int i = 0; i < chars; ++i) {
                w.push_back(static_cast<char>(0xB0 + rng() % 72));
                w.push_back(static_cast<char>(0xA1 + rng() % 94));
            }
        }
        std::string s;
        while (s.size() < 2'000'000) {
            const std::size_t r = rng() % words.size();
            s += words[r * r / words.size()];
            const unsigned p = rng() % 12;
            if (p == 0)
                s += "\r\n";
            else if (p == 1)
                s += "\xA3\xAC"; // full-width comma
        }
        return s;
    }();
    return text;
}

const std::string& randomBytes() {
    static const std::string text = [] {
        std::mt19937 rng(3);
        std::string s(1'000'000, '\0');
        for (auto& c : s)
            c = static_cast<char>(rng() & 0xFF);
        return s;
    }();
    return text;
}

void encode(benchmark::State& state, const std::string& (*corpus)()) {
    const std::string& text = corpus();
    if (text.empty()) {
        state.SkipWithError("corpus not found; set FOLIDEX_CORPUS_DIR");
        return;
    }
    Bytes out;
    out.reserve(2 * text.size());
    for (auto _ : state) {
        out.clear();
        for (std::size_t at = 0; at < text.size(); at += kDocRecordSize)
            EncodeDocRecord(std::string_view(text).substr(at, kDocRecordSize), out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["ratio"] = static_cast<double>(out.size()) / static_cast<double>(text.size());
}

// A whole book laid out, its records compressed on one thread or on every processor (threads:0);
// wall-clock time, as the threads share the work.
void book(benchmark::State& state, const std::string& (*corpus)()) {
    const std::string& text = corpus();
    if (text.empty()) {
        state.SkipWithError("corpus not found; set FOLIDEX_CORPUS_DIR");
        return;
    }
    DocBookOptions options{true, false, 0};
    options.threads = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        Bytes db = BuildDocDatabase(text, "bench", options);
        benchmark::DoNotOptimize(db.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// The decoder alone: each record's code decoded into a buffer sized once, as a reader that keeps
// its own buffers calls it.
void decodeRecords(benchmark::State& state, const std::string& (*corpus)()) {
    const std::string& text = corpus();
    if (text.empty()) {
        state.SkipWithError("corpus not found; set FOLIDEX_CORPUS_DIR");
        return;
    }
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

void decode(benchmark::State& state, const std::string& (*corpus)(), bool withHook) {
    const std::string& text = corpus();
    if (text.empty()) {
        state.SkipWithError("corpus not found; set FOLIDEX_CORPUS_DIR");
        return;
    }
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

// The streaming form: the book read through views of the whole buffer, the text handed over in
// pieces that are only counted, as a file would take them.
void decodeStreamed(benchmark::State& state, const std::string& (*corpus)()) {
    const std::string& text = corpus();
    if (text.empty()) {
        state.SkipWithError("corpus not found; set FOLIDEX_CORPUS_DIR");
        return;
    }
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
        DecodeDocBook(views, count);
        if (count.total != text.size())
            state.SkipWithError("decoded text differs");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

} // namespace

BENCHMARK_CAPTURE(encode, novel, novel)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode, double_byte, doubleByte)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode, random, randomBytes)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(book, novel, novel)->ArgName("threads")->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeRecords, novel, novel)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeRecords, double_byte, doubleByte)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeRecords, random, randomBytes)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode, novel, novel, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode, double_byte, doubleByte, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode, random, randomBytes, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode, novel_with_hook, novel, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeStreamed, novel, novel)->Unit(benchmark::kMillisecond);
