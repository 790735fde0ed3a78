// The handheld kinds of book of War and Peace (3.3 MB): each writer's speed on one core and on all
// (threads 0), counting the text's bytes, and in BM_BookSizes the size of each kind of book of the same
// text (the e-book task's default passes: DOC standard and best, zTXT with zlib and with Zopfli,
// Plucker with zlib and DOC records), as counters.
#include "BenchTexts.h"
#include "core/DocLayout.h"
#include "core/ZtxtLayout.h"
#include "ebook/EbookConversion.h"
#include "ebook/PluckerWriter.h"
#include "ebook/SourceKind.h"
#include "platform/SmallestDeflate.h"

#include <benchmark/benchmark.h>

using namespace folidex;

namespace {

// The text as the e-book task makes it of the novel with its default options.
const Bytes& bookText() {
    static const Bytes text = [] {
        ConversionOptions options;
        options.compress = false;
        TitleList titles;
        const Bytes db = makeEbookDatabase(
            loadEbookSource(bench::corpusDir() + "/war_and_peace.txt", options, "CP1252").source, options, titles, 0);
        return DecodeDocBook(db);
    }();
    return text;
}

void BM_DocWriter(benchmark::State& state) {
    DocBookOptions options;
    options.encoder = state.range(0) ? DocCompression::Smallest : DocCompression::Standard;
    options.threads = static_cast<unsigned>(state.range(1));
    const Bytes& text = bookText();
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildDocDatabase(text, "War and Peace", options).size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DocWriter)->ArgsProduct({{0, 1}, {1, 0}})->ArgNames({"best", "threads"})->Unit(benchmark::kMillisecond);

void BM_ZtxtWriter(benchmark::State& state) {
    ZtxtBookOptions options;
    options.deflate = state.range(0) ? deflateSmallest : deflateZtxtBlock;
    options.threads = static_cast<unsigned>(state.range(1));
    const Bytes& text = bookText();
    for (auto _ : state)
        benchmark::DoNotOptimize(buildZtxtDatabase(text, "War and Peace", options).size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ZtxtWriter)->ArgsProduct({{0, 1}, {1, 0}})->ArgNames({"zopfli", "threads"})->Unit(benchmark::kMillisecond);

// From the text to the finished book: the rich book made of the text (a page a chapter, a paragraph a
// line), then its pages.
void BM_PluckerWriter(benchmark::State& state) {
    PluckerBookOptions options;
    options.zlib = state.range(0) != 0;
    options.threads = static_cast<unsigned>(state.range(1));
    const Bytes& text = bookText();
    Book plain;
    plain.text = text;
    for (auto _ : state) {
        MemoryDatabaseSink sink;
        writePluckerDatabase(plainRichBook(plain, "War and Peace", "CP1252"), "War and Peace", options, sink);
        benchmark::DoNotOptimize(sink.db.size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PluckerWriter)
    ->ArgsProduct({{1, 0}, {1, 0}})
    ->ArgNames({"zlib", "threads"})
    ->Unit(benchmark::kMillisecond);

void BM_BookSizes(benchmark::State& state) {
    const Bytes& text = bookText();
    Book plain;
    plain.text = text;
    for (auto _ : state) {
        DocBookOptions doc;
        state.counters["doc_standard"] = static_cast<double>(BuildDocDatabase(text, "W", doc).size());
        doc.encoder = DocCompression::Smallest;
        const auto best = static_cast<double>(BuildDocDatabase(text, "W", doc).size());
        state.counters["doc_best"] = best;
        const auto ztxt = static_cast<double>(buildZtxtDatabase(text, "W", {}).size());
        state.counters["ztxt"] = ztxt;
        state.counters["ztxt_of_best"] = ztxt / best;
        ZtxtBookOptions smallest;
        smallest.deflate = deflateSmallest;
        const auto zopfli = static_cast<double>(buildZtxtDatabase(text, "W", smallest).size());
        state.counters["ztxt_zopfli"] = zopfli;
        state.counters["ztxt_zopfli_of_best"] = zopfli / best;
        for (const bool zlib : {true, false}) {
            PluckerBookOptions options;
            options.zlib = zlib;
            MemoryDatabaseSink sink;
            writePluckerDatabase(plainRichBook(plain, "W", "CP1252"), "W", options, sink);
            state.counters[zlib ? "plucker_zlib" : "plucker_doc"] = static_cast<double>(sink.db.size());
        }
    }
    state.counters["text"] = static_cast<double>(text.size());
}
BENCHMARK(BM_BookSizes)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
