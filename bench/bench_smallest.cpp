// The smallest records against the standard ones: MB of text per second on one core and the size of
// the records (counter "ratio": code bytes per text byte, "bytes": the code of the whole text) on an
// English novel (the first 2 MB of the shared corpus's), English technical text (the coreutils
// manual, which Debian ships as info) and Chinese GB2312 text (the fortunes-zh collection, else
// GB2312-like text made from a seed), and random bytes; and a whole book of the novel laid out
// with its smallest records compressed on one thread and on every processor.
#include "core/DocCodec.h"
#include "core/DocLayout.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iconv.h>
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

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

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

const std::string& novel() {
    static const std::string text = readFile(corpusDir() + "/war_and_peace.txt").substr(0, 2'000'000);
    return text;
}

const std::string& technical() {
    static const std::string text = commandOutput("zcat /usr/share/info/coreutils.info.gz 2>/dev/null");
    return text;
}

// UTF-8 text in GB2312, characters it lacks left out.
std::string toGb2312(const std::string& utf8) {
    iconv_t cd = ::iconv_open("GB2312", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    std::string out(utf8.size(), '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* to = out.data();
    std::size_t outLeft = out.size();
    while (inLeft > 0) {
        if (::iconv(cd, &in, &inLeft, &to, &outLeft) == static_cast<std::size_t>(-1)) {
            ++in; // a byte of a character GB2312 lacks, or of a broken one
            --inLeft;
        }
    }
    ::iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

// GB2312-like words from a small vocabulary, frequent ones more often, with punctuation and line
// breaks: the stand-in when no Chinese text is installed.
std::string madeUpChinese() {
    std::mt19937 rng(2);
    std::vector<std::string> words(3000);
    for (auto& w : words) {
        for (int i = 0, chars = 1 + static_cast<int>(rng() % 4); i < chars; ++i) {
            w.push_back(static_cast<char>(0xB0 + rng() % 72));
            w.push_back(static_cast<char>(0xA1 + rng() % 94));
        }
    }
    std::string s;
    while (s.size() < 2'000'000) {
        const std::size_t r = rng() % words.size();
        s += words[r * r / words.size()];
        if (rng() % 12 == 0)
            s += "\xA3\xAC\r\n";
    }
    return s;
}

const std::string& chinese() {
    static const std::string text = [] {
        std::string gb = toGb2312(readFile("/usr/share/games/fortunes/chinese"));
        if (gb.empty()) {
            std::fprintf(stderr, "fortunes-zh is not installed: GB2312-like text made from a seed instead\n");
            gb = madeUpChinese();
        }
        return gb;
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
    const std::string& text = novel();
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

BENCHMARK_CAPTURE(encode, novel_standard, novel, standard)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode, novel_best, novel, smallest)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode, technical_standard, technical, standard)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode, technical_best, technical, smallest)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode, chinese_standard, chinese, standard)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode, chinese_best, chinese, smallest)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode, random_standard, randomBytes, standard)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode, random_best, randomBytes, smallest)->Unit(benchmark::kMillisecond);
BENCHMARK(book)->ArgName("threads")->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);
