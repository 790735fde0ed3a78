/*
 * Carries out the system calls behind a context menu invocation: finding folders, creating a file
 * that must not exist yet, and starting the program. The class keeps no state, and the methods
 * that open a handle close it before they return. Folder lookups report failure as an empty string
 * and createNew by its outcome, while start reports nothing.
 */
#include "Win32InvokeHost.h"

#include "platform/SettingsKey.h"

#include <algorithm>
// windows.h comes first: the other Windows headers build on it.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on
#include <vector>

namespace folidex::shellext::win {

std::string Win32InvokeHost::temporaryFolder() {
    char buffer[1024];
    const DWORD n = GetTempPathA(sizeof buffer, buffer);
    // A buffer too small makes n the size needed, beyond the buffer's end.
    if (n == 0 || n >= sizeof buffer)
        return {};
    return std::string(buffer, n);
}

CreateOutcome Win32InvokeHost::createNew(const std::string& path, std::string_view content) {
    // CREATE_NEW tests for the name and takes it in one step, so two runs cannot both get the same
    // file.
    const HANDLE file =
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // A folder of that name answers "access denied": the name is taken all the same.
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ||
            (error == ERROR_ACCESS_DENIED && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES))
            return CreateOutcome::Exists;
        return CreateOutcome::Failed;
    }
    bool ok = true;
    std::size_t done = 0;
    while (ok && done < content.size()) {
        // At most 1 MiB goes into one write, which keeps the count within a DWORD; 2.5 MiB take
        // three. Empty content skips the loop and leaves an empty file.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content.size() - done, 1u << 20));
        DWORD written = 0;
        ok = WriteFile(file, content.data() + done, chunk, &written, nullptr) && written == chunk;
        done += written;
    }
    // The close comes first in the expression so that it happens after a failed write too. The
    // file was opened unshared, so it can be deleted only once closed.
    ok = CloseHandle(file) && ok;
    if (!ok) {
        DeleteFileA(path.c_str());
        return CreateOutcome::Failed;
    }
    return CreateOutcome::Created;
}

std::string Win32InvokeHost::programFolderSetting() {
    HKEY key = nullptr;
    const std::string keyName(kSettingsKey);
    if (RegOpenKeyExA(HKEY_CURRENT_USER, keyName.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    std::string result;
    DWORD type = 0;
    DWORD size = 0;
    const std::string valueName(kPathValue);
    // The first query gets the type and size, the second the data; the type is tested again
    // because the value may change in between.
    if (RegQueryValueExA(key, valueName.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ &&
        size > 0) {
        std::vector<char> data(size + 1, '\0'); // one more: a stored string need not end in a zero
        if (RegQueryValueExA(key, valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) ==
                ERROR_SUCCESS &&
            type == REG_SZ)
            result.assign(data.data()); // up to the first zero
    }
    RegCloseKey(key);
    return result;
}

std::string Win32InvokeHost::fallbackFolder() {
    return {};
}

std::string Win32InvokeHost::programFileName() {
    return "Folidex.exe";
}

char Win32InvokeHost::separator() {
    return '\\';
}

void Win32InvokeHost::start(const std::string& program, const std::string& listFile, const std::string& workDirectory) {
    const std::string parameters = quotedArgument(listFile);
    ShellExecuteA(GetDesktopWindow(), "open", program.c_str(), parameters.c_str(), workDirectory.c_str(),
                  SW_SHOWNORMAL);
}

} // namespace folidex::shellext::win
