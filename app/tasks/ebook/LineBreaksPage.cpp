#include "app/tasks/ebook/LineBreaksPage.h"

#include "app/PageKit.h"
#include "ebook/EbookOptions.h"

#include <QButtonGroup>
#include <QCheckBox>

namespace folidex::app {

LineBreaksPage::LineBreaksPage(QWidget* parent) : TaskPage("p1p2", parent) {
    makeTitle(this, "F1", QStringLiteral("Remove LF/CR"));
    lineBreaks = makeGroup(this, {makeRadio(this, "f1r0", QStringLiteral("None"), pageRow(28)),
                                  makeRadio(this, "f1r1", QStringLiteral("Remove LF(0x0A)"), pageRow(48)),
                                  makeRadio(this, "f1r2", QStringLiteral("Remove CR(0x0D)"), pageRow(68)),
                                  makeRadio(this, "f1r3", QStringLiteral("Remove both"), pageRow(88))});
    reflow = makeCheck(this, "Reflow", QStringLiteral("Join the lines of each paragraph"), pageRow(108), false);
    setAccessible(reflow, reflow->text(),
                  QStringLiteral("Hard-wrapped lines joined with one space; blank lines, indented lines and "
                                 "sentence ends keep paragraphs apart, and verse keeps its lines"));
    makeTips(this, QStringLiteral("Tips:\nMost of Palm e-Book reader need only CR or LF to presents a line-breaks, so "
                                  "you can remove one of them for reduce file size."));
    selectChoice(lineBreaks, choiceNumber(LineBreakRemoval::CarriageReturns));
}

} // namespace folidex::app
