#pragma once
// Word-processor documents (.doc, .docx, .odt, .rtf, .wpd) as UTF-8 text, CR LF line ends, read through the word
// processor of platform/WordProcessor.h (the e-book converts it to the device code page, see SourceText.h).
#include "core/Bytes.h"
#include "platform/WordProcessor.h"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace folidex {

// True for a path whose extension, in any letter case, is ".doc", ".docx", ".odt", ".rtf" or ".wpd".
bool isWordDocument(const std::string& path);

// The document's text. Throws Error naming the file when it cannot be converted. Takes the text
// from the WordImportBatch in force when that holds the path; otherwise starts the word processor
// for this one document (which costs seconds).
Bytes importWordDocument(const std::string& path);

// Lets a batch start the word processor once for many documents instead of once for each.
// Construct it with the batch's source paths before the batch runs and keep it alive until the
// batch ends; importWordDocument on the same thread then converts the word documents among them
// in groups of up to documentsPerRun with one start each: the first request for a document that
// is not ready converts it together with others that are not, those after it in the list first
// (a batch that imports in list order thus gets groups in list order). Sources that are
// no word documents are ignored, so the whole source list may be passed as it is. Batches nest;
// the newest one is asked first.
//
//     WordImportBatch words(sourcePaths); // one line at the top of the batch
//     ... PDB for each entry, which calls importWordDocument as before ...
class WordImportBatch {
public:
    explicit WordImportBatch(const std::vector<std::string>& sources, std::size_t documentsPerRun = 16,
                             WordProcessorOptions options = {});
    ~WordImportBatch();
    WordImportBatch(const WordImportBatch&) = delete;
    WordImportBatch& operator=(const WordImportBatch&) = delete;

    // How many times the word processor was started for this batch so far.
    int converterRuns() const { return m_runs; }

private:
    friend Bytes importWordDocument(const std::string& path);
    bool holds(const std::string& path) const;
    Bytes take(const std::string& path);

    std::vector<std::string> m_pending; // in list order, not yet converted
    std::map<std::string, WordText> m_ready;
    std::size_t m_perRun;
    WordProcessorOptions m_options;
    int m_runs = 0;
    WordImportBatch* m_outer;
};

} // namespace folidex
