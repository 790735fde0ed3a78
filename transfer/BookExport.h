#pragma once
// A plain handheld book made ready for today's readers: its text cut into chapters of paragraphs and
// headings, its bookmarks the contents, its annotations notes, and what a reader shows of it (title,
// language, date), handed on as a rich book (core/RichBook.h) one chapter at a time. This is where a
// plain book's shape is decided; the EPUB and HTML writers lay out whatever rich book they are given.
#include "books/BookReaders.h"
#include "core/Book.h"
#include "core/Choice.h"
#include "core/RichBook.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace folidex {

// What the retrieval writes of a book.
enum class ExportFormat {
    Text, // the text file, as the handheld holds it
    Epub, // an EPUB 3 book
    Html, // one HTML page
};

template <> struct Choice<ExportFormat> {
    static constexpr std::array<ChoiceWord<ExportFormat>, 3> words{{
        {ExportFormat::Text, "text"},
        {ExportFormat::Epub, "epub"},
        {ExportFormat::Html, "html"},
    }};
};
static_assert(choiceWordsInOrder<ExportFormat>());

// The most text of a chapter handed on at once: a longer one goes on in untitled chapters, each cut
// at a paragraph's start, so that no more than this is shaped at a time.
constexpr std::size_t kShapedChapterText = 224 * 1024;

// Shapes a plain book (DOC, TealDoc, zTXT) whose text, bookmarks and annotations are UTF-8 (the
// offsets on character boundaries) into a rich book, handed to sink chapter by chapter:
// - Lines: CR LF and CR end a line as LF does; a form feed or vertical tab ends one too; other
//   control characters, C0 and C1 (zero bytes from a handheld's padding among them), are left out,
//   tabs kept.
// - Paragraphs: one a line; a hard-wrapped text (nine in ten of its lines 100 characters or shorter,
//   paragraphs of two lines or more on average between blank lines, or paragraphs that start with an
//   indented line) has its paragraphs' lines joined first (reflowText, the whole text's line width),
//   never across a chapter's start, a heading, a rule or a contents entry. Blank lines go.
// - Chapters: with bookmarks, one from the start of each bookmark's line (bookmarks on one line make
//   one), titled by the name, or by the line when that starts with the name (the line is then the
//   chapter's heading). Without, one from each heading in the text: a "Chapter N"-like line (Chapter,
//   Book, Part, Глава, ... and a number, or 第N章) or a TealDoc header; when both parts (Book, Part,
//   Volume, 卷, ...) and chapters are among them, the parts are the contents' first level. A contents
//   list at the top (headings that come again later in the same order, with no paragraph between
//   them) is no chapter: its entries link to the chapters they name. Text before the first chapter
//   is a chapter titled with the book's title.
// - Navigation: one entry for each bookmark, in the order of the text; without bookmarks the
//   chapters' titles are the contents.
// - Annotations: notes, each referred to at its place (one placed inside a word at the word's end).
// - TealDoc's tags, with tealDocTags (takeTealDocTags): a header is a heading, a rule a rule, a label
//   an anchor that links with its name as their TAG lead to, a bookmark tag a bookmark.
// - HTML (textIsHtml): the book is read as HTML (readHtmlBook, a chapter at each page break), its title
//   the header's name or, when that is a file's name, the page's title.
// - Title: the header's name, or the first line when the name is a file's name (or empty).
// - Language: from the code page where it tells one (CP1251 "ru", CP936 "zh", CP950 "zh-Hant",
//   CP932 "ja", ...), else "und". Date: the header's creation date.
void shapePlainBook(Book book, const PlainBookHeader& header, bool tealDocTags, RichBookSink& sink);

// Reads the book in file by the reader of its kind into sink as a rich book: a rich kind's as its
// reader hands it on, a plain kind's shaped (shapePlainBook). Throws as reader.read does.
void readRichBook(const BookKindReader& reader, const InputFile& file, const BookReading& reading, RichBookSink& sink);

// True for a plain book's text that is HTML (an old MobiPocket book stored as a DOC book): after
// blanks it opens with a tag, and its first 64 KB hold an html, body or doctype tag, or a dozen tags
// of HTML's text (p, br, div, h1 to h6).
bool textIsHtml(std::string_view text);

// The language tag a code page tells, "und" where it tells none (Western and Central European, UTF-8).
std::string languageOfCodePage(std::string_view codePage);

// True for a line (UTF-8, without its line end) that opens a chapter: "Chapter 12", "CHAPTER XII. The
// Pool of Tears", "Book One", "Глава 3", "第十二章 ...". A word, a number (digits, Roman, or a word up
// to twenty) and nothing more on the line but punctuation and a title after it.
bool chapterLikeLine(std::string_view line);

// The name of a database when it is a file's name ("novel.txt", "BOOK.PDB"): ends in the extension of
// a text, document or book file.
bool looksLikeFileName(std::string_view name);

} // namespace folidex
