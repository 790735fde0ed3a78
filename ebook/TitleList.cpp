#include "ebook/TitleList.h"

#include "core/ByteText.h"

namespace folidex {

bool TitleList::contains(std::string_view title) const {
    return m_folded.count(asciiLower(title)) != 0;
}

void TitleList::add(std::string_view title) {
    m_titles.emplace_back(title);
    m_folded.insert(asciiLower(title));
}

void TitleList::clear() {
    m_titles.clear();
    m_folded.clear();
}

} // namespace folidex
