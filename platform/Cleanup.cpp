// The parts of the cleanup seam that are the same on every system.
#include "platform/Cleanup.h"

#include "platform/Files.h"

#include <utility>

namespace folidex {

CleanupRegistration::CleanupRegistration(CleanupRegistration&& other) noexcept : m_slot(other.m_slot) {
    other.m_slot = -1;
}

CleanupRegistration& CleanupRegistration::operator=(CleanupRegistration&& other) noexcept {
    if (this != &other) {
        release();
        m_slot = other.m_slot;
        other.m_slot = -1;
    }
    return *this;
}

ProcessGroupRegistration::ProcessGroupRegistration(ProcessGroupRegistration&& other) noexcept
    : m_slot(std::exchange(other.m_slot, -1)), m_group(other.m_group) {}

ProcessGroupRegistration& ProcessGroupRegistration::operator=(ProcessGroupRegistration&& other) noexcept {
    if (this != &other) {
        release();
        m_slot = std::exchange(other.m_slot, -1);
        m_group = other.m_group;
    }
    return *this;
}

TemporaryFile::TemporaryFile(std::string path) {
    m_registration = CleanupRegistration(path, CleanupKind::File);
    m_path = std::move(path);
}

TemporaryFile::TemporaryFile(std::string path, CleanupRegistration registration)
    : m_path(std::move(path)), m_registration(std::move(registration)) {}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : m_path(std::exchange(other.m_path, {})), m_registration(std::move(other.m_registration)) {}

TemporaryFile& TemporaryFile::operator=(TemporaryFile&& other) noexcept {
    if (this != &other) {
        remove();
        m_path = std::exchange(other.m_path, {});
        m_registration = std::move(other.m_registration);
    }
    return *this;
}

bool TemporaryFile::remove() noexcept {
    if (m_path.empty())
        return true;
    const bool gone = removeFile(m_path) || !pathExists(m_path);
    m_registration.release();
    m_path.clear();
    return gone;
}

void TemporaryFile::keep() noexcept {
    m_registration.release();
    m_path.clear();
}

} // namespace folidex
