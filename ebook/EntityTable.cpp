/*
 * Maps entity names to replacement bytes by linear search over a small vector, with one table
 * filled on first use and shared by callers that keep none of their own.
 */
#include "ebook/EntityTable.h"

namespace folidex {

// On duplicate names the entry added first wins; the pointer holds only until the table is next
// changed.
const std::string* EntityTable::find(std::string_view name) const {
    for (const Entity& e : m_entries)
        if (e.name == name)
            return &e.replacement;
    return nullptr;
}

void EntityTable::add(std::string_view name, std::string_view replacement) {
    m_entries.push_back({std::string(name), std::string(replacement)});
}

// Clears first, so filling a table again leaves no duplicates.
void addfilter(EntityTable& table) {
    table.clear();
    table.add("quot", "\"");
    table.add("amp", "&");
    table.add("trade", "(TM)");
    table.add("nbsp", " ");
    table.add("middot", ".");
    table.add("lt", "<");
    table.add("gt", ">");
    table.add("pound", "\x80");
    table.add("copy", "(c)");
    table.add("laquo", "<<");
    table.add("shy", "-");
    table.add("macr", "-");
    table.add("raquo", ">>");
    table.add("frac12", "1/2");
    table.add("frac14", "1/4");
    table.add("frac34", "3/4");
    table.add("rsquo", "'");
    table.add("rdquo", "\"");
    table.add("lsquo", "'");
    table.add("ldquo", "\"");
    table.add("ordm", "'");
}

// Built once, at the first call, and constant afterwards.
const EntityTable& standardEntityTable() {
    static const EntityTable table = [] {
        EntityTable t;
        addfilter(t);
        return t;
    }();
    return table;
}

} // namespace folidex
