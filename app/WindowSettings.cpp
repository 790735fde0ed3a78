/*
 * Copies the page settings between the controls and a WindowSettings value. Option groups are kept
 * as a number in the tag of their label; other radio groups are stored as the position of the
 * checked button. Setting a button from code emits no clicked signal, so applySettings calls the
 * page rules itself, and their order among the assignments matters. Since those rules may move a
 * choice, reading back can give another value than the one applied.
 */
#include "app/WindowSettings.h"

#include "app/EbookPages.h"
#include "app/MainWindow.h"
#include "app/MergePages.h"
#include "app/PageKit.h"
#include "app/RetrievePages.h"
#include "app/StoragePages.h"
#include "app/UnstorePage.h"
#include "app/UpDown.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace folidex::app {

namespace {

// Selects the button of a stored option value (the first one for any value outside the group),
// which copies its tag into the group's label as a click would; the label gets 0 for such a value.
void selectOption(QLabel* label, std::initializer_list<QRadioButton*> buttons, int value) {
    const int count = static_cast<int>(buttons.size());
    // With four buttons, 3 selects the last one, while 4 and -1 both select the first.
    const int index = value >= 0 && value < count ? value : 0;
    QRadioButton* button = *(buttons.begin() + index);
    button->setChecked(true);
    // The tag has to be copied by hand because readSettings reads the label and not the buttons.
    setTag(label, tagOf(button));
}

// Returns the position of the first checked button, or -1 for none. That position is the stored
// number, so callers must list the buttons in the order applySettings expects: F31, F32, F33 give
// 0, 1, 2.
int checkedIndex(std::initializer_list<const QRadioButton*> buttons) {
    int index = 0;
    for (const QRadioButton* button : buttons) {
        if (button->isChecked()) {
            return index;
        }
        ++index;
    }
    return -1;
}

// The type of the second argument chooses between this and the line-edit version below; both leave
// the control alone when the optional is empty.
template <typename T> void set(const std::optional<T>& value, QCheckBox* box) {
    if (value) {
        box->setChecked(*value);
    }
}

void set(const std::optional<QString>& value, QLineEdit* edit) {
    if (value) {
        edit->setText(*value);
    }
}

} // namespace

