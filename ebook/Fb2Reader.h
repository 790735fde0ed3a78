#pragma once
// The text of a FictionBook 2 book (.fb2, or a .fb2.zip archive holding one or more): its bodies as markup
// for the HTML pass (sections and poems as blocks, section titles as headings, paragraphs and verses
// as paragraphs, pictures left out), its title from title-info/book-title, and its sections with a
// title as its table of contents. The encoding is the one its XML declaration names (windows-1251,
// KOI8-R, UTF-8, ...).
//
// Never crashes and never reads outside its buffers, whatever the bytes: a file that is not
// well-formed XML, or holds no FictionBook, throws Error naming the file. The same bounds as an
// EPUB book's hold (kEpubEntryMax for what an archive unpacks to, kEpubTextMax for the text).
#include "core/Book.h"
#include "core/RichBook.h"

#include <string>
#include <string_view>
#include <vector>

namespace folidex {

struct Fb2Book {
    std::string text;               // UTF-8 markup
    std::string title;              // UTF-8; empty when it has none
    std::vector<Bookmark> contents; // each titled section, at its offset in text
};

// The FictionBooks of a .fb2.zip archive: the names of its files that end in ".fb2" (any letter
// case), in the archive's order, each a book of its own; none for a plain .fb2. Throws Error naming
// path when bytes are a damaged archive.
std::vector<std::string> fb2Entries(std::string_view bytes, const std::string& path);

// Reads the book in bytes: a plain .fb2, or in an archive the file named entry (one that fb2Entries
// gives), else its first .fb2, else its first file.
Fb2Book readFb2(std::string_view bytes, const std::string& path, const std::string& entry = {});

// The same book as a rich book, handed to sink: its title, author and language; each section of a
// body a chapter, with its title's heading, its paragraphs, poems, epigraphs, tables and inline
// styles (emphasis, strong, strike-through, sub- and superscript, code); its links (to notes and
// sections) and ids kept; its pictures from its binaries, each handed over once before the end.
// Throws Error as readFb2 does.
void readFb2RichBook(std::string_view bytes, const std::string& path, RichBookSink& sink,
                     const std::string& entry = {});

} // namespace folidex
