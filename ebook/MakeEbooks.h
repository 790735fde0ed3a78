#pragma once
// The e-book task: every source of the list (a directory merged into one HTML file first), or the
// quick text of the editor, into a DOC e-book put where the user asked.
#include "core/Task.h"
#include "ebook/EbookOptions.h"

#include <string>
#include <string_view>

namespace folidex {

// The database name for a source: directory part + stem + "_" + extension + ".PDB", the extension
// in its own letter case ("/books/story.txt" gives "/books/story_txt.PDB", "README" gives
// "README_.PDB"); an empty path gives "Tarvo.PDB". The result never names the source itself: it
// always ends in ".PDB" after a "_" that the source's extension does not have in that place.
std::string outputNameFor(std::string_view path);

// Merges the .txt, .htm and .html files and the word-processor documents directly in the entry's
// directory (extension in any letter case; subdirectories are not entered), sorted by full path
// without regard to letter case, into "<directory name>N.htm" in the directory itself, N the smallest
// number from 1 that names no existing file: text and HTML files byte for byte with nothing between
// them, a document's text with its "<" and "&" written as entities. A text file that is plainly
// binary is left out with a warning. asText merges the text and HTML files alone, each as it is.
// Returns the merged file's path. host (may be null) yields once per file examined. Throws Error
// naming the directory or file.
std::string mergeDirectory(std::string_view entry, TaskHost* host = nullptr, bool asText = false);

// Makes the e-books. Sources: each file entry becomes one e-book (.htm and .html as HTML, word-
// processor documents through the word processor, EPUB books by their spine; see loadEbookSource); a
// directory entry is merged, converted as HTML with its entities and deleted again; a source that is
// not there is skipped. What a source loses on the way goes to the host as a warning. Titles repeated in one run get
// numbers. Progress runs from 0 to 1000 in equal shares per entry, advancing while a book is compressed. The closing
// question counts every entry of the list; a quick text has its own. An empty list without a quick text does nothing at
// all.
TaskReport makeEbooks(const EbookRequest& request, TaskHost& host);

} // namespace folidex
