#pragma once
// A page of a task's group that chooses the page Next goes to from it, as QWizardPage::nextId() does.
// Previous goes back to the first page whose next page is this one (WindowTask::previousPage).
#include <QWidget>

namespace folidex::app {

class TaskPage : public QWidget {
    Q_OBJECT
public:
    TaskPage(const char* name, QWidget* parent);

    // The index of the page Next shows: by default the next one of the group.
    virtual int nextId() const;

protected:
    // This page's index in its group, and another page's.
    int index() const { return indexOf(this); }
    int indexOf(const QWidget* page) const;
};

} // namespace folidex::app
