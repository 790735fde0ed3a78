#pragma once
// E-book to text: DOC e-books (type "TEXt", creator "REAd") back into text files, compressed or
// plain, with Chinese code conversion and line-end completion when asked.
#include "core/Book.h"
#include "core/Bytes.h"
#include "core/Choice.h"
#include "core/DocCodec.h"
#include "core/Task.h"
#include "ebook/ChineseConvert.h"

#include <string>
#include <string_view>
#include <vector>

namespace folidex {

// The encoding of the text files written.
enum class TextEncoding {
    Device, // the bytes as the e-book stores them, in the device code page
    Utf8,
    Named, // the encoding named beside the choice
};

template <> struct Choice<TextEncoding> {
    static constexpr std::array<ChoiceWord<TextEncoding>, 3> words{{
        {TextEncoding::Device, "device"},
        {TextEncoding::Utf8, "utf-8"},
        {TextEncoding::Named, "named"}, // on the command line the name itself stands for it
    }};
};
static_assert(choiceWordsInOrder<TextEncoding>());

struct ExtractOptions {
    // Where the text files go: the text up to and including its last separator (a file name after
    // it is not used); no separator at all means the current directory.
    std::string saveTo;
    bool titleAsFileName = false; // name each text file after the e-book's title, not its file
    bool completeLineEnds = false;
    bool convertChinese = false;
    ChineseConversion chineseDirection = ChineseConversion::Big5ToGb; // kept while convertChinese is off
    // Utf8 and Named convert the text last, from the device code page (from GB2312 or BIG5 after a
    // Chinese conversion into it); a character the target lacks becomes its closest form or "?".
    TextEncoding encoding = TextEncoding::Device;
    std::string encodingName; // Named
    // Beside each text file NAME.txt, its book's bookmarks as NAME.bookmarks.txt: a line each, the
    // offset of its place in the text file written (in bytes), a tab, and its name in the text file's
    // encoding.
    bool bookmarks = false;

    ChineseConversion chinese() const { return convertChinese ? chineseDirection : ChineseConversion::None; }
    bool operator==(const ExtractOptions&) const = default;
};

struct ExtractRequest {
    std::vector<std::string> sources;
    ExtractOptions options;
    TaskSetup setup;
};

// Converts every e-book of the list, in order (titles and text are bytes of request.setup.codePage):
// a file that is not there, or is a directory, fails;
// one that is no DOC e-book is skipped with the "not a Palm DOC file" prompt; an output that would
// replace one of the list's files fails; any other existing file is replaced only when the host
// confirms it (never a read-only one). Progress moves by 1000 div (entries) after each entry; the
// closing question counts every entry.
TaskReport extractText(const ExtractRequest& request, TaskHost& host);

// The folder of saveTo: up to and including its last separator; "" (the current directory) when it
// has none.
std::string extractFolder(std::string_view saveTo);

// Every LF gets a CR before it and every CR that has a following byte an LF after it; a CR that is
// the very last byte stays alone.
Bytes completeLineEnds(std::string_view text);

// The title of an e-book for its output name: the first 31 bytes of the name field up to a zero
// byte, bytes 0x20 and below trimmed from both ends.
std::string docTitle(std::string_view file);

// The text of an e-book. Compression word 2 at record 0: decoded (every record after record 0);
// any other word: every byte from record 1's offset to the end of the file, unchanged. A file that
// lists fewer than two records, or cannot hold the offsets it needs, gives what is there (an empty
// text for a plain one). Never reads outside the file.
Bytes docText(std::string_view file, DecodeYield* hook = nullptr);

// The output name of one e-book (without folder): the title, decoded from the code page to UTF-8 and
// made safe as a file name, or the source's file name, then ".txt".
std::string extractedFileName(const std::string& source, std::string_view file, bool useTitle,
                              std::string_view codePage);

// The bookmarks file beside a text file: NAME.txt gives NAME.bookmarks.txt.
std::string bookmarksFileName(const std::string& textFile);

// The book's text as extract writes it (Chinese conversion, line ends completed, the encoding asked
// for) with its bookmarks carried to their places in that text and their names in its encoding.
Book extractedBook(std::string_view file, const ExtractOptions& options, std::string_view codePage,
                   DecodeYield* hook = nullptr);

// The code page text of the device code page is in after the Chinese conversion (none: codePage).
std::string codePageAfter(ChineseConversion conversion, std::string_view codePage);

} // namespace folidex
