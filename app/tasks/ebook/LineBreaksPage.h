#pragma once
#include "app/tasks/TaskPage.h"

class QButtonGroup;
class QCheckBox;

namespace folidex::app {

// Which line breaks the conversion removes, and whether it joins the lines of a paragraph.
class LineBreaksPage : public TaskPage {
    Q_OBJECT
public:
    explicit LineBreaksPage(QWidget* parent);
    QButtonGroup* lineBreaks;
    QCheckBox* reflow;
};

} // namespace folidex::app
