#pragma once
// PDB: one source (a text or HTML file, a word-processor document, a merged directory, or the text
// of the Quick Convert editor) into one DOC e-book, put where the user asked.
//
// The source is read whole, filtered into a text buffer, given a title, optionally converted between
// BIG5 and GB2312, laid out and compressed in memory, and written whole to a temporary file beside
// the destination that is then renamed into place: a failed write never destroys an existing file.
#include "core/Bytes.h"
#include "core/Install.h"
#include "core/TaskHost.h"
#include "ebook/ConversionOptions.h"
#include "ebook/EntityTable.h"
#include "ebook/TitleList.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace folidex {

enum class ConvertMode {
    ConvertFiles, // p1r1 "Convert files"
    QuickConvert, // p1r2 "Quick Convert": the editor's bytes and MEditTitle
};

enum class DestinationChoice {
    L1, // "Auto install to": written into the temporary directory, then queued for a Palm Desktop user
    L2, // "In the same directory as origin"
    L3, // "In the follow directory": Folder1, existing files never replaced (numbered names instead)
};

// What the window supplies besides the options. One context serves a whole batch: titles and the
// progress total carry over from one conversion to the next.
struct PdbContext {
    ConvertMode mode = ConvertMode::ConvertFiles;
    std::string_view MEdit;              // Quick Convert: the editor's text, as it saves it
    std::string MEditTitle = "Untitled"; // Quick Convert: the title field
    DestinationChoice destination = DestinationChoice::L2;
    InstallTarget* UList1 = nullptr;          // L1: the user list; null or no users acts as L2
    int userIndex = 0;                        // L1: the selected index of UList1
    std::string Folder1;                      // L3: the directory; when it does not exist, acts as L2
    TitleList* titleList = nullptr;           // null: a list of this context's own
    const EntityTable* entityTable = nullptr; // null: the standard table (addfilter)
    std::int32_t runDate = 0;                 // creation and modification date of every database
    std::string tempDirectory;                // L1 writes here; ends in the separator
    TaskHost* host = nullptr;                 // progress, yields; null: none
    int progressShare = kProgressMax;         // this conversion's part of 0..1000 (1000 div entries)
    int progressTotal = 0;                    // the batch's progress so far, advanced while compressing

    TitleList& titles() { return titleList ? *titleList : m_ownTitles; }

private:
    TitleList m_ownTitles;
};

// Converts source into the database at destination (the output-name rule's path; for Quick Convert
// a bare file name, resolved in the current directory, and source is the placeholder "Q").
// Returns the path written, or an empty string when a "Convert files" source does not exist
// (skipped silently). Throws Error naming the file when the source cannot be read or imported, the
// text does not fit one e-book, or the database cannot be written; also when the destination is
// the source itself.
std::string PDB(const std::string& source, const std::string& destination, const ConversionOptions& options,
                PdbContext& context);

// The steps of the title, each on its own.

// The first line of the text with every byte up to 0x21 left out: at most 31 bytes, ending after
// the first CR or LF taken.
std::string titleFromText(std::string_view text);
// The file name without its folder and without its last "." and what follows.
std::string titleFromFileName(std::string_view path);
// Without leading and trailing spaces and control characters (bytes up to 0x20).
std::string trimTitle(std::string_view title);
// The length of the longest start of text of at most limit bytes that does not end inside a
// double-byte character (a lead byte 0x81 or above and its trail byte).
std::size_t doubleByteSafeLength(std::string_view text, std::size_t limit);
// The title as the database gets it: trimmed, "Untitled" when empty, cut to 28 bytes when longer
// than 29, then made unique in the list with a number (01..09, 10, 11, ...) and added to it.
// Title and number always fit the 31 bytes of the name field: for a number of three digits or more
// the title is shortened, never inside a double-byte character.
std::string finalTitle(std::string_view title, TitleList& titles);

} // namespace folidex
