#include "app/tasks/HeaderTask.h"

#include "app/AnsiText.h"
#include "app/DateDialog.h"
#include "app/FileFilters.h"
#include "app/PageKit.h"
#include "app/Prompter.h"
#include "app/SkinObject.h"
#include "app/SourceList.h"
#include "app/WindowScale.h"
#include "core/PalmDatabase.h"
#include "core/PalmDate.h"
#include "info/HeaderInfo.h"

#include <QCheckBox>
#include <QDate>
#include <QFileInfo>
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

constexpr int kBoxTop = 25;
constexpr int kBoxClosed = 23;
constexpr int kBoxOpen = 174;

const QString kPrompt = QStringLiteral("Please click on left listbox to see/modify file's information");

// The user's short date form, always with a four-digit year so a shown date reads back unchanged.
QString dateFormat() {
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy"))) {
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    }
    return format;
}

QString trimControls(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text[start].unicode() <= 0x20) {
        ++start;
    }
    while (end > start && text[end - 1].unicode() <= 0x20) {
        --end;
    }
    return text.mid(start, end - start);
}

CalendarDate shownDay(const QLineEdit* edit) {
    const QDate date = HeaderTask::dayOf(edit);
    return CalendarDate{date.year(), date.month(), date.day()};
}

void setDate(QLineEdit* edit, std::int32_t palmDate, void (*setDay)(QLineEdit*, QDate)) {
    const CalendarDate day = dayOfPalmDate(palmDate);
    setDay(edit, QDate(day.year, day.month, day.day));
}

} // namespace

HeaderTask::HeaderTask(Prompter& prompter, const DeviceCodePage& codePage, QWidget* parent)
    : QStackedWidget(parent), m_prompter(prompter), m_codePage(codePage) {
    setObjectName("p5");
    auto* page = new QWidget(this);
    page->setObjectName("ip1");
    addWidget(page);

    m_note = makeLabel(page, "ipText", kPrompt, QRect(4, 0, 271, kBoxTop), true);
    // Its two lines fit above the attributes box only a size smaller than the page's text.
    QFont small = m_note->font();
    small.setPixelSize(10);
    m_note->setFont(small);

    const auto field = [page](const char* labelName, const char* label, int x, int y, int labelWidth) {
        makeLabel(page, labelName, QString::fromLatin1(label), QRect(x, y + 2, labelWidth, 16));
    };
    const auto edit = [page](const char* name, QRect place, int maxLength, const char* accessibleName) {
        QLineEdit* e = makeEdit(page, name, QString(), place, maxLength);
        setAccessible(e, QString::fromLatin1(accessibleName));
        return e;
    };
    const auto dateButton = [page](const char* name, int y, const char* what) {
        return makeGlyphButton(page, name, Glyph::Calendar, QRect(253, y, 22, 19), QString(),
                               QStringLiteral("Choose the %1").arg(QString::fromLatin1(what)));
    };
    int y = kBoxTop + kBoxClosed + 4;
    field("LNewTitle", "Title", 4, y, 90);
    m_title = edit("NewTitle", QRect(96, y, 179, 19), 31, "Title");
    y += 21;
    field("LDt1", "Creation date", 4, y, 90);
    m_created = edit("Dt1", QRect(96, y, 155, 19), 0, "Creation date");
    QToolButton* chooseCreated = dateButton("BtnDt1", y, "creation date");
    y += 21;
    field("LDt2", "Modification date", 4, y, 90);
    m_modified = edit("Dt2", QRect(96, y, 155, 19), 0, "Modification date");
    QToolButton* chooseModified = dateButton("BtnDt2", y, "modification date");
    y += 21;
    field("LDt3", "Backup date", 4, y, 90);
    m_backedUp = edit("Dt3", QRect(96, y, 155, 19), 0, "Backup date");
    QToolButton* chooseBackedUp = dateButton("BtnDt3", y, "backup date");
    y += 21;
    field("Lif1", "Modification", 4, y, 90);
    m_modificationNumber = edit("if1", QRect(96, y, 70, 19), 9, "Modification number");
    field("Lnr1", "Records", 172, y, 50);
    m_records = edit("nr1", QRect(222, y, 53, 19), 0, "Records");
    y += 21;
    field("Lif2", "Database Type", 4, y, 90);
    m_type = edit("if2", QRect(96, y, 46, 19), 4, "Database Type");
    field("Lif3", "Creator ID", 150, y, 60);
    m_creator = edit("if3", QRect(210, y, 46, 19), 4, "Creator ID");
    // What the type and creator say the database is; under the attributes box when that is open.
    m_kind = makeLabel(page, "ipKind", QString(), QRect(4, 181, 196, 16));
    m_kind->lower();
    m_save = makeButton(page, "BtnC3", QStringLiteral("Save"), QRect(205, 180, 70, 18));
    setAccessible(m_save, QStringLiteral("Save"), QStringLiteral("Write the header into the database"));

    for (QLineEdit* e : {m_created, m_modified, m_backedUp, m_records}) {
        e->setReadOnly(true);
    }
    connect(chooseCreated, &QToolButton::clicked, this, [this] { chooseDay(m_created); });
    connect(chooseModified, &QToolButton::clicked, this, [this] { chooseDay(m_modified); });
    connect(chooseBackedUp, &QToolButton::clicked, this, [this] { chooseDay(m_backedUp); });
    m_modificationNumber->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), m_modificationNumber));
    m_modificationNumber->installEventFilter(this);
    m_records->installEventFilter(this);
    connect(m_save, &QPushButton::clicked, this, &HeaderTask::saveClicked);

    // The attributes box lies over the fields when open, so it is made last.
    m_attributesBox = new QFrame(page);
    m_attributesBox->setObjectName("Attributes");
    m_attributesBox->setFrameShape(QFrame::StyledPanel);
    m_attributesBox->setStyleSheet(
        QStringLiteral("QFrame#Attributes { background: #EAF3FD; border: 1px solid #5B86B8; border-radius: 3px; }"));
    m_attributesToggle = new QToolButton(m_attributesBox);
    m_attributesToggle->setObjectName("AttributesToggle");
    m_attributesToggle->setText(QStringLiteral("Attributes"));
    setAccessible(m_attributesToggle, QStringLiteral("Attributes"), QStringLiteral("Show or hide the attributes"));
    m_attributesToggle->setCheckable(true);
    m_attributesToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_attributesToggle->setArrowType(Qt::RightArrow);
    m_attributesToggle->setGeometry(2, 2, 267, 19);
    m_attributesToggle->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; "
                                                     "font-weight: bold; text-align: left; }"
                                                     "QToolButton:focus { border: 2px solid #0A246A; }"));
    for (int i = 0; i < 16; ++i) {
        const int column = i / 8;
        const int row = i % 8;
        m_attributes[static_cast<std::size_t>(i)] =
            makeCheck(m_attributesBox, QStringLiteral("ac%1").arg(i + 1).toLatin1().constData(),
                      QString::fromLatin1(kAttributeNames[i]),
                      QRect(column == 0 ? 5 : 146, 24 + row * 18, column == 0 ? 139 : 122, 17), false);
        // The seven reserved bits share their caption; a screen reader tells them by their bit.
        if (QLatin1String(kAttributeNames[i]) == QLatin1String("[Reserved]")) {
            m_attributes[static_cast<std::size_t>(i)]->setAccessibleName(
                QStringLiteral("Reserved bit 0x%1").arg(QString::number(1u << i, 16).toUpper().rightJustified(4, '0')));
        }
    }
    connect(m_attributesToggle, &QToolButton::toggled, this, &HeaderTask::setAttributesOpen);
    setAttributesOpen(false);

    ClearInfoP();
}

