#include "app/tasks/TransferChooser.h"

#include "app/PageKit.h"
#include "app/SkinObject.h"

#include <QLabel>
#include <QRadioButton>

namespace folidex::app {

TransferChooser::TransferChooser(QWidget* parent) : QStackedWidget(parent) {
    setObjectName("p30");
    auto* page = new QWidget(this);
    page->setObjectName("p30p0");
    addWidget(page);
    makeLabel(page, "p30Text",
              QStringLiteral("File Transfer\n\nThis function helps you store any file format in your handheld device."),
              QRect(8, 4, 263, 100), true);
    m_store = makeRadio(page, "p30r1", QStringLiteral("Convert binary file/directory to PDB for storage"),
                        QRect(16, 120, 258, 18));
    m_unstore = makeRadio(page, "p30r2", QStringLiteral("Retrieve binary file from PDB"), QRect(16, 142, 258, 18));
    m_store->setChecked(true);
}

int TransferChooser::skinButton() const {
    return SkinBinary;
}

std::optional<TaskId> TransferChooser::nextTask() const {
    return m_store->isChecked() ? TaskId::Store : TaskId::Unstore;
}

void TransferChooser::choose(TaskId task) {
    (task == TaskId::Unstore ? m_unstore : m_store)->setChecked(true);
}

void TransferChooser::storedValues(StoredValues& v) {
    storeLastFolder(v, "File_Dir30");
}

} // namespace folidex::app
