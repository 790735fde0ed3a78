// The parts of the cleanup seam that are the same on every system.
#include "platform/Cleanup.h"

#include "platform/Files.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace folidex {

namespace {

// -1: no test asked; 0: counting; n: the process ends at point n.
std::atomic<long> g_killAt{-1};
std::atomic<long> g_pointsReached{0};
constexpr long kNamesKept = 4096;
const char* g_pointNames[kNamesKept];

} // namespace

void killPoint(const char* name) noexcept {
    const long at = g_killAt.load(std::memory_order_relaxed);
    if (at < 0)
        return;
    const long reached = g_pointsReached.fetch_add(1, std::memory_order_relaxed) + 1;
    if (reached <= kNamesKept)
        g_pointNames[reached - 1] = name;
    if (reached == at)
        endProcessAtOnce();
}

namespace testing {

void killAtPoint(long n) noexcept {
    g_pointsReached.store(0);
    g_killAt.store(n < 0 ? -1 : n);
}

long killPointsReached() noexcept {
    return g_pointsReached.load();
}

std::vector<std::string> killPointNames() {
    const long n = std::min(g_pointsReached.load(), kNamesKept);
    return std::vector<std::string>(g_pointNames, g_pointNames + n);
}

} // namespace testing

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
