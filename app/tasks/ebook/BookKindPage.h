#pragma once
#include "app/tasks/TaskPage.h"

class QButtonGroup;
class QComboBox;

namespace folidex::app {

// The kind of book made (DOC, zTXT, Plucker) and the handheld a Plucker book's pictures are for.
class BookKindPage : public TaskPage {
    Q_OBJECT
public:
    explicit BookKindPage(QWidget* parent);
    // The handheld's list only for a Plucker book.
    void deviceRule();
    QButtonGroup* format; // ids: EbookFormat
    QComboBox* device;    // ids: HandheldDevice
};

} // namespace folidex::app