void applySettings(MainWindow& window, const WindowSettings& s) {
    EbookPages& p1 = *window.p1;
    if (s.Doc_O1) {
        selectOption(p1.F1, {p1.f1r0, p1.f1r1, p1.f1r2, p1.f1r3}, *s.Doc_O1);
    }
    if (s.Doc_O2) {
        selectOption(p1.F2, {p1.F2r0, p1.F2r1, p1.F2r2}, *s.Doc_O2);
    }
    // Any number other than 1 or 2 selects F31, so an unexpected stored value still ends in a
    // valid choice.
    if (s.Doc_O3) {
        (*s.Doc_O3 == 1 ? p1.F32 : *s.Doc_O3 == 2 ? p1.F33 : p1.F31)->setChecked(true);
    }
    if (s.Doc_O31) {
        p1.UD1->setPosition(*s.Doc_O31);
    }
    if (s.Doc_O32) {
        p1.UD2->setPosition(*s.Doc_O32);
    }
    // Written without condition, because setPosition emits nothing when the number is unchanged or
    // was never stored.
    p1.LF31->setText(QString::number(p1.UD1->position()));
    p1.LF32->setText(QString::number(p1.UD2->position()));
    if (s.Doc_O4) {
        selectOption(p1.F4, {p1.f4r0, p1.f4r1, p1.f4r2}, *s.Doc_O4);
    }
    if (s.Doc_O5) {
        selectOption(p1.F5, {p1.f5r0, p1.f5r1, p1.f5r2, p1.f5r3}, *s.Doc_O5);
    }
    set(s.Doc_CO1, p1.O1);
    set(s.Doc_CO2, p1.O2);
    set(s.Doc_CO3, p1.O3);
    set(s.Doc_CO4, p1.O4);
    set(s.Doc_CO5, p1.O5);
    set(s.Doc_CO6, p1.O6);
    set(s.Doc_CO7, p1.o7);
    set(s.Doc_CO8, p1.o8);
    if (s.Doc_L) {
        (*s.Doc_L == 1 ? p1.L2 : *s.Doc_L == 2 ? p1.L3 : p1.L1)->setChecked(true);
    }
    // Run after the place button is set, since setChecked does not count as a click.
    p1.L1Click();

    set(s.Doc_LF, p1.Folder1);
    StoragePages& p3 = *window.p3;
    set(s.File_T5, p3.ZIPL2F);
    if (s.File_T7) {
        // Finds the last separator of either kind or the last colon. "C:\out\a.pdb" has its last
        // one at 6, so the first 7 characters, "C:\out\", are kept. With none found all three
        // searches give -1, and left(0) empties the edit.
        const qsizetype end =
            std::max(s.File_T7->lastIndexOf(QLatin1Char('/')),
                     std::max(s.File_T7->lastIndexOf(QLatin1Char('\\')), s.File_T7->lastIndexOf(QLatin1Char(':'))));
        window.p4->ToFileDir->setText(s.File_T7->left(end + 1));
    }
    RetrievePages& p2 = *window.p2;
    set(s.File_T9, p2.TxtDoc);
    set(s.File_T10, p2.udt);
    if (s.File_L1) {
        (*s.File_L1 == 1 ? p3.ZIPL2 : *s.File_L1 == 2 ? p3.ZIPL3 : p3.ZIPAI)->setChecked(true);
    }
    // If File_L1 is 1 while Dir2PDB is checked, ZIPL2 is selected above and this rule moves the
    // choice to ZIPL3; readSettings would then return 2.
    p3.destinationClick();
    set(s.File_C1, p2.aad);
    set(s.File_C2, p2.C4C2);
    // Runs before the stored choice between C4C2R1 and C4C2R2 is set, so that choice has the last
    // word.
    p2.C4C2Click();
    if (s.File_C3) {
        (*s.File_C3 ? p2.C4C2R1 : p2.C4C2R2)->setChecked(true);
    }
    p3.destinationClick();
    window.p6->destinationClick();
    // Comes after the destination is settled, as it enables or disables ZIPL2 and the archive
    // title by the naming choice, which is not among the stored settings.
    p3.namingClick();
}

WindowSettings readSettings(const MainWindow& window) {
    const EbookPages& p1 = *window.p1;
    WindowSettings s;
    // Taken from the label's tag, so it is the last value put there by selectOption or by a click.
    s.Doc_O1 = tagOf(p1.F1);
    s.Doc_O2 = tagOf(p1.F2);
    if (const int tab = checkedIndex({p1.F31, p1.F32, p1.F33}); tab >= 0) {
        s.Doc_O3 = tab;
    }
    s.Doc_O31 = p1.UD1->position();
    s.Doc_O32 = p1.UD2->position();
    s.Doc_O4 = tagOf(p1.F4);
    s.Doc_O5 = tagOf(p1.F5);
    s.Doc_CO1 = p1.O1->isChecked();
    s.Doc_CO2 = p1.O2->isChecked();
    s.Doc_CO3 = p1.O3->isChecked();
    s.Doc_CO4 = p1.O4->isChecked();
    s.Doc_CO5 = p1.O5->isChecked();
    s.Doc_CO6 = p1.O6->isChecked();
    s.Doc_CO7 = p1.o7->isChecked();
    s.Doc_CO8 = p1.o8->isChecked();
    if (const int place = checkedIndex({p1.L1, p1.L2, p1.L3}); place >= 0) {
        s.Doc_L = place;
    }
    s.Doc_LF = p1.Folder1->text();
    s.File_T5 = window.p3->ZIPL2F->text();
    s.File_T7 = window.p4->ToFileDir->text();
    s.File_T9 = window.p2->TxtDoc->text();
    s.File_T10 = window.p2->udt->isChecked();
    if (const int place = checkedIndex({window.p3->ZIPAI, window.p3->ZIPL2, window.p3->ZIPL3}); place >= 0) {
        s.File_L1 = place;
    }
    s.File_C1 = window.p2->aad->isChecked();
    s.File_C2 = window.p2->C4C2->isChecked();
    // False stands for C4C2R2, and is also stored when neither of the two is checked.
    s.File_C3 = window.p2->C4C2R1->isChecked();
    return s;
}

} // namespace folidex::app
