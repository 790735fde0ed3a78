#pragma once
// The character pass of an e-book conversion: reads the loaded source one byte at a time, from the
// first to the last, and writes the cleaned text. It applies the line-break, tab, space and trim
// options and drops NUL bytes. In plain text it replaces the entities of the EntityTable; in HTML it
// reads the markup as a browser does:
// - every HTML5 character reference, named or numeric, becomes its character in the device code
//   page (HtmlEntities.h); the names of the EntityTable keep their own replacements;
// - tags, comments ("<!--" to "-->"), scripts, style sheets and the title element's text are not
//   text; a "<" that opens no tag ("a < b") is;
// - "<br>" breaks a line; the start and end of a block element (p, div, li, dt, dd, h1-h6, tr,
//   blockquote, pre, table, section, article, ...) end the line unless it has ended already; table
//   cells are kept apart by a space. A line break so made is the one the options keep (LF, or CR when
//   LF bytes are removed, a space when both are) and goes through translation and collapsing;
// - the title element, its references decoded, gives the title when the text's first line is to;
// - h1 to h3 become bookmarks when asked, and bookmarks that the source placed in the input are
//   carried to the same place in the text.
//
// It works on bytes: the bytes it treats specially (0x00, 0x09, 0x0A, 0x0D, 0x20, "&", "<") never
// occur inside a GB2312 or BIG5 double-byte character, so double-byte text passes through intact.
// Any bytes are accepted; malformed HTML is never an error (an unclosed comment or script swallows
// the rest).
#include "books/HtmlEntities.h"
#include "core/Book.h"
#include "core/Bytes.h"
#include "ebook/EbookOptions.h"
#include "ebook/EntityTable.h"

#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folidex {

// The longest title a conversion keeps from the text or an HTML title element; anything longer is
// cut to 28 bytes later in any case.
constexpr std::size_t kTitleTakeMax = 31;

// What the pass reads and writes besides the text and the title.
struct PassStructure {
    // The code page of the text, which references in HTML are written in; empty: windows-1252.
    std::string codePage;
    // h1 to h3 of HTML become bookmarks, named by their text.
    bool headings = false;
    // In: bookmarks whose offsets point into the input; out: the same at their place in the text,
    // with the headings' added, in the order of their offsets. May be null when there are none and
    // headings are not asked for.
    std::vector<Bookmark>* bookmarks = nullptr;
    // Out: characters of references that the code page has no form for (each written as "?").
    std::size_t withoutForm = 0;
};

class CharacterPass {
public:
    // title: the conversion's title string; an HTML title element fills it while it is still empty.
    CharacterPass(std::string_view input, const ConversionOptions& options, const EntityTable& entities,
                  std::string& title, PassStructure* structure = nullptr);

    // Reads the whole input and puts the cleaned text into text (its bytes before are replaced).
    // text may be the very buffer that input views when canFilterInPlace says so. Throws Error as
    // soon as the text grows past the longest text one e-book holds (kDocMaxTextLength).
    void run(Bytes& text);

    // The trim step at a line break, run for every CR and LF read (also one that is then dropped):
    // Trailing or Both removes the spaces at the end of the text written so far; Leading or Both
    // skips the spaces that follow in the input. Only 0x20 counts as a space.
    void trimAtLineBreak(SpaceTrim mode);

    std::size_t position() const { return m_pos; }

    // Called with the position reached each time the pass has read on by about every bytes: the
    // input before it is not read again.
    void onProgress(std::function<void(std::size_t position)> reached, std::size_t every) {
        m_reached = std::move(reached);
        m_every = every;
    }

private:
    void put(char c) {
        if (m_pendingBreaks)
            writePendingBreaks();
        ensure(1);
        m_buf[m_len++] = c;
    }
    void put(const char* p, std::size_t n) {
        if (m_pendingBreaks) {
            writePendingBreaks();
            while (n > 0 && (*p == ' ' || *p == '\t'))
                ++p, --n; // a line the markup starts starts with its text, as in a browser
        }
        ensure(n);
        std::memmove(m_buf + m_len, p, n);
        m_len += n;
    }
    void ensure(std::size_t n) {
        // Over its own input the writing must stay behind the reading; an output that would
        // overtake it (a reference that makes more bytes than it takes) goes on in its own buffer.
        if (m_inPlace && m_len + n > m_inBase + m_pos)
            detach();
        if (m_len + n > m_out->size())
            grow(n);
    }
    void grow(std::size_t n);
    void detach();
    void lineBreak(unsigned char b);
    void endHead();
    void markupLineBreak(bool always);
    void writePendingBreaks();
    void writeMarkupBreak(bool always);
    void tag();
    void element(std::string_view name, bool end, bool selfClosing);
    void takeTitle(std::size_t q);
    void entity();
    void htmlReference();
    void appendReference(std::string& out, const CharacterReference& ref);
    void endHeading();

    std::string_view m_in;
    std::size_t m_pos = 0;
    Bytes* m_out = nullptr; // written: m_buf[0, m_len); the rest of *m_out is room
    char* m_buf = nullptr;
    std::size_t m_len = 0;
    bool m_inPlace = false;
    std::size_t m_inBase = 0;           // where the input starts in *m_out, over its own input
    std::unique_ptr<char[]> m_detached; // the rest of the input, once the output needed its room
    const ConversionOptions& m_options;
    const EntityTable& m_entities;
    std::string& m_title;
    std::function<void(std::size_t)> m_reached;
    std::size_t m_every = 0;
    PassStructure* m_structure;
    std::optional<DeviceCharacters> m_characters; // made at the first reference in HTML
    std::string m_scratch;
    std::vector<Bookmark> m_headings;
    std::optional<std::size_t> m_headingStart; // the text offset of the heading being read
    std::optional<std::size_t> m_headStart;    // the text offset where the head being read began
    // Line breaks that the markup asked for, written only when more text follows, so that a book
    // does not end in breaks its source never had.
    int m_pendingBreaks = 0;
    bool m_pendingAlways = false; // the first of them is a "<br>", not the end of a line
};

// The cleaned text of input (the pass as above, into a fresh buffer); reached, when given, hears of
// the pass's progress through input (CharacterPass::onProgress).
Bytes filterText(std::string_view input, const ConversionOptions& options, const EntityTable& entities,
                 std::string& title, PassStructure* structure = nullptr,
                 const std::function<void(std::size_t position)>& reached = {});

// True when the cleaned text can be written over the input as it is read: no step writes more
// bytes than it has read (tabs are kept, every replacement is shorter than its entity). A reference
// in HTML that makes more bytes than it takes is rare; the pass then goes on in a buffer of its own.
bool canFilterInPlace(const ConversionOptions& options, const EntityTable& entities);

// The most bytes the pass over input can write beyond those it reads: tabs made several bytes, and
// entities whose replacement is longer than the entity.
std::size_t filterGrowthBound(std::string_view input, const ConversionOptions& options, const EntityTable& entities);

// Replaces text by its cleaned text in the same buffer: over the input as it is read, or, when
// canFilterInPlace says the output may grow, with the input moved up by filterGrowthBound first. No
// second buffer of the text's size is needed.
void filterTextInPlace(Bytes& text, const ConversionOptions& options, const EntityTable& entities, std::string& title,
                       PassStructure* structure = nullptr);

} // namespace folidex
