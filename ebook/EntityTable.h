#pragma once
// The HTML entities that the conversion replaces: names matched exactly (letter case included),
// replacement bytes written as they are. There are no numeric forms.
#include <string>
#include <string_view>
#include <vector>

namespace folidex {

struct Entity {
    std::string name;
    std::string replacement;
};

class EntityTable {
public:
    // The replacement for a name, or nullptr when the table has no such entry.
    const std::string* find(std::string_view name) const;
    void add(std::string_view name, std::string_view replacement);
    void clear() { m_entries.clear(); }
    const std::vector<Entity>& entries() const { return m_entries; }

private:
    std::vector<Entity> m_entries;
};

// Fills the table with the 21 entities, in their fixed order (quot, amp, trade, ... ordm).
void addfilter(EntityTable& table);

// A table filled by addfilter, for callers that keep none of their own.
const EntityTable& standardEntityTable();

} // namespace folidex
