#pragma once
// The word processor that turns .doc and .rtf documents into plain text, or into an HTML page that
// keeps their headings, for the e-book engine.
//
// Windows: Word, driven through its automation interface ("Word.Application"), one hidden
// instance per call. Elsewhere: LibreOffice Writer headless, one run of "soffice" per call (or of
// the program named in FOLIDEX_SOFFICE), with a profile folder of its own so that it never hands
// the work to, or waits for, an office the user has open. Its temporary files live in a private
// folder that is removed before the call returns, whatever happened.
//
// Each start of the word processor costs seconds, so convert many documents in one call.
#include "core/Bytes.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace folidex {

// What a document becomes.
enum class WordForm {
    Text, // its text in UTF-8, lines ending in CR LF
    // An HTML page, its headings as h1, h2, ... elements, in the encoding the page declares in its
    // head (UTF-8 from LibreOffice; Word's filtered HTML). Pictures are left out.
    Html,
};

struct WordProcessorOptions {
    // The converter program; empty means FOLIDEX_SOFFICE when set, otherwise "soffice" on PATH.
    // Not used on Windows.
    std::string program;
    // Time allowed for one run: the start plus so much per document. Past it the converter is
    // stopped. Not used on Windows, where the automation calls cannot be given a limit.
    std::chrono::milliseconds startTime = std::chrono::seconds(180);
    std::chrono::milliseconds timePerDocument = std::chrono::seconds(60);
    WordForm form = WordForm::Text;
    // The largest output a caller takes (WordText::size): one larger is never read.
    std::uint64_t outputMax = UINT64_MAX;
};

// One document's result.
struct WordText {
    bool converted = false;
    // How many bytes the converter wrote, known before any is read: a caller bounds the document by
    // it before it asks for the text.
    std::uint64_t size = 0;
    // The document in the form asked for (WordForm), handed to sink in pieces as it is read, each
    // ending on a UTF-8 character's boundary, so that a caller converts it without holding it twice.
    // Elsewhere than on Windows the converter's output is mapped, not read, until this is called, and
    // let go of as it is read, so results that wait in a batch cost no memory. An output larger than
    // WordProcessorOptions::outputMax gives nothing.
    std::function<void(const std::function<void(std::string_view piece)>& sink)> pieces;
    // The same whole.
    Bytes text() const;
    // When not converted: why, in a text that names the document.
    std::string error;
};

// Converts the documents with one start of the word processor; one result per path, in order.
// A document that cannot be read fails alone; a converter that is missing, crashes or runs out
// of time fails every document it had not finished. Never throws for a document's failure.
std::vector<WordText> convertWordDocuments(const std::vector<std::string>& paths,
                                           const WordProcessorOptions& options = {});

} // namespace folidex
