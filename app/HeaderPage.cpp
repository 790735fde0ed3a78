/*
 * Builds the header page, keeps its dates and remembers the path of the file it shows. The
 * constructor lays out the controls and ends with ClearInfoP, so the page starts empty and
 * disabled. GetPDBInfo lets the adapter fill the controls and set m_shownPath; the Save button
 * hands that path to SavePDBInfo and clears the page after a successful write. Each date edit
 * carries its day in the property "day", which is what saving reads, while its text is only
 * derived from it.
 */
#include "app/HeaderPage.h"

#include "app/AnsiText.h"
#include "app/DateDialog.h"
#include "app/HeaderModelAdapter.h"
#include "app/PageKit.h"
#include "app/Prompter.h"
#include "core/PalmDatabase.h"
#include "core/PalmDate.h"
#include "info/HeaderInfo.h"

#include <QCheckBox>
#include <QDate>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>

namespace folidex::app {

namespace {

// The fields start below the closed box, at 25 + 23 + 4 = 52. The open box reaches down to 25 +
// 174 = 199 and so covers them and the Save button, which ends at 198.
constexpr int kBoxTop = 25;
constexpr int kBoxClosed = 23;
constexpr int kBoxOpen = 174;

// The user's short date form, always with a four-digit year so a shown date reads back unchanged.
QString dateFormat() {
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    // "dd/MM/yy" becomes "dd/MM/yyyy". The test is needed because a format that already has four
    // letters would otherwise have each pair doubled, giving eight.
    if (!format.contains(QLatin1String("yyyy"))) {
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    }
    return format;
}

} // namespace

HeaderPage::HeaderPage(Prompter& prompter, QWidget* parent) : QStackedWidget(parent), m_prompter(prompter) {
    setObjectName("p5");
    auto* page = new QWidget(this);
    page->setObjectName("ip1");
    addWidget(page);

    QLabel* ipText =
        makeLabel(page, "ipText", QStringLiteral("Please click on left listbox to see/modify file's information"),
                  QRect(4, 0, 271, kBoxTop), true);
    // Its two lines fit above the attributes box only a size smaller than the page's text.
    QFont small = ipText->font();
    small.setPixelSize(10);
    ipText->setFont(small);

    // Places a row's label two pixels below the top of its edit, which centres 16 pixels of label
    // roughly on 19 pixels of edit.
    const auto field = [page](const char* labelName, const char* label, int x, int y, int labelWidth) {
        makeLabel(page, labelName, QString::fromLatin1(label), QRect(x, y + 2, labelWidth, 16));
    };
    int y = kBoxTop + kBoxClosed + 4;
    field("LNewTitle", "Title", 4, y, 90);
    NewTitle = makeEdit(page, "NewTitle", QString(), QRect(96, y, 179, 19), 31);
    y += 21;
    field("LDt1", "Creation date", 4, y, 90);
    Dt1 = makeEdit(page, "Dt1", QString(), QRect(96, y, 155, 19));
    BtnDt1 = makeGlyphButton(page, "BtnDt1", Glyph::Calendar, QRect(253, y, 22, 19));
    y += 21;
    field("LDt2", "Modification date", 4, y, 90);
    Dt2 = makeEdit(page, "Dt2", QString(), QRect(96, y, 155, 19));
    BtnDt2 = makeGlyphButton(page, "BtnDt2", Glyph::Calendar, QRect(253, y, 22, 19));
    y += 21;
    field("LDt3", "Backup date", 4, y, 90);
    Dt3 = makeEdit(page, "Dt3", QString(), QRect(96, y, 155, 19));
    BtnDt3 = makeGlyphButton(page, "BtnDt3", Glyph::Calendar, QRect(253, y, 22, 19));
    y += 21;
    field("Lif1", "Modification", 4, y, 90);
    if1 = makeEdit(page, "if1", QString(), QRect(96, y, 70, 19), 9);
    field("Lnr1", "Records", 172, y, 50);
    nr1 = makeEdit(page, "nr1", QString(), QRect(222, y, 53, 19));
    y += 21;
    field("Lif2", "Database Type", 4, y, 90);
    if2 = makeEdit(page, "if2", QString(), QRect(96, y, 46, 19), 4);
    field("Lif3", "Creator ID", 150, y, 60);
    if3 = makeEdit(page, "if3", QString(), QRect(210, y, 46, 19), 4);
    BtnC3 = makeButton(page, "BtnC3", QStringLiteral("Save"), QRect(205, 180, 70, 18));

    // The dates change through setDay and not by typing, which keeps the text and the stored day
    // together.
    for (QLineEdit* edit : {Dt1, Dt2, Dt3, nr1}) {
        edit->setReadOnly(true);
    }
    // The tags tell the shared handler BtnDt1Click which edit a button belongs to.
    setTag(BtnDt1, 1);
    setTag(BtnDt2, 2);
    setTag(BtnDt3, 3);
    for (QToolButton* button : {BtnDt1, BtnDt2, BtnDt3}) {
        connect(button, &QToolButton::clicked, this, [this, button] { BtnDt1Click(tagOf(button)); });
    }
    // Up to nine digits are accepted, so the largest entry, 999999999, fits a signed 32-bit
    // number. The edit is the validator's parent and deletes it.
    if1->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), if1));
    if1->installEventFilter(this);
    nr1->installEventFilter(this);
    connect(BtnC3, &QPushButton::clicked, this, &HeaderPage::BtnC3Click);

    // The attributes box lies over the fields when open, so it is made last.
    attributesBox = new QFrame(page);
    attributesBox->setObjectName("Attributes");
    attributesBox->setFrameShape(QFrame::StyledPanel);
    attributesBox->setStyleSheet(
        QStringLiteral("QFrame#Attributes { background: #EAF3FD; border: 1px solid #5B86B8; border-radius: 3px; }"));
    attributesToggle = new QToolButton(attributesBox);
    attributesToggle->setObjectName("AttributesToggle");
    attributesToggle->setText(QStringLiteral("Attributes"));
    attributesToggle->setCheckable(true);
    attributesToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    attributesToggle->setArrowType(Qt::RightArrow);
    attributesToggle->setGeometry(2, 2, 267, 19);
    attributesToggle->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; "
                                                   "font-weight: bold; text-align: left; }"));
    // Two columns of eight: i = 10 gives column 1 and row 2, so ac11 sits at x 146 and y 24 + 2 *
    // 18 = 60. The index is also the bit number that the adapter reads and writes.
    for (int i = 0; i < 16; ++i) {
        const int column = i / 8;
        const int row = i % 8;
        ac[static_cast<std::size_t>(i)] =
            makeCheck(attributesBox, QStringLiteral("ac%1").arg(i + 1).toLatin1().constData(),
                      QString::fromLatin1(kAttributeNames[i]),
                      QRect(column == 0 ? 5 : 146, 24 + row * 18, column == 0 ? 139 : 122, 17), false);
    }
    connect(attributesToggle, &QToolButton::toggled, this, &HeaderPage::setAttributesOpen);
    // Sets the closed geometry and hides the check boxes, which toggled would not do here because
    // the button is already unchecked.
    setAttributesOpen(false);

    // Comes last because it touches the edits and check boxes, which must exist by then.
    ClearInfoP();
}

