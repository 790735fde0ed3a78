#pragma once
// The steps of an e-book's conversion that work on its structure rather than its bytes: paragraphs
// joined from hard-wrapped lines, bookmarks from lines that match a pattern, and bookmark names
// made fit for the book's records. Every step works on the text in its code page and carries the
// bookmarks it is given to the same place.
#include "core/Book.h"
#include "core/Bytes.h"
#include "core/DocLayout.h"

#include <string>
#include <string_view>
#include <vector>

namespace folidex {

// Joins the lines of each paragraph with one space (the spaces at the join dropped). Lines are ended
// by CR LF, LF or CR; a line of nothing but spaces and tabs is blank. The text's line width W is the
// length (in characters) that nine in ten of its non-blank lines do not exceed. Two lines of a block
// (non-blank lines between blank ones) are joined, unless the second is indented (starts with a space
// or tab), or the first is short (the second's first word would have fitted on it within W), ends a
// sentence (".", "!" or "?", closing quotes and brackets after it allowed) and the second starts with a
// capital letter (after opening quotes). A block of two or more lines that are all shorter than three
// quarters of W (verse, a list, an address) keeps its lines. With collapseBreaks, every run of line breaks becomes its
// first byte afterwards (the "ignore single line breaks" rule, which needs the blank lines until now). marks: offsets
// into text, carried along. width, when not 0, is taken for W (a part of a longer text takes the whole's).
void reflowText(Bytes& text, std::vector<Bookmark>* marks, bool collapseBreaks, std::string_view codePage,
                std::size_t width = 0);

// Why pattern cannot be used as an extended regular expression ("it is no extended regular
// expression (missing ): (x)", "it refers back to a group (\1), ..."); "" when it can. A pattern is
// one the user typed: it is matched in time linear in the line (RE2), so one that refers back to a
// group is refused, as is one longer than 256 bytes or one that repeats more than 1000 times, and
// what it costs to compile and match stays within about 64 MB.
std::string patternError(const std::string& pattern);

// A bookmark at each line of text (bytes of codePage) that matches pattern, named by the line. Lines
// are matched as UTF-8, so a pattern typed on the desktop finds letters of any code page. Throws Error
// naming the pattern and the reason when it cannot be used.
std::vector<Bookmark> patternBookmarks(std::string_view text, const std::string& pattern, std::string_view codePage);

// Bookmarks as a book stores them: each at the first character of its line (settleBookmarks), named
// by its name with its white space made single spaces, or when that is empty by the start of its
// line, cut to at most nameMax bytes (a DOC e-book's 15) on a character boundary of codePage.
void finishBookmarks(std::vector<Bookmark>& marks, std::string_view text, std::string_view codePage,
                     std::size_t nameMax = kDocBookmarkNameMax);

} // namespace folidex
