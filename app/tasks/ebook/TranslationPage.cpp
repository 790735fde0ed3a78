#include "app/tasks/ebook/TranslationPage.h"

#include "app/PageKit.h"

#include <QButtonGroup>

namespace folidex::app {

TranslationPage::TranslationPage(QWidget* parent) : TaskPage("p1p3", parent) {
    makeTitle(this, "F2", QStringLiteral("CR/LF Translation"));
    translation = makeGroup(this, {makeRadio(this, "F2r0", QStringLiteral("None"), pageRow(28)),
                                   makeRadio(this, "F2r1", QStringLiteral("LF(0x0A) =>CR(0x0D)"), pageRow(48)),
                                   makeRadio(this, "F2r2", QStringLiteral("CR(0x0D) => LF(0x0A)"), pageRow(68))});
    makeTips(this, QStringLiteral("Tips:\nYou can translate between LF and CR."));
    selectChoice(translation, 0);
}

} // namespace folidex::app
