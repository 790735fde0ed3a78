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
