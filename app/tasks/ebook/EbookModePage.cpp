#include "app/tasks/ebook/EbookModePage.h"

#include "app/PageKit.h"

#include <QButtonGroup>
#include <QRadioButton>

namespace folidex::app {

EbookModePage::EbookModePage(QWidget* parent) : TaskPage("p1p0", parent) {
    makeLabel(
        this, "p1Text",
        QStringLiteral("Make e-Book\n\nYou may make e-Books from Text/HTML/MS Word files using batch work, simply "
                       "drag&drop them into the file list.\n\nIf you add a directory to the list, all files in "
                       "that directory will be merged into one HTML file before conversion."),
        QRect(8, 4, 263, 132), true);
    QRadioButton* files = makeRadio(this, "p1r1", QStringLiteral("Convert files"), pageRow(138));
    QRadioButton* quick = makeRadio(this, "p1r2", QStringLiteral("Quick Convert"), pageRow(158));
    m_mode = makeGroup(this, {files, quick});
    files->setChecked(true);
}

void EbookModePage::leadsTo(const QWidget* editor, const QWidget* save) {
    m_editor = editor;
    m_save = save;
}

int EbookModePage::nextId() const {
    // Converting files, the editor's page is passed by.
    return indexOf(isQuick() ? m_editor : m_save);
}

bool EbookModePage::isQuick() const {
    return choiceOf(m_mode) == 1;
}

void EbookModePage::setQuick(bool quick) {
    m_mode->button(quick ? 1 : 0)->setChecked(true);
}

} // namespace folidex::app
