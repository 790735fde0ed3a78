#pragma once
// The character pass of an e-book conversion: reads the loaded source one byte at a time, from the
// first to the last, and writes the cleaned text. It applies the line-break, tab, space and trim
// options, drops NUL bytes, and for HTML removes tags, scripts and style sheets, picks up the
// document title, and replaces the entities of the EntityTable.
//
// It works on bytes: the bytes it treats specially (0x00, 0x09, 0x0A, 0x0D, 0x20, "&", "<") never
// occur inside a GB2312 or BIG5 double-byte character, so double-byte text passes through intact.
// Any bytes are accepted; malformed HTML is never an error (an unclosed tag swallows the rest).
#include "core/Bytes.h"
#include "ebook/EbookOptions.h"
#include "ebook/EntityTable.h"

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

namespace folidex {

// The longest title a conversion keeps from the text or an HTML title element; anything longer is
// cut to 28 bytes later in any case.
constexpr std::size_t kTitleTakeMax = 31;

class CharacterPass {
public:
    // title: the conversion's title string; an HTML title element fills it while it is still empty.
    CharacterPass(std::string_view input, const ConversionOptions& options, const EntityTable& entities,
                  std::string& title);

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
        ensure(1);
        m_buf[m_len++] = c;
    }
    void put(const char* p, std::size_t n) {
        ensure(n);
        std::memmove(m_buf + m_len, p, n);
        m_len += n;
    }
    void ensure(std::size_t n) {
        if (m_len + n > m_out->size())
            grow(n);
    }
    void grow(std::size_t n);
    void lineBreak(unsigned char b);
    void tag();
    void entity();
    std::size_t skipPast(std::size_t from, std::string_view marker) const;

    std::string_view m_in;
    std::size_t m_pos = 0;
    Bytes* m_out = nullptr; // written: m_buf[0, m_len); the rest of *m_out is room
    char* m_buf = nullptr;
    std::size_t m_len = 0;
    const ConversionOptions& m_options;
    const EntityTable& m_entities;
    std::string& m_title;
    std::function<void(std::size_t)> m_reached;
    std::size_t m_every = 0;
};

// The cleaned text of input (the pass as above, into a fresh buffer); reached, when given, hears of
// the pass's progress through input (CharacterPass::onProgress).
Bytes filterText(std::string_view input, const ConversionOptions& options, const EntityTable& entities,
                 std::string& title, const std::function<void(std::size_t position)>& reached = {});

// True when the cleaned text can be written over the input as it is read: no step writes more
// bytes than it has read (tabs are kept, every replacement is shorter than its entity).
bool canFilterInPlace(const ConversionOptions& options, const EntityTable& entities);

// The most bytes the pass over input can write beyond those it reads: tabs made several bytes, and
// entities whose replacement is longer than the entity.
std::size_t filterGrowthBound(std::string_view input, const ConversionOptions& options, const EntityTable& entities);

// Replaces text by its cleaned text in the same buffer: over the input as it is read, or, when
// canFilterInPlace says the output may grow, with the input moved up by filterGrowthBound first. No
// second buffer of the text's size is needed.
void filterTextInPlace(Bytes& text, const ConversionOptions& options, const EntityTable& entities, std::string& title);

} // namespace folidex
