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

// Hands the save's success message to the window's boxes.
class PrompterHost : public TaskHost {
public:
    explicit PrompterHost(Prompter& prompter) : m_prompter(prompter) {}
    void setProgress(int) override {}
    void yield() override {}
    bool message(MessageId id, BoxKind kind, std::string_view v1, std::string_view v2, std::string_view v3) override {
        return m_prompter.message(id, kind, v1, v2, v3);
    }

private:
    Prompter& m_prompter;
};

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
    const QDate date = HeaderPage::dayOf(edit);
    return CalendarDate{date.year(), date.month(), date.day()};
}

} // namespace

void readHeaderInto(HeaderPage& page, const QString& path, Prompter& prompter, QString& shownPath) {
    std::optional<PdbInfo> info;
    try {
        info = GetPDBInfo(toNativePath(path));
    } catch (const std::exception& e) {
        // The page was already enabled when the file failed to read; it keeps what it held.
        page.setEnabled(true);
        shownPath = path;
        prompter.error(fromNativePath(e.what()));
        return;
    }
    if (!info) {
        return;
    }
    page.setEnabled(true);
    shownPath = path;
    page.NewTitle->setText(fromAnsi(info->title));
    for (int bit = 0; bit < 16; ++bit) {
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
    page.NewTitle->setText(trimControls(page.NewTitle->text()));
    HeaderEdit edit;
    edit.title = toAnsi(page.NewTitle->text());
    std::uint16_t attributes = 0;
    for (int bit = 0; bit < 16; ++bit) {
        if (page.ac[static_cast<std::size_t>(bit)]->isChecked()) {
            attributes = static_cast<std::uint16_t>(attributes | (1U << bit));
        }
    }
    edit.attributes = attributes;
    edit.creationDate = shownDay(page.Dt1);
    edit.modificationDate = shownDay(page.Dt2);
    edit.backupDate = shownDay(page.Dt3);
    edit.modificationNumber = page.if1->text().toStdString();
    edit.type = toAnsi(page.if2->text());
    edit.creator = toAnsi(page.if3->text());
    PrompterHost host(prompter);
    try {
        SavePDBInfo(toNativePath(path), edit, host);
    } catch (const std::exception& e) {
        prompter.error(fromNativePath(e.what()));
        return false;
    }
    return true;
}

} // namespace folidex::app
