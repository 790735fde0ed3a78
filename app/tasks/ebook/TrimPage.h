#pragma once
#include "app/tasks/TaskPage.h"

class QButtonGroup;

namespace folidex::app {

// The spaces cut from the lines' ends.
class TrimPage : public TaskPage {
    Q_OBJECT
public:
    explicit TrimPage(QWidget* parent);
    QButtonGroup* trim;
};

} // namespace folidex::app
