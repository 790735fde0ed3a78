#pragma once
// A rich book's text as a text file: each paragraph, heading, list item and table row a line, line
// breaks inside them spaces; the notes after the text, each "[mark] its text". The text is made in
// the file's encoding as it comes, chapter by chapter, and where the contents' entries (or the
// chapters' titles) lead is kept as bookmarks into the bytes written.
#include "core/Book.h"
#include "core/ChineseConvert.h"
#include "core/RichBook.h"

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace folidex {

// How the text's UTF-8 becomes the file's bytes.
struct TextTarget {
    std::string deviceCodePage;
    // The file's encoding: empty for the device code page (after the Chinese conversion, as the
    // handheld would hold the book), else an encoding's name ("UTF-8").
    std::string encoding;
    ChineseConversion chinese = ChineseConversion::None;
    bool completeLineEnds = false; // CR LF for LF
};

class RichTextWriter final : public RichBookSink {
public:
    // write takes the file's bytes in order.
    RichTextWriter(std::function<void(std::string_view)> write, TextTarget target);

    void describe(const BookDescription& description) override;
    void chapter(RichChapter chapter) override;
    void picture(RichPicture picture) override;
    void finish(std::vector<RichNote> notes, std::vector<NavigationEntry> navigation) override;

    // Once finished: the contents' entries at the offsets of their places in the bytes written,
    // their names in the file's encoding.
    const std::vector<Bookmark>& bookmarks() const { return m_bookmarks; }
    // Characters the file's encoding has no form for.
    std::size_t withoutForm() const { return m_withoutForm; }

private:
    void put(std::string_view utf8);

    std::function<void(std::string_view)> m_write;
    TextTarget m_target;
    std::size_t m_written = 0;
    std::size_t m_withoutForm = 0;
    bool m_lastCr = false;
    std::unordered_map<std::string, std::size_t> m_places; // the book's ids: their offsets
    std::vector<NavigationEntry> m_titles;                 // the chapters' titles, as contents
    std::vector<Bookmark> m_bookmarks;
};

// The bytes of UTF-8 text in the target's encoding; lacking counts the characters without a form.
std::string textInTarget(std::string_view utf8, const TextTarget& target, std::size_t* lacking = nullptr);

} // namespace folidex