void HeaderPage::setAttributesOpen(bool open) {
    attributesBox->setGeometry(4, kBoxTop, 271, open ? kBoxOpen : kBoxClosed);
    attributesToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    // Keeps the button in step when the box is opened from code. That may emit toggled and enter
    // this method once more, but setting the same state again emits nothing, so it ends there.
    attributesToggle->setChecked(open);
    // Shut, the box shows only its title: its check boxes are hidden, so neither Tab nor the mouse
    // finds them clipped away under it.
    for (QCheckBox* box : ac) {
        box->setVisible(open);
    }
    // The fields are siblings of the box, so it has to be on top of them to cover them when open.
    attributesBox->raise();
}

bool HeaderPage::attributesOpen() const {
    // The height is the only record of the state, so it must be set through setAttributesOpen
    // alone.
    return attributesBox->height() == kBoxOpen;
}

QDate HeaderPage::dayOf(const QLineEdit* edit) {
    // Without the property the result is an invalid date, as after ClearInfoP.
    return edit->property("day").toDate();
}

void HeaderPage::setDate(QLineEdit* edit, std::int32_t palmDate) {
    const CalendarDate day = dayOfPalmDate(palmDate);
    setDay(edit, QDate(day.year, day.month, day.day));
}

void HeaderPage::setDay(QLineEdit* edit, QDate day) {
    // The edit keeps the day itself; its text is only for the eye, so no date format can change a
    // year when the page is saved.
    edit->setProperty("day", day);
    edit->setText(day.toString(dateFormat()));
}

