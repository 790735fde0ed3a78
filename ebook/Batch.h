#pragma once
// The e-book batch behind the Convert button, and the path helpers it shares with other tasks.
#include "core/TaskHost.h"
#include "ebook/ConversionOptions.h"
#include "ebook/Pdb.h"

#include <string>
#include <string_view>
#include <vector>

namespace folidex {

// The database name for a source: directory part + stem + "_" + extension + ".PDB", the extension
// in its own letter case ("/books/story.txt" gives "/books/story_txt.PDB", "README" gives
// "README_.PDB"); an empty path gives "Tarvo.PDB". The result never names the source itself: it
// always ends in ".PDB" after a "_" that the source's extension does not have in that place.
std::string MakeOutputName(std::string_view path);

// A source-list entry that stands for a directory: its path, the separator and "*.*".
bool isDirectoryEntry(std::string_view entry);
std::string directoryEntry(std::string_view directory);

// Merges the .txt, .htm and .html files directly in the entry's directory (extension in any
// letter case; subdirectories are not entered), sorted by full path without regard to letter case,
// byte for byte with nothing between them, into "<directory name>N.htm" in the directory itself,
// N the smallest number from 1 that names no existing file. Returns the merged file's path.
// host (may be null) yields once per file examined. Throws Error naming the directory or file.
std::string MergeDirectory(std::string_view entry, TaskHost* host = nullptr);

struct EbookBatch {
    // FList: file paths and directory entries, in list order (Convert files mode).
    std::vector<std::string> FList;
    // The options as the controls hold them; the batch sets Is HTML per entry and forces Is HTML,
    // Delete original and Convert HTML entities on for a merged directory.
    ConversionOptions options;
    // Mode, editor text and title, destination, titles, run date, host.
    PdbContext context;
};

// Runs the batch: one Quick Convert of the editor's text, or one conversion per entry of FList
// (a directory merged first and the merged file deleted after its conversion). Progress goes from
// 0 to 1000 in equal shares per entry; the closing question (MessageList 0 with the number of
// entries, or 11 for Quick Convert) is asked through the host. Returns its answer: true means the
// caller empties the list (or the editor). An empty list in "Convert files" mode does nothing and
// returns false. An error ends the batch where it happens: it is thrown on, with the progress set
// back to 0; databases of earlier entries stay.
bool BtnCovertClick(EbookBatch& batch);

} // namespace folidex
