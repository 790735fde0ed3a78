// Cleanup on Windows: a console control handler (Ctrl-C, closing the console) removes the
// registered paths; it runs on a thread of its own, so a lock is enough.
#include "platform/Cleanup.h"

#include "core/Error.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <utility>
#include <windows.h>

namespace folidex {

namespace {

std::mutex g_mutex;
std::map<int, std::pair<std::string, CleanupKind>> g_paths;
int g_next = 0;

BOOL WINAPI onConsoleEvent(DWORD) {
    removeRegisteredPaths();
    return FALSE; // the default handler then ends the process
}

} // namespace

CleanupRegistration::CleanupRegistration(const std::string& path, CleanupKind kind) {
    std::lock_guard lock(g_mutex);
    m_slot = g_next++;
    g_paths[m_slot] = {path, kind};
}

void CleanupRegistration::release() noexcept {
    if (m_slot < 0)
        return;
    std::lock_guard lock(g_mutex);
    g_paths.erase(m_slot);
    m_slot = -1;
}

void removeRegisteredPaths() noexcept {
    std::lock_guard lock(g_mutex);
    for (const auto& [slot, entry] : g_paths)
        if (entry.second == CleanupKind::File)
            ::DeleteFileA(entry.first.c_str());
    for (const auto& [slot, entry] : g_paths) {
        if (entry.second == CleanupKind::Folder) {
            std::error_code ec;
            std::filesystem::remove_all(entry.first, ec);
        }
    }
    g_paths.clear();
}

// Windows has no process groups to end; a converter there is an automation object.
ProcessGroupRegistration::ProcessGroupRegistration(long) noexcept {}

void ProcessGroupRegistration::release() noexcept {
    m_slot = -1;
}

void endProcessAtOnce() noexcept {
    ::TerminateProcess(::GetCurrentProcess(), 128 + 9);
    ::ExitProcess(128 + 9);
}

void installInterruptCleanup() {
    ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

} // namespace folidex
