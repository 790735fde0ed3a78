// E-book making speed on War and Peace (3.3 MB) with the default options: the character pass alone,
// the pass with HTML handling, the HTML pass over a 20 MB page, the source-encoding rule, and one e-book whole (read,
// filter, title, compress, lay out, write). Bytes per second count source bytes.
#include "BenchTexts.h"
#include "ebook/CharacterPass.h"
#include "ebook/EbookConversion.h"
#include "ebook/EntityTable.h"
#include "ebook/SourceKind.h"
#include "ebook/SourceText.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <string>

using namespace folidex;

namespace {

std::string corpusFile() {
    return bench::corpusDir() + "/war_and_peace.txt";
}

using bench::novel;

void BM_CharacterPass(benchmark::State& state) {
    ConversionOptions options;
    options.isHtml = state.range(0) != 0;
    const std::string& text = novel();
    for (auto _ : state) {
        std::string title;
        Bytes out = filterText(text, options, standardEntityTable(), title);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CharacterPass)->Arg(0)->Arg(1)->ArgName("html")->Unit(benchmark::kMillisecond);

const std::string& htmlPage() {
    static const std::string page = bench::htmlOfNovel(20u << 20);
    return page;
}

// The HTML pass over the page: tags, references, block ends, the head, into windows-1252.
void BM_HtmlPass(benchmark::State& state) {
    ConversionOptions options;
    options.isHtml = true;
    const std::string& page = htmlPage();
    for (auto _ : state) {
        std::string title;
        Bytes out = filterText(page, options, standardEntityTable(), title);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_HtmlPass)->Unit(benchmark::kMillisecond);

// The source-encoding rule on the novel: made plain ASCII (looked at and kept), and as it is (UTF-8
// with accents, dashes and curly quotes: converted to windows-1252).
void BM_SourceToDevice(benchmark::State& state) {
    std::string text = novel();
    if (state.range(0) == 0)
        for (char& c : text)
            c = static_cast<unsigned char>(c) < 0x80 ? c : '?';
    for (auto _ : state) {
        DeviceText out = sourceToDevice(text, SourceEncoding::Auto, {}, "CP1252");
        benchmark::DoNotOptimize(out.text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SourceToDevice)->Arg(0)->Arg(1)->ArgName("utf8")->Unit(benchmark::kMillisecond);

void BM_EbookWhole(benchmark::State& state) {
    const std::string source = corpusFile();
    const std::string target = tempDirectory() + "folidex-bench-ebook.PDB";
    const ConversionOptions options;
    for (auto _ : state) {
        TitleList titles; // a fresh batch each time: no numbered titles
        writeFileAtomic(target,
                        makeEbookDatabase(loadEbookSource(source, options, "CP1252").source, options, titles, 0));
    }
    removeFile(target);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * novel().size()));
}
BENCHMARK(BM_EbookWhole)->Unit(benchmark::kMillisecond);

} // namespace
