#pragma once
#include "app/tasks/TaskPage.h"

class QButtonGroup;

namespace folidex::app {

class UpDown;

// What becomes of a tab: kept, or a number of line breaks or spaces.
class TabsPage : public TaskPage {
    Q_OBJECT
public:
    explicit TabsPage(QWidget* parent);
    QButtonGroup* tabs;
    UpDown* breaksPerTab;
    UpDown* spacesPerTab;
};

} // namespace folidex::app
