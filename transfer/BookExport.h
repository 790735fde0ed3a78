#pragma once
// A handheld book made ready for today's readers: its text in UTF-8, one paragraph a line, cut into
// chapters with their titles, and what a reader shows of it (title, language, date). The EPUB and
// HTML writers (EpubWriter.h, HtmlWriter.h) lay it out; this is where the book's shape is decided.
#include "core/Book.h"
#include "core/Choice.h"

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

struct ExportChapter {
    std::string title;     // UTF-8: the contents' entry
    std::size_t begin = 0; // the chapter's text: [begin, end) of ExportBook::text, at line starts
    std::size_t end = 0;
    // The chapter's first line is its title: a writer shows it as the chapter's heading.
    bool headed = false;
};

struct ExportBook {
    // UTF-8, each line a paragraph, ended by LF; no blank lines, no control characters but tabs.
    std::string text;
    std::string title;      // UTF-8
    std::string language;   // a BCP 47 tag: "ru", "zh", ..., "und" when the code page does not tell
    std::string modified;   // "YYYY-MM-DDThh:mm:ssZ"
    std::string identifier; // "urn:uuid:...", the same for the same book
    // In the order of the text, together covering all of it; an empty text has one empty chapter, so
    // that every book has a document to open.
    std::vector<ExportChapter> chapters;
    // Offsets into text, names and texts in UTF-8, in the order of their offsets.
    std::vector<Annotation> annotations;
};

// What the header says of the book, for the export.
struct ExportHeader {
    std::string name;              // the name field's title, bytes of codePage
    std::int32_t creationDate = 0; // as stored, in either epoch
    std::string codePage;          // the code page the book's text and names are in
};

// Shapes a book whose text, bookmarks and annotations are UTF-8 (the offsets on character
// boundaries):
// - Lines: CR LF and CR end a line as LF does; a form feed or vertical tab ends one too; other
//   control characters, C0 and C1 (zero bytes from a handheld's padding among them), are left out,
//   tabs kept.
// - Paragraphs: one a line; a hard-wrapped text (nine in ten of its lines 100 characters or shorter,
//   paragraphs of two lines or more on average between blank lines, or paragraphs that start with an
//   indented line) has its paragraphs' lines joined first (reflowText).
//   Blank lines go.
// - Chapters: one from each bookmark, from the start of its line, titled by its name, or by the line
//   when that starts with the name (the name was cut from it); with no bookmarks, one from each
//   "Chapter N"-like line (Chapter, Book, Part, Глава, ... and a number, or 第N章). Text before the
//   first is a chapter titled with the book's title.
// - Annotations: one placed inside a word goes to the word's end, where a reader shows its mark.
// - Title: the header's name, or the first line when the name is a file's name (or empty).
// - Language: from the code page where it tells one (CP1251 "ru", CP936 "zh", CP950 "zh-Hant",
//   CP932 "ja", ...), else "und". Date: the header's creation date.
ExportBook prepareExport(Book book, const ExportHeader& header);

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
