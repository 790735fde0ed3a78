// The parts of PrivateFolder that are the same on every system.
#include "platform/PrivateFolder.h"

#include <filesystem>
#include <utility>

namespace folidex {

PrivateFolder::PrivateFolder(PrivateFolder&& other) noexcept
    : m_path(std::exchange(other.m_path, {})), m_registration(std::move(other.m_registration)) {}

OutputFile PrivateFolder::output(std::string_view name, WhenTaken whenTaken) const {
    return OutputFile(file(name), OutputOptions(whenTaken).asPrivate());
}

void PrivateFolder::remove() noexcept {
    if (m_path.empty())
        return;
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec); // links inside are removed, not followed
    m_registration.release();
    m_path.clear();
}

void PrivateFolder::keep() noexcept {
    m_registration.release();
    m_path.clear();
}

} // namespace folidex
