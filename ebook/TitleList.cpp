#include "ebook/TitleList.h"

namespace folidex {

std::string foldTitleCase(std::string_view title) {
    std::string s(title);
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool TitleList::contains(std::string_view title) const {
    return m_folded.count(foldTitleCase(title)) != 0;
}

void TitleList::add(std::string_view title) {
    m_titles.emplace_back(title);
    m_folded.insert(foldTitleCase(title));
}

void TitleList::clear() {
    m_titles.clear();
    m_folded.clear();
}

} // namespace folidex
