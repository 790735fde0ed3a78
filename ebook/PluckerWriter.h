#pragma once
// Plucker books (type "Data", creator "Plkr", the Plucker viewer's format): record 1 the index; the
// home page with the book's contents as links; each chapter as pages of paragraphs with the viewer's
// functions (headings and styles as fonts, italic, underline, strike-through, alignment, margins for
// lists, rules, line breaks, links to pages and to paragraphs, embedded pictures, tables as text rows or
// as the viewer's table records); notes as a
// page of their own; the pictures as Palm bitmaps for the chosen handheld, those larger than its
// screen also at full size behind a link; the metadata record (character set, title, author) and the
// default category. Text and picture records are zlib- or DOC-compressed where that makes them
// smaller.
#include "core/Choice.h"
#include "core/DocLayout.h"
#include "core/RichBook.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace folidex {

// The handheld a book's pictures are made for: its screen and the depth of its bitmaps.
enum class HandheldDevice {
    Mono,      // 160 x 160, 1-bit
    Grey4,     // 160 x 160, 2-bit grey
    Grey,      // 160 x 160, 4-bit grey (16 shades)
    Colour256, // 160 x 160, 8-bit, the system palette
    Colour,    // 160 x 160, 16-bit colour
    HiRes,     // 320 x 320, 16-bit colour
};
template <> struct Choice<HandheldDevice> {
    static constexpr std::array<ChoiceWord<HandheldDevice>, 6> words{{
        {HandheldDevice::Mono, "mono"},
        {HandheldDevice::Grey4, "grey4"},
        {HandheldDevice::Grey, "grey"},
        {HandheldDevice::Colour256, "colour256"},
        {HandheldDevice::Colour, "colour"},
        {HandheldDevice::HiRes, "hires"},
    }};
};
static_assert(choiceWordsInOrder<HandheldDevice>());

struct HandheldScreen {
    int width = 160;
    int height = 160;
    int depth = 16;
};
HandheldScreen handheldScreen(HandheldDevice device);

struct PluckerBookOptions {
    HandheldDevice device = HandheldDevice::Colour;
    bool zlib = true; // the records' compression: zlib, else DOC
    bool backup = true;
    std::int32_t runDate = 0;
    unsigned threads = 0; // threads making the records, the calling one included; 0: one per processor
    // The device code page the book is written in (the metadata's character set). Every character
    // beyond ASCII is written as the viewer's Unicode function followed by its bytes in the code
    // page, which a viewer that shows no Unicode shows instead: readers that take the bytes for
    // Latin-1 or UTF-8 still show the right character.
    std::string codePage = "CP1252";
    std::string category = "Books";
    // Tables as the viewer's table records; otherwise as rows of text, which every reader shows
    // (calibre and FBReader show no table records).
    bool tableRecords = false;
};

struct PluckerResult {
    std::size_t withoutForm = 0;     // characters the device code page has no form for ("?" instead)
    std::size_t picturesLeftOut = 0; // pictures that could not be read (their alt text instead)
};

// Writes the book. title: the database name, bytes of the device code page (at most 31 are kept).
// progress is called after each record. Throws Error when the book needs more records than a
// database holds; what the sink throws passes unchanged.
PluckerResult writePluckerDatabase(const RichBook& book, std::string_view title, const PluckerBookOptions& options,
                                   DocDatabaseSink& sink, const RecordProgress& progress = {});

// The database name of a Plucker book for a title: the viewer takes only printable ASCII there, so
// any other byte becomes "_" (the metadata record holds the title as it is).
std::string pluckerName(std::string_view title);

// A plain book's text (bytes of codePage, as its title and bookmarks' names) as a rich book: a
// chapter from each bookmark (and one before the first for the text before it), each line a
// paragraph, blank lines left out.
RichBook plainRichBook(const Book& book, std::string_view title, std::string_view codePage);

} // namespace folidex
