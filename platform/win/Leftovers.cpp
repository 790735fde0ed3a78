// Leftovers on Windows: OutputFile's working files (".folidex-PID-N.tmp") whose process is gone. A
// private folder of a killed run stays: its name holds no machine, and the temporary folder is the
// user's own there.
#include "platform/Leftovers.h"

#include "platform/Files.h"

#include <cstdlib>
#include <mutex>
#include <set>
#include <windows.h>

namespace folidex {

int sweepLeftovers(const std::string& folder) noexcept {
    constexpr char kPrefix[] = ".folidex-";
    int removed = 0;
    WIN32_FIND_DATAA data{};
    const HANDLE find = ::FindFirstFileA((withTrailingSeparator(folder) + kPrefix + "*.tmp").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    do {
        const unsigned long pid = std::strtoul(data.cFileName + sizeof kPrefix - 1, nullptr, 10);
        if (pid == 0 || pid == ::GetCurrentProcessId())
            continue;
        if (const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, pid)) {
            ::CloseHandle(process);
            continue;
        }
        if (::GetLastError() == ERROR_INVALID_PARAMETER &&
            ::DeleteFileA((withTrailingSeparator(folder) + data.cFileName).c_str()))
            ++removed;
    } while (::FindNextFileA(find, &data));
    ::FindClose(find);
    return removed;
}

void sweepLeftoversOnce(const std::string& folder) noexcept {
    static std::mutex mutex;
    static std::set<std::string> swept;
    {
        const std::lock_guard lock(mutex);
        if (!swept.insert(folder).second)
            return;
    }
    sweepLeftovers(folder);
}

void sweepLeftoversAtStart() noexcept {
    try {
        sweepLeftovers(tempDirectory());
    } catch (...) {
    }
}

} // namespace folidex
