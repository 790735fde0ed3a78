#include "app/tasks/WindowTask.h"

#include "app/AnsiText.h"
#include "app/FileFilters.h"
#include "app/RunResults.h"
#include "app/SourceList.h"
#include "app/tasks/TaskPage.h"

#include <QStackedWidget>

namespace folidex::app {

int WindowTask::nextPage(int page) const {
    const auto* own = qobject_cast<const TaskPage*>(const_cast<WindowTask*>(this)->pages()->widget(page));
    return own != nullptr ? own->nextId() : page + 1;
}

int WindowTask::previousPage(int page) const {
    for (int before = 0; before < page; ++before) {
        if (nextPage(before) == page) {
            return before;
        }
    }
    return page - 1;
}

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
