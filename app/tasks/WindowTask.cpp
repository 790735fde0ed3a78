#include "app/tasks/WindowTask.h"

#include "app/AnsiText.h"
#include "app/FileFilters.h"
#include "app/RunResults.h"
#include "app/SourceList.h"

namespace folidex::app {

OpenFilter WindowTask::openFilter() const {
    return {SetOFile(false, false, false), true};
}

void WindowTask::acceptClosing(const TaskReport& report, SourceList& list) {
    list.removeEntries(doneEntries(report));
}

void WindowTask::storeLastFolder(StoredValues& values, const char* name) {
    std::string folder = toNativePath(m_lastFolder);
    values.text(name, folder);
    if (values.isLoading()) {
        m_lastFolder = fromNativePath(folder);
    }
}

} // namespace folidex::app
