#pragma once
// The choices of e-book making, and the request of the e-book task.
#include "core/ChineseConvert.h"
#include "core/Choice.h"
#include "core/DocCompressor.h"
#include "ebook/PluckerWriter.h"
#include "ebook/SourceText.h"
#include "platform/Files.h"
#include "task/Task.h"

#include <string>
#include <vector>

namespace folidex {

enum class LineBreakRemoval { None, LineFeeds, CarriageReturns, Both };
enum class LineBreakTranslation { None, LineFeedToCarriageReturn, CarriageReturnToLineFeed };
enum class TabHandling { Keep, LineBreaks, Spaces };
enum class SpaceTrim { None, Leading, Trailing, Both };

template <> struct Choice<LineBreakRemoval> {
    static constexpr std::array<ChoiceWord<LineBreakRemoval>, 4> words{{
        {LineBreakRemoval::None, "none"},
        {LineBreakRemoval::LineFeeds, "lf"},
        {LineBreakRemoval::CarriageReturns, "cr"},
        {LineBreakRemoval::Both, "both"},
    }};
};
template <> struct Choice<LineBreakTranslation> {
    static constexpr std::array<ChoiceWord<LineBreakTranslation>, 3> words{{
        {LineBreakTranslation::None, "none"},
        {LineBreakTranslation::LineFeedToCarriageReturn, "lf-to-cr"},
        {LineBreakTranslation::CarriageReturnToLineFeed, "cr-to-lf"},
    }};
};
template <> struct Choice<TabHandling> {
    static constexpr std::array<ChoiceWord<TabHandling>, 3> words{{
        {TabHandling::Keep, "keep"},
        {TabHandling::LineBreaks, "breaks"},
        {TabHandling::Spaces, "spaces"},
    }};
};
template <> struct Choice<SpaceTrim> {
    static constexpr std::array<ChoiceWord<SpaceTrim>, 4> words{{
        {SpaceTrim::None, "none"},
        {SpaceTrim::Leading, "left"},
        {SpaceTrim::Trailing, "right"},
        {SpaceTrim::Both, "both"},
    }};
};
// Where a book's bookmarks come from.
enum class BookmarkSource {
    Auto,     // Contents for the sources that carry a table of contents (EPUB, FictionBook), else None
    None,     // no bookmarks: the text's bytes alone, as always
    Contents, // the source's own table of contents (an EPUB's navigation, a FictionBook's sections); for
              // a source without one (HTML, a document) its headings
    Headings, // h1 to h3 of the HTML (and of a document, which then comes as its HTML page)
    Pattern,  // the lines of the text that match a regular expression (bookmarkPattern)
};
template <> struct Choice<BookmarkSource> {
    static constexpr std::array<ChoiceWord<BookmarkSource>, 5> words{{
        {BookmarkSource::Auto, "auto"},
        {BookmarkSource::None, "none"},
        {BookmarkSource::Contents, "contents"},
        {BookmarkSource::Headings, "headings"},
        {BookmarkSource::Pattern, "pattern"}, // on the command line the pattern itself stands for it
    }};
};

// The kind of book made.
enum class EbookFormat {
    Doc,     // a DOC e-book: the text and its bookmarks
    Ztxt,    // a zTXT book: the text zlib-compressed, its bookmarks (and a zTXT source's annotations)
    Plucker, // a Plucker book: pages with styles, links and pictures, the contents as its home page
};
template <> struct Choice<EbookFormat> {
    static constexpr std::array<ChoiceWord<EbookFormat>, 3> words{{
        {EbookFormat::Doc, "doc"},
        {EbookFormat::Ztxt, "ztxt"},
        {EbookFormat::Plucker, "plucker"},
    }};
};

static_assert(choiceWordsInOrder<EbookFormat>() && choiceWordsInOrder<LineBreakRemoval>() &&
              choiceWordsInOrder<LineBreakTranslation>() && choiceWordsInOrder<TabHandling>() &&
              choiceWordsInOrder<SpaceTrim>() && choiceWordsInOrder<BookmarkSource>());

// The options of one conversion, with their defaults.
struct ConversionOptions {
    LineBreakRemoval removeLineBreaks = LineBreakRemoval::CarriageReturns;
    LineBreakTranslation translateLineBreaks = LineBreakTranslation::None;
    TabHandling tabs = TabHandling::Keep;
    int lineBreaksPerTab = 1; // 1..10 where the user picks it
    int spacesPerTab = 5;     // 2..50 where the user picks it
    ChineseConversion chinese = ChineseConversion::None;
    SpaceTrim trim = SpaceTrim::None;
    bool isHtml = false; // set per source: .htm, .html and merged directories
    bool compress = true;
    DocCompression compression = DocCompression::Standard; // which encoder, when compressed
    bool removeHtmlTags = true;
    bool ignoreSingleLineBreaks = true;
    bool titleFromText = true; // the title from the text (or an HTML title), else from the file name
    bool deleteOriginal = false;
    bool backup = true; // the "Backup While HotSync" attribute
    bool convertHtmlEntities = true;
    bool removeAllSpaces = false;
    // How the sources' bytes become the device code page's (SourceText.h); the name for Named.
    SourceEncoding sourceEncoding = SourceEncoding::Auto;
    std::string sourceEncodingName;
    // The book's bookmarks; the POSIX extended regular expression for Pattern, matched against each
    // line of the finished text (a pattern the converter cannot read is the request's error).
    BookmarkSource bookmarks = BookmarkSource::Auto;
    std::string bookmarkPattern;
    // The lines of each paragraph joined into one (see reflowText), after the other filters.
    bool reflow = false;
    // The kind of book, and for a Plucker book the handheld its pictures are made for.
    EbookFormat format = EbookFormat::Doc;
    HandheldDevice device = HandheldDevice::Colour;

    // The character pass runs only when one of these six is set; otherwise the text goes through
    // unfiltered and the other filter options have no effect.
    bool runsCharacterPass() const {
        return removeLineBreaks != LineBreakRemoval::None || translateLineBreaks != LineBreakTranslation::None ||
               tabs != TabHandling::Keep || compress || removeHtmlTags || ignoreSingleLineBreaks;
    }
    bool operator==(const ConversionOptions&) const = default;
};

// What the user chooses for e-book making.
struct EbookOptions {
    ConversionOptions conversion;
    // IntoFolder never replaces a file (a numbered name instead); a folder that does not exist acts
    // as BesideSource, and so does PalmDesktopUser when there are no users.
    Destination destination;
    DateEpoch dateEpoch = DateEpoch::Unix1970; // the epoch the books' dates count from
    bool operator==(const EbookOptions&) const = default;
};

// Text typed or pasted into the editor, made into one e-book.
struct QuickText {
    std::string text;  // the bytes of the text
    std::string title; // as typed (desktop text, see hostToDevice); blank gives "Untitled"
    // Where the book goes with a BesideSource destination (the folder of the last source, or the
    // user's documents folder).
    std::string folder;
    // The text is UTF-8 from an editor: converted to the device code page whatever the source
    // encoding chosen (which is for bytes read from files or a pipe).
    bool unicode = false;
};

struct EbookRequest {
    // Files and directory entries (see directoryEntry), in list order; ignored for a quick text.
    std::vector<std::string> sources;
    std::optional<QuickText> quick;
    EbookOptions options;
    // Every file taken as its bytes, whatever its kind: no document import, no EPUB reading, and a
    // file that looks binary not refused.
    bool sourcesAsText = false;
    TaskSetup setup;
    // What a directory entry's walk does with a link to a file outside the directory.
    LinksOut links = LinksOut::LeaveOut;
};

} // namespace folidex
