#pragma once
// The values a task keeps between runs, walked in one list per task for loading and for saving, so
// each value's name and the option it holds are written once (in the task's storedValues()).
//
// Loading: each value is read on its own. One of another type than expected leaves its option as it
// is; a missing one too, unless a default stands in for it (a missing text is empty). A stored choice
// number outside its choices means the first choice. Saving: every value is written in the order
// walked; a group with no button selected writes none. A value that cannot be written throws Error
// naming it.
#include "core/Choice.h"

#include <optional>
#include <string>

namespace folidex {
class RegistryKey;
}

namespace folidex::app {

class StoredValues {
public:
    static StoredValues loading(RegistryKey& key) { return StoredValues(key, true); }
    static StoredValues saving(RegistryKey& key) { return StoredValues(key, false); }

    bool isLoading() const { return m_loading; }

    template <class E> void choice(const char* name, E& value) {
        int number = choiceNumber(value);
        raw(name, number, std::nullopt, true);
        value = choiceFromNumber<E>(number);
    }
    // chosen: whether a button of the group is selected (none: nothing is saved); whenMissing: the
    // choice a missing value stands for.
    template <class E> void choice(const char* name, E& value, bool chosen, E whenMissing) {
        int number = choiceNumber(value);
        raw(name, number, choiceNumber(whenMissing), chosen);
        value = choiceFromNumber<E>(number);
    }
    // A number taken as it is, whatever range its control has.
    void number(const char* name, int& value) { raw(name, value, std::nullopt, true); }
    void flag(const char* name, bool& value);
    // folderOnly: only the text up to and including its last separator is loaded.
    void text(const char* name, std::string& value, bool folderOnly = false);

private:
    StoredValues(RegistryKey& key, bool loading) : m_key(key), m_loading(loading) {}
    void raw(const char* name, int& value, std::optional<int> whenMissing, bool saved);

    RegistryKey& m_key;
    bool m_loading;
};

} // namespace folidex::app
