#include "app/tasks/ebook/TabsPage.h"

#include "app/PageKit.h"
#include "app/UpDown.h"

#include <QButtonGroup>
#include <QLabel>
#include <QRadioButton>

namespace folidex::app {

namespace {

// A count of an up-down, shown beside it.
QLabel* shownCount(QWidget* page, UpDown* upDown, const char* name, QRect place) {
    QLabel* shown = makeLabel(page, name, QString::number(upDown->position()), place);
    shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QObject::connect(upDown, &UpDown::valueChanged, shown,
                     [shown](int value) { shown->setText(QString::number(value)); });
    return shown;
}

} // namespace

TabsPage::TabsPage(QWidget* parent) : TaskPage("p1p4", parent) {
    makeTitle(this, "p1Title5", QStringLiteral("Tabs(0x09) Translation"));
    QRadioButton* keepTabs = makeRadio(this, "F31", QStringLiteral("None"), pageRow(28));
    QRadioButton* tabBreaks =
        makeRadio(this, "F32", QStringLiteral("Convert to"), QRect(kPageRowX, 50, 86, kPageRowHeight));
    setAccessible(tabBreaks, QStringLiteral("Convert to line breaks"), QStringLiteral("Each tab becomes line breaks"));
    breaksPerTab = new UpDown(this, 1, 10, 1);
    breaksPerTab->setObjectName("UD1");
    breaksPerTab->setGeometry(104, 49, 15, 20);
    setAccessible(breaksPerTab, QStringLiteral("Line breaks per tab"),
                  QStringLiteral("How many line breaks a tab becomes, 1 to 10"));
    shownCount(this, breaksPerTab, "LF31", QRect(124, 51, 20, 16));
    makeLabel(this, "LF31Unit", QStringLiteral("Line-Breaks"), QRect(150, 51, 110, 16));
    QRadioButton* tabSpaces =
        makeRadio(this, "F33", QStringLiteral("Convert to"), QRect(kPageRowX, 74, 86, kPageRowHeight));
    setAccessible(tabSpaces, QStringLiteral("Convert to spaces"), QStringLiteral("Each tab becomes spaces"));
    spacesPerTab = new UpDown(this, 2, 50, 5);
    spacesPerTab->setObjectName("UD2");
    spacesPerTab->setGeometry(104, 73, 15, 20);
    setAccessible(spacesPerTab, QStringLiteral("Spaces per tab"),
                  QStringLiteral("How many spaces a tab becomes, 2 to 50"));
    shownCount(this, spacesPerTab, "LF32", QRect(124, 75, 20, 16));
    makeLabel(this, "LF32Unit", QStringLiteral("Spaces"), QRect(150, 75, 110, 16));
    makeTips(this, QStringLiteral("Tips:\nDisplay a Tabs(0x09) in some Palm e-Book reader may cause messy, so you can "
                                  "translate it to some other symbol that easier to be recognized clearly."));
    tabs = makeGroup(this, {keepTabs, tabBreaks, tabSpaces});
    keepTabs->setChecked(true);
}

} // namespace folidex::app
