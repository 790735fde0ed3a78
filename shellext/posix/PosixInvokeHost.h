#pragma once
// InvokeHost on a POSIX system: the list file in the user's own runtime folder (runtimeDirectory(),
// else the temporary folder), created exclusively; the program
// found through "Path" or beside this executable; started with posix_spawn in a session of its own,
// so it outlives the file manager's handler process. No shell is involved at any point.
#include "shellext/ContextMenu.h"

#include <string>

namespace folidex::shellext {

class PosixInvokeHost : public InvokeHost {
public:
    std::string temporaryFolder() override;
    CreateOutcome createNew(const std::string& path, std::string_view content) override;
    std::string programFolderSetting() override;
    std::string fallbackFolder() override; // the folder of the running executable
    std::string programFileName() override;
    char separator() override;
    void start(const std::string& program, const std::string& listFile, const std::string& workDirectory) override;

    // Why the last list file could not be written or the last start failed; empty when they worked.
    const std::string& createError() const { return m_createError; }
    const std::string& startError() const { return m_startError; }

private:
    std::string m_createError;
    std::string m_startError;
};

} // namespace folidex::shellext
