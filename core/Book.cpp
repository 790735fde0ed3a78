/*
 * Keeps places in a book's text correct while the text is being rewritten. carryBookMarks()
 * gathers bookmarks and annotation anchors into one list, lets the given step move the offsets,
 * and sorts the results back into the book; such a step can use an OffsetCursor for the moving.
 * settleBookmarks() tidies a list against its text and expects it in offset order.
 */
#include "core/Book.h"

#include <algorithm>
#include <string>

namespace folidex {

OffsetCursor::OffsetCursor(std::vector<Bookmark>* marks) : m_marks(marks && !marks->empty() ? marks : nullptr) {
    if (!m_marks)
        return;
    std::stable_sort(m_marks->begin(), m_marks->end(),
                     [](const Bookmark& a, const Bookmark& b) { return a.offset < b.offset; });
    // reach() overwrites the offsets in the vector with output positions, so comparisons need this
    // copy of the input ones.
    m_input.reserve(m_marks->size());
    for (const Bookmark& m : *m_marks)
        m_input.push_back(m.offset);
}

void carryBookMarks(Book& book, const std::function<void(std::vector<Bookmark>& marks)>& step) {
    // Each place goes through step under a name of its own, its index (the bookmarks first, then the
    // annotations' anchors): whatever bytes the book's names hold, none is taken for another place.
    const std::size_t bookmarkCount = book.bookmarks.size();
    std::vector<Bookmark> marks;
    marks.reserve(bookmarkCount + book.annotations.size());
    for (std::size_t i = 0; i < bookmarkCount; ++i)
        marks.push_back({std::to_string(i), book.bookmarks[i].offset});
    for (std::size_t i = 0; i < book.annotations.size(); ++i)
        marks.push_back({std::to_string(bookmarkCount + i), book.annotations[i].offset});
    step(marks);
    std::vector<Bookmark> bookmarks;
    bookmarks.reserve(bookmarkCount);
    for (const Bookmark& m : marks) {
        // The name is the index given above, so the order step left does not matter. With two
        // bookmarks, "2" is annotation 0. Step must leave the names alone.
        const std::size_t i = std::stoul(m.name);
        if (i < bookmarkCount)
            bookmarks.push_back({std::move(book.bookmarks[i].name), m.offset});
        else
            book.annotations[i - bookmarkCount].offset = m.offset;
    }
    book.bookmarks = std::move(bookmarks);
    const auto byOffset = [](const auto& a, const auto& b) { return a.offset < b.offset; };
    std::stable_sort(book.bookmarks.begin(), book.bookmarks.end(), byOffset);
    std::stable_sort(book.annotations.begin(), book.annotations.end(), byOffset);
}

void settleBookmarks(std::vector<Bookmark>& marks, std::string_view text) {
    std::vector<Bookmark> kept;
    kept.reserve(marks.size());
    for (Bookmark& m : marks) {
        std::size_t at = m.offset;
        while (at < text.size() && (text[at] == '\r' || text[at] == '\n' || text[at] == ' ' || text[at] == '\t'))
            ++at;
        // Only blanks followed, so there is no line to point at. An empty text keeps a bookmark at
        // 0.
        if (at > text.size() || (at == text.size() && !text.empty()))
            continue;
        // In "\n\nA" marks at 0 and 1 both move to 2, and the first one stays.
        if (!kept.empty() && kept.back().offset >= at)
            continue;
        m.offset = at;
        kept.push_back(std::move(m));
    }
    marks = std::move(kept);
}

} // namespace folidex