void HeaderPage::BtnDt1Click(int tag) {
    QLineEdit* edit = tag == 1 ? Dt1 : (tag == 2 ? Dt2 : Dt3);
    const QDate shown = dayOf(edit);
    int year = shown.year();
    int month = shown.month();
    int day = shown.day();
    // The hook and the dialog both start from the shown day and leave their result in the same
    // three variables, so setDay below serves both.
    if (chooseDate) {
        chooseDate(year, month, day);
    } else {
        DateDialog dialog(window());
        dialog.setRange(1940, 2100);
        dialog.setDate(year, month, day);
        dialog.exec();
        year = dialog.year();
        month = dialog.month();
        day = dialog.day();
    }
    setDay(edit, QDate(year, month, day));
}

bool HeaderPage::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == if1 || watched == nr1) && event->type() == QEvent::KeyPress) {
        // if1KeyPress: only the digits pass of the typed characters; editing keys such as Backspace
        // and Delete keep working.
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Arrow keys carry no text and Backspace carries a control character, so both get through.
        // A typed "x" is printable and no digit, and returning true stops it before the edit sees
        // it. The comparison with 0 to 9 also shuts out digits of other scripts, which a general
        // digit test would accept.
        if (!text.isEmpty() && text[0].isPrint() && !(text[0] >= QLatin1Char('0') && text[0] <= QLatin1Char('9'))) {
            return true;
        }
    }
    return QStackedWidget::eventFilter(watched, event);
}

void HeaderPage::ClearInfoP() {
    for (QLineEdit* edit : {NewTitle, Dt1, Dt2, Dt3, if1, if2, if3, nr1}) {
        edit->clear();
    }
    for (QLineEdit* edit : {Dt1, Dt2, Dt3}) {
        // Clearing the text leaves the property alone; without this step dayOf would still return
        // the day of the previous file.
        edit->setProperty("day", QVariant());
    }
    for (QCheckBox* box : ac) {
        box->setChecked(false);
    }
    // With no path the Save handler returns at once, so a cleared page cannot write to the file it
    // showed before.
    m_shownPath.clear();
    // Disabling the page disables its child controls too; readHeaderInto enables it again.
    setEnabled(false);
}

void HeaderPage::GetPDBInfo(const QString& path) {
    // The path member is passed by reference, and the adapter changes it only when the page is to
    // stand for the new file.
    readHeaderInto(*this, path, m_prompter, m_shownPath);
}

bool HeaderPage::SavePDBInfo(const QString& path) {
    return writeHeaderFrom(*this, path, m_prompter);
}

void HeaderPage::BtnC3Click() {
    if (m_shownPath.isEmpty()) {
        return;
    }
    // The page is cleared only after a successful write. After a refusal the values and the path
    // stay, so the user can correct an entry and save again.
    if (SavePDBInfo(m_shownPath)) {
        ClearInfoP();
    }
}

} // namespace folidex::app
