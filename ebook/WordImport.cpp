#include "ebook/WordImport.h"

#include "core/Error.h"
#include "ebook/SourceKind.h"
#include "platform/Paths.h"

#include <algorithm>

namespace folidex {
namespace {

thread_local WordImportBatch* t_batch = nullptr;

// The result, once it is known to be a document whose text a book may be made of.
const WordText& checked(const WordText& result, const std::string& path, bool filtered) {
    if (!result.converted)
        throw Error(result.error);
    checkDocumentTextSize(path, result.size, filtered);
    return result;
}

// What the converter writes is bounded like any source: never read past the largest one.
WordProcessorOptions bounded(WordProcessorOptions options) {
    options.outputMax = kSourceMax;
    return options;
}

} // namespace

bool isWordDocument(const std::string& path) {
    return sourceKindOf(path) == SourceKind::WordDocument;
}

WordForm documentFormFor(const ConversionOptions& options) {
    // A Plucker book keeps a document's structure: its HTML page is read as a rich book.
    if (options.format == EbookFormat::Plucker)
        return WordForm::Html;
    const bool structure =
        options.bookmarks == BookmarkSource::Contents || options.bookmarks == BookmarkSource::Headings;
    return structure && options.runsCharacterPass() && options.removeHtmlTags ? WordForm::Html : WordForm::Text;
}

// The word processor's result for the document: the batch's in force, or one start of its own.
WordText wordResult(const std::string& path, WordForm form) {
    for (WordImportBatch* batch = t_batch; batch; batch = batch->m_outer)
        if (batch->holds(path, form))
            return batch->take(path);
    WordProcessorOptions options;
    options.form = form;
    return std::move(convertWordDocuments({path}, bounded(options)).front());
}

Bytes importWordDocument(const std::string& path, WordForm form, bool filtered) {
    return checked(wordResult(path, form), path, filtered).text();
}

DeviceText importWordDocumentToDevice(const std::string& path, WordForm form, std::string_view codePage,
                                      bool filtered) {
    const WordText result = wordResult(path, form);
    checked(result, path, filtered);
    if (form == WordForm::Html)
        return htmlSourceToDevice(result.text(), SourceEncoding::Auto, {}, codePage);
    // Converted piece by piece as it is read: the document's text is never held twice.
    DeviceText text;
    text.text.reserve(result.size + result.size / 32);
    result.pieces([&](std::string_view piece) {
        DeviceText converted = unicodeToDevice(piece, codePage);
        text.text += converted.text;
        text.withoutForm += converted.withoutForm;
    });
    return text;
}

WordImportBatch::WordImportBatch(const std::vector<std::string>& sources, std::size_t documentsPerRun,
                                 WordProcessorOptions options)
    : m_perRun(std::max<std::size_t>(1, documentsPerRun)), m_options(bounded(std::move(options))), m_outer(t_batch) {
    for (const std::string& source : sources)
        if (isWordDocument(source) && std::find(m_pending.begin(), m_pending.end(), source) == m_pending.end())
            m_pending.push_back(source);
    t_batch = this;
}

WordImportBatch::~WordImportBatch() {
    // Batches end in the order they began; an out-of-order end only unlinks this one.
    if (t_batch == this) {
        t_batch = m_outer;
        return;
    }
    for (WordImportBatch* b = t_batch; b; b = b->m_outer)
        if (b->m_outer == this) {
            b->m_outer = m_outer;
            break;
        }
}

bool WordImportBatch::holds(const std::string& path, WordForm form) const {
    if (form != m_options.form)
        return false;
    return m_ready.count(path) || std::find(m_pending.begin(), m_pending.end(), path) != m_pending.end();
}

WordText WordImportBatch::take(const std::string& path) {
    if (!m_ready.count(path)) {
        // This document and those that wait after it in the list (then those before it), in one
        // run of the word processor.
        const auto at = std::find(m_pending.begin(), m_pending.end(), path);
        std::rotate(m_pending.begin(), at, m_pending.end());
        const std::size_t n = std::min(m_perRun, m_pending.size());
        const std::vector<std::string> group(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(n));
        m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(n));
        std::vector<WordText> results = convertWordDocuments(group, m_options);
        ++m_runs;
        for (std::size_t i = 0; i < group.size(); ++i)
            m_ready[group[i]] = std::move(results[i]);
    }
    auto it = m_ready.find(path);
    WordText result = std::move(it->second);
    m_ready.erase(it);
    return result;
}

} // namespace folidex
