#pragma once
// InvokeHost on Windows: GetTempPath, CreateFile with CREATE_NEW, "Path" from the registry opened
// for reading, and ShellExecute with the list file's path in double quotes.
#include "shellext/ContextMenu.h"

namespace folidex::shellext::win {

class Win32InvokeHost : public InvokeHost {
public:
    std::string temporaryFolder() override;
    CreateOutcome createNew(const std::string& path, std::string_view content) override;
    std::string programFolderSetting() override;
    std::string fallbackFolder() override; // none: a missing "Path" leaves the bare program name
    std::string programFileName() override;
    char separator() override;
    void start(const std::string& program, const std::string& listFile, const std::string& workDirectory) override;
};

} // namespace folidex::shellext::win
