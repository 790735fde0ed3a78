#pragma once
#include "app/tasks/TaskPage.h"

class QButtonGroup;

namespace folidex::app {

// Whether the conversion turns line feeds into carriage returns or back.
class TranslationPage : public TaskPage {
    Q_OBJECT
public:
    explicit TranslationPage(QWidget* parent);
    QButtonGroup* translation;
};

} // namespace folidex::app
