#include "platform/PrivateFolder.h"

#include "core/Error.h"
#include "platform/Files.h"

#include <filesystem>
#include <utility>
#include <windows.h>

namespace folidex {

PrivateFolder::PrivateFolder() {
    const std::string base = tempDirectory();
    // The folder inherits the user's profile permissions; the name is not predictable.
    for (int attempt = 0;; ++attempt) {
        const std::string name = base + "folidex-" + std::to_string(::GetCurrentProcessId()) + "-" +
                                 std::to_string(::GetTickCount64() + static_cast<unsigned>(attempt) * 7919u);
        if (::CreateDirectoryA(name.c_str(), nullptr)) {
            m_registration = CleanupRegistration(name, CleanupKind::Folder);
            m_path = withTrailingSeparator(name);
            return;
        }
        if (::GetLastError() != ERROR_ALREADY_EXISTS || attempt == 100)
            throw Error("Cannot create a private folder in \"" + base + "\": system error " +
                        std::to_string(::GetLastError()));
    }
}

} // namespace folidex
