#pragma once
// Word-processor documents (.doc, .docx, .odt, .rtf, .wpd) read through the word processor of
// platform/WordProcessor.h: as UTF-8 text, CR LF line ends, or, when a book asks for their headings,
// as an HTML page that the e-book's HTML pass reads as it reads an .html source.
#include "core/Bytes.h"
#include "ebook/EbookOptions.h"
#include "ebook/SourceText.h"
#include "platform/WordProcessor.h"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace folidex {

// True for a path whose extension, in any letter case, is ".doc", ".docx", ".odt", ".rtf" or ".wpd".
bool isWordDocument(const std::string& path);

// The form a book made with these options takes its documents in: Html when it asks for contents or
// headings as bookmarks and its character pass reads HTML tags (which finds the headings), else Text,
// whose bytes books of documents have always had.
WordForm documentFormFor(const ConversionOptions& options);

// The document in that form. Throws Error naming the file when it cannot be converted, or when what
// the word processor made of it is larger than a source may be (checkDocumentTextSize; filtered: the
// book runs the character pass), which is refused before it is read. Takes it from the
// WordImportBatch in force when that holds the path in that form; otherwise starts the word
// processor for this one document (which costs seconds).
Bytes importWordDocument(const std::string& path, WordForm form = WordForm::Text, bool filtered = true);

// The document in the device code page codePage: its text, or its HTML page by the page's own
// declaration of its encoding (whatever the user's source-encoding rule, which is for files' bytes).
DeviceText importWordDocumentToDevice(const std::string& path, WordForm form, std::string_view codePage,
                                      bool filtered = true);

// Lets a batch start the word processor once for many documents instead of once for each.
// Construct it with the batch's source paths before the batch runs and keep it alive until the
// batch ends; importWordDocument on the same thread then converts the word documents among them
// in the form options.form names (Text by default; a request in the other form is converted alone)
// in groups of up to documentsPerRun with one start each: the first request for a document that
// is not ready converts it together with others that are not, those after it in the list first
// (a batch that imports in list order thus gets groups in list order). Sources that are
// no word documents are ignored, so the whole source list may be passed as it is. Batches nest;
// the newest one is asked first.
//
//     WordImportBatch words(sourcePaths); // one line at the top of the batch
//     ... PDB for each entry, which calls importWordDocument as before ...
constexpr std::size_t kWordDocumentsPerRun = 16;

class WordImportBatch {
public:
    explicit WordImportBatch(const std::vector<std::string>& sources,
                             std::size_t documentsPerRun = kWordDocumentsPerRun, WordProcessorOptions options = {});
    ~WordImportBatch();
    WordImportBatch(const WordImportBatch&) = delete;
    WordImportBatch& operator=(const WordImportBatch&) = delete;

    // How many times the word processor was started for this batch so far.
    int converterRuns() const { return m_runs; }

private:
    friend WordText wordResult(const std::string& path, WordForm form);
    bool holds(const std::string& path, WordForm form) const;
    WordText take(const std::string& path);

    std::vector<std::string> m_pending; // in list order, not yet converted
    std::map<std::string, WordText> m_ready;
    std::size_t m_perRun;
    WordProcessorOptions m_options;
    int m_runs = 0;
    WordImportBatch* m_outer;
};

} // namespace folidex
