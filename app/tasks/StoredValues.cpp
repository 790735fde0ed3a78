#include "app/tasks/StoredValues.h"

#include "platform/Paths.h"
#include "platform/Registry.h"

#include <cstdint>

namespace folidex::app {

void StoredValues::raw(const char* name, int& value, std::optional<int> whenMissing, bool saved) {
    if (!m_loading) {
        if (saved)
            m_key.writeDword(name, static_cast<std::uint32_t>(value));
        return;
    }
    const RegistryDword read = m_key.readDword(name);
    if (read.ok())
        value = static_cast<std::int32_t>(read.value);
    else if (read.status == RegistryStatus::Missing && whenMissing)
        value = *whenMissing;
}

void StoredValues::flag(const char* name, bool& value) {
    if (!m_loading) {
        m_key.writeDword(name, value ? 1 : 0);
        return;
    }
    if (const RegistryDword read = m_key.readDword(name); read.ok())
        value = read.value != 0;
}

void StoredValues::text(const char* name, std::string& value, bool folderOnly) {
    if (!m_loading) {
        m_key.writeString(name, value);
        return;
    }
    const RegistryString read = m_key.readString(name);
    if (read.ok())
        value = folderOnly ? directoryPart(read.text) : read.text;
    else if (read.status == RegistryStatus::Missing)
        value.clear();
}

} // namespace folidex::app
