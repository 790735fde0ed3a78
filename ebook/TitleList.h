#pragma once
// The titles given so far in one e-book batch. Titles are compared without regard to the letter
// case of the ASCII letters; other bytes (double-byte text, code-page letters) compare as they are.
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace folidex {

class TitleList {
public:
    bool contains(std::string_view title) const;
    void add(std::string_view title);
    void clear();
    std::size_t size() const { return m_titles.size(); }
    // In the order they were added.
    const std::vector<std::string>& titles() const { return m_titles; }

private:
    std::vector<std::string> m_titles;
    std::unordered_set<std::string> m_folded;
};

} // namespace folidex
