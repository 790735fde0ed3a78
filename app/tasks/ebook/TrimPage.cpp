#include "app/tasks/ebook/TrimPage.h"

#include "app/PageKit.h"

#include <QButtonGroup>

namespace folidex::app {

TrimPage::TrimPage(QWidget* parent) : TaskPage("p1p5", parent) {
    makeTitle(this, "F5", QStringLiteral("Trim the line"));
    trim = makeGroup(this, {makeRadio(this, "f5r0", QStringLiteral("None"), pageRow(28)),
                            makeRadio(this, "f5r1", QStringLiteral("Trim left"), pageRow(48)),
                            makeRadio(this, "f5r2", QStringLiteral("Trim right"), pageRow(68)),
                            makeRadio(this, "f5r3", QStringLiteral("Trim both"), pageRow(88))});
    makeTips(this, QStringLiteral("Tips:\nTrim means cut leading and trailing spaces. It is good for keep original "
                                  "formats and reduce size."));
    selectChoice(trim, 0);
}

} // namespace folidex::app
