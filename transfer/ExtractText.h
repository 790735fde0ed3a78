#pragma once
// E-book to text: the books the retrieval reads (DOC e-books, type "TEXt", creator "REAd", compressed
// or plain; TealDoc books, read as DOC; zTXT books; eReader, Plucker and MobiPocket books, each by
// the reader of its kind in books/BookReaders.h) back into text files, with Chinese code conversion and
// line-end completion when asked, or into EPUB books or HTML pages for today's readers. Whole folder
// trees of them too, their layout kept.
#include "books/BookReaders.h"
#include "books/DatabaseKind.h"
#include "core/Book.h"
#include "core/Bytes.h"
#include "core/ChineseConvert.h"
#include "core/Choice.h"
#include "core/DocLayout.h"
#include "task/Task.h"
#include "transfer/BookExport.h"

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
    // Text (the default): text files, NAME.pdb.txt (a rich book's text a paragraph a line, its
    // contents as its bookmarks). Epub and Html: NAME.epub or NAME.html (the source's name with its
    // .pdb, .prc or .mobi replaced), written from the book as its reader hands it on, a plain book
    // shaped by shapePlainBook; encoding, completeLineEnds and bookmarks are for text files only.
    ExportFormat format = ExportFormat::Text;
    // TealDoc's tags taken out of the text (stripTealDocTags) of any DOC book's text file; in EPUB and
    // HTML drawn in any DOC book, as they are in a TealDoc book.
    bool stripTags = false;

    ChineseConversion chinese() const { return convertChinese ? chineseDirection : ChineseConversion::None; }
    bool operator==(const ExtractOptions&) const = default;
};

struct ExtractRequest {
    std::vector<std::string> sources;
    ExtractOptions options;
    TaskSetup setup;
    // A folder among the sources (its path, or a directory entry "/books/*.*") is walked: each database
    // below it (databasesBelow) is an entry, its output written below the output folder in the folder it
    // lies in below the walked one (made where missing), and a database the retrieval does not read
    // is passed over (SkipReason::NotTaken, its kind named) rather than refused. Without it a folder
    // fails like any file that is not there.
    bool walkFolders = false;
};

// Converts every book of the list, in order (titles and text are bytes of request.setup.codePage):
// a file that is not there, or is a folder not walked, fails; a database the retrieval does not read
// is skipped with the "not a Palm DOC file" prompt and a message naming its kind (the table of
// books/DatabaseKind.h); an output that would replace one of the list's files fails; an existing file
// is replaced when it is an EPUB or page this task made (for those formats) or the host confirms it
// (never a read-only one). Outputs of one run never replace each other: a name an earlier entry took
// gets a number ("NAME-2.epub"; text files keep the rule that the later replaces the earlier).
// Progress moves by 1000 div (entries) after each entry; the closing question counts every entry.
TaskReport extractText(const ExtractRequest& request, TaskHost& host);

// The closing line of a collection's retrieval: "200 books written (150 DOC books, 50 eReader books),
// 20 skipped (5 iSilo books, 4 memo databases, ...), 1 failed".
std::string extractSummary(const TaskReport& report);

// The folder of saveTo: up to and including its last separator; "" (the current directory) when it
// has none.
std::string extractFolder(std::string_view saveTo);

// Every LF gets a CR before it and every CR that has a following byte an LF after it; a CR that is
// the very last byte stays alone.
Bytes completeLineEnds(std::string_view text);

// The title of an e-book for its output name: the first 31 bytes of the name field up to a zero
// byte, bytes 0x20 and below trimmed from both ends.
std::string docTitle(std::string_view file);

// The output name of one e-book (without folder): the title, decoded from the code page to UTF-8 and
// made safe as a file name, or the source's file name, then ".txt".
std::string extractedFileName(const std::string& source, std::string_view file, bool useTitle,
                              std::string_view codePage);

// The output name of one book exported as EPUB or HTML (without folder): the title as
// extractedFileName takes it, or the source's file name with a .pdb, .prc or .mobi extension (any
// letter case) replaced; then ".epub" or ".html".
std::string exportFileName(const std::string& source, std::string_view file, bool useTitle, std::string_view codePage,
                           ExportFormat format);

// The bookmarks file beside a text file: NAME.txt gives NAME.bookmarks.txt; and the annotations file,
// NAME.notes.txt.
std::string bookmarksFileName(const std::string& textFile);
std::string notesFileName(const std::string& textFile);

// The book's text as extract writes it (TealDoc tags out when asked, Chinese conversion, line ends
// completed, the encoding asked for) with its bookmarks and annotations carried to their places in
// that text, their names and texts in its encoding. file is a database of a format the retrieval
// reads (a DOC book's when it is none).
// withoutForm, when given, receives the number of the text's characters the encoding has no form for.
// With recogniseUtf8, a text that is valid UTF-8 holding characters outside ASCII is converted from
// UTF-8, not from the code page.
Book extractedBook(std::string_view file, const ExtractOptions& options, std::string_view codePage,
                   DecodeYield* hook = nullptr, std::size_t* withoutForm = nullptr, bool recogniseUtf8 = false);

} // namespace folidex
