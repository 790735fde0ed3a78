/*
 * Copies header values between the page's controls and the structures of the header engine.
 * readHeaderInto asks readHeader for the fields and spreads them over the controls;
 * writeHeaderFrom collects them into a HeaderEdit and runs writeHeader. Errors go to the prompter,
 * so the caller sees no exception from reading and a plain false from a failed write.
 */
#include "app/HeaderModelAdapter.h"

#include "app/AnsiText.h"
#include "app/HeaderPage.h"
#include "app/Prompter.h"
#include "info/HeaderInfo.h"

#include <QCheckBox>
#include <QDate>
#include <QLineEdit>

namespace folidex::app {

namespace {

// Cuts characters up to and including the space from both ends, tabs and line breaks among them.
// Text made only of these becomes empty; those inside the text stay.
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

// An edit without a stored day gives an invalid QDate, which is passed on as 0, 0, 0.
CalendarDate shownDay(const QLineEdit* edit) {
    const QDate date = HeaderPage::dayOf(edit);
    return CalendarDate{date.year(), date.month(), date.day()};
}

} // namespace

void readHeaderInto(HeaderPage& page, const QString& path, Prompter& prompter, QString& shownPath) {
    std::optional<HeaderFields> info;
    try {
        info = readHeader(toNativePath(path));
    } catch (const std::exception& e) {
        // The page was already enabled when the file failed to read; it keeps what it held.
        page.setEnabled(true);
        shownPath = path;
        prompter.error(fromNativePath(e.what()));
        return;
    }
    // No value and no exception means there is nothing to show, so page and shownPath both stay as
    // they were.
    if (!info) {
        return;
    }
    page.setEnabled(true);
    shownPath = path;
    page.NewTitle->setText(fromAnsi(info->title));
    for (int bit = 0; bit < 16; ++bit) {
        // Attributes of 0x0009 tick ac[0] and ac[3] and clear the other boxes.
        page.ac[static_cast<std::size_t>(bit)]->setChecked((info->attributes >> bit) & 1U);
    }
    HeaderPage::setDate(page.Dt1, info->creationDate);
    HeaderPage::setDate(page.Dt2, info->modificationDate);
    HeaderPage::setDate(page.Dt3, info->backupDate);
    page.if1->setText(QString::number(info->modificationNumber));
    page.if2->setText(fromAnsi(info->type));
    page.if3->setText(fromAnsi(info->creator));
    page.nr1->setText(QString::number(info->recordCount));
}

bool writeHeaderFrom(HeaderPage& page, const QString& path, Prompter& prompter) {
    // The trimmed title goes back into the edit, so the page shows exactly what is sent to the
    // file.
    page.NewTitle->setText(trimControls(page.NewTitle->text()));
    HeaderEdit edit;
    edit.title = toUtf8(page.NewTitle->text());
    std::uint16_t attributes = 0;
    for (int bit = 0; bit < 16; ++bit) {
        if (page.ac[static_cast<std::size_t>(bit)]->isChecked()) {
            // The shift works on a wider type, so the result is cast back to the 16 bits of the
            // header field.
            attributes = static_cast<std::uint16_t>(attributes | (1U << bit));
        }
    }
    edit.attributes = attributes;
    edit.creationDate = shownDay(page.Dt1);
    edit.modificationDate = shownDay(page.Dt2);
    edit.backupDate = shownDay(page.Dt3);
    edit.modificationNumber = page.if1->text().toStdString();
    edit.type = toUtf8(page.if2->text());
    edit.creator = toUtf8(page.if3->text());
    SilentTaskHost host;
    TaskSetup setup;
    setup.codePage = windowCodePage();
    const TaskReport report = writeHeader({toNativePath(path), edit, setup}, host);
    // A failure ends the call before the closing message, so the user never gets both.
    if (const EntryReport* failure = report.failure()) {
        prompter.error(fromNativePath(failure->message));
        return false;
    }
    if (report.closing) {
        prompter.message(report.closing->id, report.closing->kind);
    }
    return true;
}

} // namespace folidex::app
