#pragma once
#include "app/tasks/TaskPage.h"

class QButtonGroup;
class QComboBox;

namespace folidex::app {

// The Chinese conversion, how the sources' text is read, and the handheld's code page.
class ChinesePage : public TaskPage {
    Q_OBJECT
public:
    explicit ChinesePage(QWidget* parent);
    QButtonGroup* chinese;
    QComboBox* sourceEncoding;
    QComboBox* codePage; // "auto", then the device code pages
};

} // namespace folidex::app