int HeaderTask::skinButton() const {
    return SkinView;
}

OpenFilter HeaderTask::openFilter() const {
    return {SetOFile(false, false, true), true};
}

void HeaderTask::storedValues(StoredValues& v) {
    storeLastFolder(v, "File_Dir6");
}

void HeaderTask::setAttributesOpen(bool open) {
    placeScaled(m_attributesBox, QRect(4, kBoxTop, 271, open ? kBoxOpen : kBoxClosed));
    m_attributesToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    m_attributesToggle->setChecked(open);
    // Shut, the box shows only its title: its check boxes are hidden, so neither Tab nor the mouse
    // finds them clipped away under it.
    for (QCheckBox* box : m_attributes) {
        box->setVisible(open);
    }
    m_attributesBox->raise();
}

bool HeaderTask::attributesOpen() const {
    return m_attributesBox->height() == kBoxOpen;
}

QWidget* HeaderTask::attributesBox() const {
    return m_attributesBox;
}

QDate HeaderTask::dayOf(const QLineEdit* edit) {
    return edit->property("day").toDate();
}

void HeaderTask::setDay(QLineEdit* edit, QDate day) {
    // The edit keeps the day itself; its text is only for the eye, so no date format can change a
    // year when the page is saved.
    edit->setProperty("day", day);
    edit->setText(day.toString(dateFormat()));
}

void HeaderTask::chooseDay(QLineEdit* edit) {
    const QDate shown = dayOf(edit);
    int year = shown.year();
    int month = shown.month();
    int day = shown.day();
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

bool HeaderTask::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == m_modificationNumber || watched == m_records) && event->type() == QEvent::KeyPress) {
        // Only the digits pass of the typed characters; editing keys such as Backspace and Delete keep
        // working.
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        if (!text.isEmpty() && text[0].isPrint() && !(text[0] >= QLatin1Char('0') && text[0] <= QLatin1Char('9'))) {
            return true;
        }
    }
    return QStackedWidget::eventFilter(watched, event);
}

