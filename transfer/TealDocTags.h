#pragma once
// The tags a TealDoc book carries in its text: <HEADER TEXT="...">, <LINK TEXT="..." TAG="...">,
// <BOOKMARK NAME="...">, <LABEL NAME="...">, <HRULE> and <TEALPAINT ...>, each on one line, with
// attribute values quoted or bare. Readers that do not know them show them as text.
#include "core/Book.h"

namespace folidex {

// Takes the tags out of the book's text: a header or a link leaves its TEXT, a bookmark tag becomes
// a bookmark of its NAME at its place, every other tag leaves nothing. The book's bookmarks and
// annotations keep their places. Text that only looks like a tag (another name, no closing ">" on its
// line) stays as it is.
void stripTealDocTags(Book& book);

} // namespace folidex
