#pragma once
#include "app/tasks/TaskPage.h"

class QCheckBox;
class QComboBox;

namespace folidex::app {

// The conversion's flags and its compression.
class EbookOptionsPage : public TaskPage {
    Q_OBJECT
public:
    explicit EbookOptionsPage(QWidget* parent);
    // The compression's list only while compressing.
    void compressRule();
    QCheckBox* compress;
    QComboBox* compression; // ids: DocCompression
    QCheckBox* removeSpaces;
    QCheckBox* removeTags;
    QCheckBox* convertEntities;
    QCheckBox* titleFromText;
    QCheckBox* ignoreSingleBreaks;
    QCheckBox* deleteOriginal;
    QCheckBox* backup;
};

} // namespace folidex::app