void HeaderTask::showNote(const QString& note) {
    m_note->setText(note);
    m_note->setStyleSheet(note == kPrompt ? QString() : QStringLiteral("color: #8A1010; font-weight: bold;"));
}

void HeaderTask::ClearInfoP() {
    for (QLineEdit* edit :
         {m_title, m_created, m_modified, m_backedUp, m_modificationNumber, m_type, m_creator, m_records}) {
        edit->clear();
    }
    for (QLineEdit* edit : {m_created, m_modified, m_backedUp}) {
        edit->setProperty("day", QVariant());
    }
    for (QCheckBox* box : m_attributes) {
        box->setChecked(false);
    }
    // Shown only with a kind to tell: a blank label is nothing to a screen reader.
    m_kind->clear();
    m_kind->hide();
    m_shownPath.clear();
    showNote(kPrompt);
    setEnabled(false);
}

void HeaderTask::GetPDBInfo(const QString& path) {
    std::optional<HeaderFields> info;
    try {
        info = readHeader(toNativePath(path));
    } catch (const std::exception& e) {
        // The page was already enabled when the file failed to read; it keeps what it held.
        setEnabled(true);
        m_shownPath = path;
        m_prompter.error(fromNativePath(e.what()));
        return;
    }
    if (!info) {
        return;
    }
    if (!info->notWhole.empty()) {
        // Its fields would be noise, and Save would write into a file that is no database.
        ClearInfoP();
        showNote(fromNativePath(info->notWhole));
        return;
    }
    setEnabled(true);
    showNote(kPrompt);
    m_shownPath = path;
    m_title->setText(m_codePage.fromAnsi(info->title));
    for (int bit = 0; bit < 16; ++bit) {
        m_attributes[static_cast<std::size_t>(bit)]->setChecked((info->attributes >> bit) & 1U);
    }
    setDate(m_created, info->creationDate, &HeaderTask::setDay);
    setDate(m_modified, info->modificationDate, &HeaderTask::setDay);
    setDate(m_backedUp, info->backupDate, &HeaderTask::setDay);
    m_modificationNumber->setText(QString::number(info->modificationNumber));
    m_type->setText(m_codePage.fromAnsi(info->type));
    m_creator->setText(m_codePage.fromAnsi(info->creator));
    m_records->setText(QString::number(info->recordCount));
    m_kind->setText(QStringLiteral("Kind: %1").arg(QString::fromStdString(info->kind)));
    m_kind->show();
}

bool HeaderTask::SavePDBInfo(const QString& path) {
    m_title->setText(trimControls(m_title->text()));
    HeaderEdit edit;
    edit.title = toUtf8(m_title->text());
    std::uint16_t attributes = 0;
    for (int bit = 0; bit < 16; ++bit) {
        if (m_attributes[static_cast<std::size_t>(bit)]->isChecked()) {
            attributes = static_cast<std::uint16_t>(attributes | (1U << bit));
        }
    }
    edit.attributes = attributes;
    edit.creationDate = shownDay(m_created);
    edit.modificationDate = shownDay(m_modified);
    edit.backupDate = shownDay(m_backedUp);
    edit.modificationNumber = m_modificationNumber->text().toStdString();
    edit.type = toUtf8(m_type->text());
    edit.creator = toUtf8(m_creator->text());
    SilentTaskHost host;
    TaskSetup setup;
    setup.codePage = m_codePage.name();
    const TaskReport report = writeHeader({toNativePath(path), edit, setup}, host);
    if (const EntryReport* failure = report.failure()) {
        m_prompter.error(fromNativePath(failure->message));
        return false;
    }
    if (report.closing) {
        m_prompter.message(report.closing->id, report.closing->kind);
    }
    return true;
}

void HeaderTask::saveClicked() {
    if (m_shownPath.isEmpty()) {
        return;
    }
    if (SavePDBInfo(m_shownPath)) {
        ClearInfoP();
    }
}

void HeaderTask::listClicked(const SourceList& list) {
    const int index = list.firstSelected();
    if (index < 0) {
        return;
    }
    if (!isHidden() && list.iconNumber(index) == 1) {
        GetPDBInfo(list.caption(index));
    } else {
        ClearInfoP();
    }
}

void HeaderTask::selectionMoved(const SourceList& list) {
    // Keeps the page and the selection together: the page never shows another database than the
    // selected entry, so Save can only write the one that is shown.
    if (isHidden()) {
        return;
    }
    const int index = list.firstSelected();
    if (index < 0 || list.caption(index) == shownPath()) {
        return;
    }
    if (list.iconNumber(index) == 1) {
        GetPDBInfo(list.caption(index));
    } else {
        ClearInfoP();
    }
}

void HeaderTask::listCleared() {
    if (!isHidden()) {
        ClearInfoP();
    }
}

} // namespace folidex::app
