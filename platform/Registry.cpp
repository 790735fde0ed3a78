// What RegistryKey is on every system: an open key's path, and closed keys.
#include "platform/Registry.h"

#include "platform/RegistryKeyImpl.h"

#include <utility>

namespace folidex {

const char* registryRootName(RegistryRoot root) {
    switch (root) {
    case RegistryRoot::CurrentUser:
        return "HKEY_CURRENT_USER";
    case RegistryRoot::ClassesRoot:
        return "HKEY_CLASSES_ROOT";
    case RegistryRoot::LocalMachine:
        return "HKEY_LOCAL_MACHINE";
    }
    return "HKEY_CURRENT_USER";
}

RegistryKey::RegistryKey() = default;
RegistryKey::RegistryKey(std::unique_ptr<Impl> impl, std::string whyClosed)
    : m_impl(std::move(impl)), m_whyClosed(std::move(whyClosed)) {}
RegistryKey::~RegistryKey() = default;
RegistryKey::RegistryKey(RegistryKey&&) noexcept = default;
RegistryKey& RegistryKey::operator=(RegistryKey&&) noexcept = default;

bool RegistryKey::isOpen() const {
    return m_impl != nullptr;
}

std::string RegistryKey::path() const {
    return m_impl ? m_impl->path : std::string();
}

void RegistryKey::close() {
    m_impl.reset();
    m_whyClosed.clear();
}

} // namespace folidex
