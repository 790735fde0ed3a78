#include "app/tasks/TaskPage.h"

#include <QStackedWidget>

namespace folidex::app {

TaskPage::TaskPage(const char* name, QWidget* parent) : QWidget(parent) {
    setObjectName(name);
}

int TaskPage::nextId() const {
    return index() + 1;
}

int TaskPage::indexOf(const QWidget* page) const {
    const auto* group = qobject_cast<const QStackedWidget*>(parentWidget());
    return group != nullptr ? group->indexOf(const_cast<QWidget*>(page)) : -1;
}

} // namespace folidex::app
