// E-book making speed on War and Peace (3.3 MB) with the default options: the character pass alone,
// the pass with HTML handling, and one e-book whole (read, filter, title, compress, lay out, write).
// Bytes per second count source bytes.
#include "ebook/CharacterPass.h"
#include "ebook/EbookConversion.h"
#include "ebook/EntityTable.h"
#include "ebook/SourceKind.h"
#include "platform/Files.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <string>

using namespace folidex;

namespace {

std::string corpusFile() {
    const char* dir = std::getenv("FOLIDEX_CORPUS_DIR");
    return std::string(dir ? dir : FOLIDEX_CORPUS_DIR) + "/war_and_peace.txt";
}

const std::string& novel() {
    static const std::string text = readFile(corpusFile());
    return text;
}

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
