#include "core/Book.h"

#include <algorithm>

namespace folidex {

OffsetCursor::OffsetCursor(std::vector<Bookmark>* marks) : m_marks(marks && !marks->empty() ? marks : nullptr) {
    if (!m_marks)
        return;
    std::stable_sort(m_marks->begin(), m_marks->end(),
                     [](const Bookmark& a, const Bookmark& b) { return a.offset < b.offset; });
    m_input.reserve(m_marks->size());
    for (const Bookmark& m : *m_marks)
        m_input.push_back(m.offset);
}

void carryBookMarks(Book& book, const std::function<void(std::vector<Bookmark>& marks)>& step) {
    // An annotation's anchor is told from a bookmark by its name: a zero byte, which no bookmark name
    // holds (names end at one), then the annotation's index.
    std::vector<Bookmark> marks = std::move(book.bookmarks);
    for (std::size_t i = 0; i < book.annotations.size(); ++i)
        marks.push_back({std::string(1, '\0') + std::to_string(i), book.annotations[i].offset});
    step(marks);
    book.bookmarks.clear();
    for (Bookmark& m : marks) {
        if (!m.name.empty() && m.name.front() == '\0')
            book.annotations[std::stoul(m.name.substr(1))].offset = m.offset;
        else
            book.bookmarks.push_back(std::move(m));
    }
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
        if (at > text.size() || (at == text.size() && !text.empty()))
            continue;
        if (!kept.empty() && kept.back().offset >= at)
            continue;
        m.offset = at;
        kept.push_back(std::move(m));
    }
    marks = std::move(kept);
}

} // namespace folidex
