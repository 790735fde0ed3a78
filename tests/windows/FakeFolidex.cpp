// Stands in for Folidex.exe in the DLL tests: writes the command line it was started with and its
// working directory to "started.txt" beside itself, then ends.
#include <string>
// windows.h comes first: the other Windows headers build on it.
// clang-format off
#include <windows.h>
// clang-format on

int main() {
    char self[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string folder(self, n);
    folder.resize(folder.rfind('\\') + 1);
    char cwd[MAX_PATH];
    const DWORD c = GetCurrentDirectoryA(MAX_PATH, cwd);
    const std::string text = std::string(GetCommandLineA()) + "\r\n" + std::string(cwd, c) + "\r\n";
    // Written under another name and renamed, so the test never reads half of it.
    const std::string part = folder + "started.part";
    const HANDLE file = CreateFileA(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
    return MoveFileExA(part.c_str(), (folder + "started.txt").c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
