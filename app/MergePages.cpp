/*
 * Builds four pages that collect the settings of a merge and converts them to a MergeOptions value
 * and back. In order, the pages hold the output name, the title, the two codes and the
 * destination. Each of the last three has a pair of radio buttons, and a click slot enables just
 * the fields that belong to the chosen button. The constructor and setOptions call these slots
 * themselves, because setting a button from code does not emit clicked.
 */
#include "app/MergePages.h"

#include "app/AnsiText.h"
#include "app/PageKit.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

namespace folidex::app {

MergePages::MergePages(QWidget* parent) : QStackedWidget(parent) {
    setObjectName("p6");

    auto* page = new QWidget(this);
    page->setObjectName("p6p0");
    addWidget(page);
    makeLabel(page, "p6Text",
              QStringLiteral("Merge\n\nThis function allows you combine all PDB files in the list into a large one. "
                             "But this is really not a common used function, so please make sure what is your want "
                             "before continue."),
              QRect(8, 4, 263, 112), true);
    makeLabel(page, "LMPDB", QStringLiteral("PDB file name"), QRect(16, 128, 240, 16));
    MPDB = makeEdit(page, "MPDB", QStringLiteral("Package.pdb"), QRect(16, 146, 246, 20));

    page = new QWidget(this);
    page->setObjectName("p6p1");
    addWidget(page);
    makeTitle(page, "LMTitle", QStringLiteral("Title"));
    // Radio buttons exclude each other within one parent widget. As each pair sits on its own
    // page, the pairs stay independent without button groups.
    MTR1 = makeRadio(page, "MTR1", QStringLiteral("Same as the first file"), QRect(16, 28, 250, 18));
    MTR2 = makeRadio(page, "MTR2", QStringLiteral("New"), QRect(16, 50, 250, 18));
    MTText = makeEdit(page, "MTText", QStringLiteral("Untitled"), QRect(34, 70, 228, 20), 31);
    MTR1->setChecked(true);

    // Page order follows addWidget, not the object names: p6p3 is added third and has index 2,
    // p6p2 comes after it with index 3.
    page = new QWidget(this);
    page->setObjectName("p6p3");
    addWidget(page);
    MCR1 = makeRadio(page, "MCR1", QStringLiteral("Same as the first file"), QRect(16, 28, 250, 18));
    MCR2 = makeRadio(page, "MCR2", QStringLiteral("New"), QRect(16, 50, 250, 18));
    makeLabel(page, "LMCC", QStringLiteral("Creator ID"), QRect(34, 75, 80, 16));
    MCC = makeEdit(page, "MCC", QStringLiteral("REAd"), QRect(120, 72, 60, 20), 4);
    makeLabel(page, "LMCT", QStringLiteral("Type"), QRect(34, 99, 80, 16));
    MCT = makeEdit(page, "MCT", QStringLiteral("TEXt"), QRect(120, 96, 60, 20), 4);
    MCR1->setChecked(true);

    page = new QWidget(this);
    page->setObjectName("p6p2");
    addWidget(page);
    MSR1 = makeRadio(page, "MSR1", QStringLiteral("Auto install to"), QRect(16, 26, 250, 18));
    UList3 = makeUserList(page, "UList3", QRect(34, 45, 228, 20));
    MSR2 = makeRadio(page, "MSR2", QStringLiteral("In follow directory"), QRect(16, 70, 250, 18));
    MSText = makeEdit(page, "MSText", defaultFolder(), QRect(34, 89, 204, 20));
    BTNB3 = makeGlyphButton(page, "BTNB3", Glyph::Browse, QRect(241, 89, 22, 20));
    MSR2->setChecked(true);

    for (QRadioButton* button : {MTR1, MTR2}) {
        connect(button, &QRadioButton::clicked, this, &MergePages::titleClick);
    }
    for (QRadioButton* button : {MCR1, MCR2}) {
        connect(button, &QRadioButton::clicked, this, &MergePages::codesClick);
    }
    for (QRadioButton* button : {MSR1, MSR2}) {
        connect(button, &QRadioButton::clicked, this, &MergePages::destinationClick);
    }
    connect(BTNB3, &QToolButton::clicked, this, [this] { browseFolder(window(), MSText); });
    // Brings the fields into line with the buttons checked above, so the title, the codes and the
    // user list start disabled.
    titleClick();
    codesClick();
    destinationClick();
}

// Reads each field whether enabled or not; the flags and the destination kind tell which values
// apply. With no users in the list, palmUser is -1.
MergeOptions MergePages::options() const {
    MergeOptions o;
    o.outputName = toNativePath(MPDB->text());
    o.newTitle = MTR2->isChecked();
    o.title = toUtf8(MTText->text());
    o.newType = o.newCreator = MCR2->isChecked(); // one choice for both codes
    o.creator = toAnsi(MCC->text());
    o.type = toAnsi(MCT->text());
    o.destination.kind = MSR1->isChecked() ? DestinationKind::PalmDesktopUser : DestinationKind::IntoFolder;
    o.destination.folder = toNativePath(MSText->text());
    o.destination.palmUser = UList3->currentIndex();
    return o;
}

// One pair of buttons stands for both code flags, so a value with only newType set selects MCR2,
// and options() then returns both flags as true.
void MergePages::setOptions(const MergeOptions& o) {
    MPDB->setText(fromNativePath(o.outputName));
    (o.newTitle ? MTR2 : MTR1)->setChecked(true);
    MTText->setText(QString::fromStdString(o.title));
    (o.newType || o.newCreator ? MCR2 : MCR1)->setChecked(true);
    MCC->setText(fromAnsi(o.creator));
    MCT->setText(fromAnsi(o.type));
    (o.destination.kind == DestinationKind::PalmDesktopUser ? MSR1 : MSR2)->setChecked(true);
    MSText->setText(fromNativePath(o.destination.folder));
    // A user index that does not fit the list leaves the present choice alone: with 2 users, 1 is
    // selected, while 2 and -1 are ignored.
    if (o.destination.palmUser >= 0 && o.destination.palmUser < UList3->count()) {
        UList3->setCurrentIndex(o.destination.palmUser);
    }
    titleClick();
    codesClick();
    destinationClick();
}

void MergePages::titleClick() {
    MTText->setEnabled(MTR2->isChecked());
}

void MergePages::codesClick() {
    MCC->setEnabled(MCR2->isChecked());
    MCT->setEnabled(MCR2->isChecked());
}

// The folder field and its browse button go together, and the user list is enabled exactly when
// they are not.
void MergePages::destinationClick() {
    UList3->setEnabled(MSR1->isChecked());
    MSText->setEnabled(MSR2->isChecked());
    BTNB3->setEnabled(MSR2->isChecked());
}

} // namespace folidex::app
