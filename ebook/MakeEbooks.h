#pragma once
// The e-book task: every source of the list (a directory's files joined first), or the
// quick text of the editor, into a DOC e-book put where the user asked.
#include "core/Bytes.h"
#include "ebook/EbookOptions.h"
#include "ebook/SourceText.h"
#include "platform/Files.h"
#include "platform/WordProcessor.h"
#include "task/Task.h"
#include "task/TaskOutputs.h"

#include <string>
#include <string_view>

namespace folidex {

// The text of a directory entry: the .txt, .htm and .html files and the word-processor documents
// directly in the entry's directory (extension in any letter case; subdirectories are not entered),
// sorted by full path without regard to letter case, joined: text and HTML files byte for byte with
// nothing between them, a document's text with its "<" and "&" written as entities. A text file that
// is plainly binary is left out with a warning. asText joins the text and HTML files alone, each as
// it is. Each file goes through decoding (SourceText.h; by default its bytes are kept), so the text
// is in the device code page. A link to a file outside the directory is left out with a warning
// unless links says to follow it. A word-processor document joins as its text, or in WordForm::Html
// as its HTML page, whose headings the HTML pass then finds as an .html file's.
struct MergedDirectory {
    // "<directory name>N.htm" in the directory, N the smallest number from 1 that names no existing
    // file: the name the book takes its own name and title from. No file is made under it, so an
    // interrupted run leaves nothing there for the next run to merge in.
    std::string name;
    Bytes text;
    std::vector<std::string> files; // the files joined, in order
};

// Joins the entry's directory. host (may be null) yields once per file examined. Throws Error naming
// the directory or file.
MergedDirectory mergeDirectory(std::string_view entry, TaskHost* host = nullptr, bool asText = false,
                               SourceDecoding* decoding = nullptr, LinksOut links = LinksOut::LeaveOut,
                               WordForm documents = WordForm::Text);

// Makes the e-books. Sources: each file entry becomes one e-book (.htm and .html as HTML, word-
// processor documents through the word processor, EPUB books by their spine; see loadEbookSource); a
// directory entry is merged and converted as HTML with its entities; a source that is not there is
// skipped. What a source loses on the way goes to the host as a warning. Beside its source a book
// replaces a DOC e-book, and any other file only when the host confirms it; into a folder it never
// replaces a file (a numbered name is claimed instead); queued, it is staged privately. A source is
// deleted (when asked) only once its book is written and queued. Titles repeated in one run get
// numbers. Progress runs from 0 to 1000 in equal shares per entry, advancing while a book is
// compressed. The closing question counts every entry of the list; a quick text has its own. An
// empty list without a quick text does nothing at all.
TaskReport makeEbooks(const EbookRequest& request, TaskHost& host);

} // namespace folidex
