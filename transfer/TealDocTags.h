#pragma once
// The tags a TealDoc book carries in its text: <HEADER TEXT="...">, <LINK TEXT="..." TAG="...">,
// <BOOKMARK NAME="...">, <LABEL NAME="...">, <HRULE> and <TEALPAINT ...>, each on one line, with
// attribute values quoted or bare. Readers that do not know them show them as text.
#include "core/Book.h"

#include <string>
#include <vector>

namespace folidex {

// A tag as it was in the text, placed in the text without it.
struct TealDocTag {
    enum class Kind { Header, Link, Bookmark, Label, Rule, Picture };
    Kind kind = Kind::Header;
    std::size_t offset = 0; // where it was; a header's or link's TEXT starts here
    std::string text;       // TEXT: what a header or link shows
    std::string name;       // NAME: a bookmark's or label's
    std::string target;     // TAG: the label a link leads to
    std::string file;       // FILE: another document a link leads into
    std::string align;      // ALIGN: LEFT, CENTER or RIGHT, as written
    bool operator==(const TealDocTag&) const = default;
};

// Takes the tags out of the book's text as stripTealDocTags does, and gives them in the order of the
// text (a bookmark tag becomes a bookmark of the book too).
std::vector<TealDocTag> takeTealDocTags(Book& book);

// Takes the tags out of the book's text: a header or a link leaves its TEXT, a bookmark tag becomes
// a bookmark of its NAME at its place, every other tag leaves nothing. The book's bookmarks and
// annotations keep their places. Text that only looks like a tag (another name, no closing ">" on its
// line) stays as it is.
void stripTealDocTags(Book& book);

} // namespace folidex
