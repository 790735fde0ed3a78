#pragma once
// A book with its structure, as the richer kinds hold it: chapters of blocks (paragraphs, headings,
// rules, lists, tables, pictures), runs of text with their styles and links, anchors, notes, and the
// pictures' bytes. eReader, Plucker and MobiPocket books and the EPUB, HTML and FictionBook sources
// are read into it; the EPUB, HTML and Plucker writers write it. A plain book (Book.h: DOC, TealDoc,
// zTXT) becomes one by the shaping the export does.
//
// Text here is UTF-8, whatever code page the book came in; a writer for the handheld converts it to
// the device code page as it writes.
//
// A book streams: a reader hands its parts to a RichBookSink in reading order (the description, then
// each chapter as it is read, the pictures as they are met, the notes and the navigation last), so a
// writer holds no more than one chapter at a time. RichBook collects the parts into one value where
// the whole book is wanted (small books, tests).
//
// Links and anchors: an anchor's id is unique in the book; a link is "#id" for a place in the book (a
// chapter's id, an anchor, a note) or an absolute URL ("http://...", "mailto:...") for one outside it.
#include "core/Bytes.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace folidex {

// Styles of a run of text, as bits (several at once).
namespace inline_style {
constexpr std::uint16_t Bold = 1 << 0;
constexpr std::uint16_t Italic = 1 << 1;
constexpr std::uint16_t Underline = 1 << 2;
constexpr std::uint16_t Strike = 1 << 3;
constexpr std::uint16_t SmallCaps = 1 << 4;
constexpr std::uint16_t Superscript = 1 << 5;
constexpr std::uint16_t Subscript = 1 << 6;
constexpr std::uint16_t Monospace = 1 << 7;
constexpr std::uint16_t Large = 1 << 8;
constexpr std::uint16_t Small = 1 << 9;
} // namespace inline_style

enum class Alignment : std::uint8_t { Start, Centre, End, Justify };

struct Inline {
    enum class Kind : std::uint8_t {
        Text,      // text: the characters, in style, a link when link is set
        LineBreak, // a forced line break inside the block
        Anchor,    // id: a place links may point at
        Picture,   // id: the picture (RichPicture::id), shown inline; link: where it leads, if anywhere
        NoteRef,   // id: the note (RichNote::id); text: the mark shown ("1", "*")
    };
    Kind kind = Kind::Text;
    std::string text;
    std::uint16_t style = 0; // inline_style bits
    std::string link;        // "#id" or an absolute URL; empty: no link
    std::string id;
    bool operator==(const Inline&) const = default;
};

// A run of text in style, a link where link is set.
Inline textInline(std::string text, std::uint16_t style = 0, std::string link = {});

struct TableCell {
    std::vector<Inline> inlines;
    bool header = false;
    int columnSpan = 1;
    int rowSpan = 1;
    Alignment alignment = Alignment::Start;
    bool operator==(const TableCell&) const = default;
};

struct TableRow {
    std::vector<TableCell> cells;
    bool operator==(const TableRow&) const = default;
};

struct Block {
    enum class Kind : std::uint8_t {
        Paragraph,
        Heading,      // level 1..6
        ListItem,     // level: nesting depth from 1; ordered: numbered
        Preformatted, // lines kept as they are, in a fixed-width face
        Rule,         // a horizontal rule, width per cent of the page
        Picture,      // picture: the picture's id, on a line of its own
        Table,        // rows
        PageBreak,
    };
    Kind kind = Kind::Paragraph;
    int level = 0;
    bool ordered = false;
    Alignment alignment = Alignment::Start;
    int indent = 0;              // left indent in per cent of the page width, 0..50
    int width = 100;             // Rule: per cent of the page width
    std::string id;              // an anchor at the block's start; may be empty
    std::string picture;         // Picture
    std::string link;            // Picture: where it leads, if anywhere (a full-size version, a page)
    std::vector<Inline> inlines; // Paragraph, Heading, ListItem, Preformatted
    std::vector<TableRow> rows;  // Table
    bool operator==(const Block&) const = default;
};

struct RichChapter {
    std::string title; // the contents' entry; empty: none
    std::string id;    // the anchor of the chapter's start, unique in the book
    int level = 1;     // depth in the contents, from 1
    std::vector<Block> blocks;
    bool operator==(const RichChapter&) const = default;
};

struct RichPicture {
    std::string id;        // unique in the book
    std::string mediaType; // "image/png", "image/jpeg", "image/gif"
    Bytes data;            // the encoded picture
    int width = 0;         // pixels; 0 where not known
    int height = 0;
    std::string alt; // a text for readers that show no pictures
    bool operator==(const RichPicture&) const = default;
};

struct RichNote {
    enum class Kind : std::uint8_t { Footnote, Sidebar };
    std::string id; // what NoteRef inlines name; unique in the book
    Kind kind = Kind::Footnote;
    std::vector<Block> blocks;
    bool operator==(const RichNote&) const = default;
};

struct NavigationEntry {
    std::string title;
    std::string target; // "#id"
    int level = 1;      // depth from 1
    bool operator==(const NavigationEntry&) const = default;
};

// What a reader shows of a book besides its text.
struct BookDescription {
    std::string title;
    std::string author;     // empty where not known
    std::string language;   // a BCP 47 tag; "und" where not known
    std::string modified;   // "YYYY-MM-DDThh:mm:ssZ"
    std::string identifier; // "urn:uuid:...", the same for the same book
    bool operator==(const BookDescription&) const = default;
};

// True for the blocks whose inlines are laid out (paragraphs, headings, list items, preformatted
// text): the others hold none, by the model.
bool showsInlines(const Block& block);

// The anchors the blocks hold: block ids and anchor inlines, in order.
void forEachAnchor(std::span<const Block> blocks, const std::function<void(std::string_view)>& what);

// The blocks' text, each block (paragraph, heading, list item, row of a table) a line ended by LF,
// line breaks inside a block as spaces; rules, pictures and page breaks give no line.
void appendPlainText(std::string& out, std::span<const Block> blocks);

// Takes a book's parts in reading order: describe first; chapters in order, a chapter's pictures
// before or after it but before finish; notes and navigation last. A navigation list that is empty
// means the chapters' titles are the contents.
class RichBookSink {
public:
    virtual ~RichBookSink() = default;
    virtual void describe(const BookDescription& description) = 0;
    virtual void chapter(RichChapter chapter) = 0;
    virtual void picture(RichPicture picture) = 0;
    virtual void finish(std::vector<RichNote> notes, std::vector<NavigationEntry> navigation) = 0;
};

// A whole book in one value; as a sink it collects what it is given.
struct RichBook : RichBookSink {
    BookDescription description;
    std::vector<RichChapter> chapters;
    std::vector<RichPicture> pictures;
    std::vector<RichNote> notes;
    std::vector<NavigationEntry> navigation;

    void describe(const BookDescription& d) override { description = d; }
    void chapter(RichChapter c) override { chapters.push_back(std::move(c)); }
    void picture(RichPicture p) override { pictures.push_back(std::move(p)); }
    void finish(std::vector<RichNote> n, std::vector<NavigationEntry> nav) override {
        notes = std::move(n);
        navigation = std::move(nav);
    }
    // Hands the book to another sink, part by part, in the order above.
    void sendTo(RichBookSink& sink) const;
};

} // namespace folidex
