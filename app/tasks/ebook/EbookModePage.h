#pragma once
#include "app/tasks/TaskPage.h"

class QButtonGroup;

namespace folidex::app {

// "Convert files" or "Quick Convert": Next shows the editor for the latter, else passes it by.
class EbookModePage : public TaskPage {
    Q_OBJECT
public:
    explicit EbookModePage(QWidget* parent);
    void leadsTo(const QWidget* editor, const QWidget* save);
    int nextId() const override;
    bool isQuick() const;
    void setQuick(bool quick);

private:
    QButtonGroup* m_mode;
    const QWidget* m_editor = nullptr;
    const QWidget* m_save = nullptr;
};

} // namespace folidex::app
