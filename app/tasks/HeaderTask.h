#pragma once
// The header page of the View task (p5, page "ip1"): the header of the database selected in the
// source list, shown and written back in place. The page remembers which database it shows, so Save
// can only ever write that one; a file that is no plausible database is named as such and never shown
// or saved. It lies over the navigation buttons and leaves the active task as it is.
#include "app/tasks/WindowTask.h"

#include <QDate>
#include <QStackedWidget>
#include <array>
#include <cstdint>
#include <functional>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace folidex::app {

class DeviceCodePage;
class Prompter;

class HeaderTask : public QStackedWidget, public WindowTask {
    Q_OBJECT
public:
    HeaderTask(Prompter& prompter, const DeviceCodePage& codePage, QWidget* parent = nullptr);

    TaskId id() const override { return TaskId::Header; }
    int skinButton() const override;
    QStackedWidget* pages() override { return this; }
    bool navigates() const override { return false; }
    OpenFilter openFilter() const override;
    // While shown, the page shows the database selected in the list, and nothing else.
    void listClicked(const SourceList& list) override;
    void selectionMoved(const SourceList& list) override;
    void listCleared() override;
    void storedValues(StoredValues& values) override;

    // Fills the page from the file's header and enables it; a missing file leaves the page as it is;
    // a file that is no plausible database empties the page and says so.
    void GetPDBInfo(const QString& path);
    // Writes the page's values into the header of the file shown. True when written.
    bool SavePDBInfo(const QString& path);
    // Empties the page and disables it.
    void ClearInfoP();
    // The database whose header the page shows (empty when cleared).
    QString shownPath() const { return m_shownPath; }

    // Opens or closes the attributes box (23 pixels closed, 174 open).
    void setAttributesOpen(bool open);
    bool attributesOpen() const;
    QWidget* attributesBox() const;

    // The calendar day shown in a date field.
    static QDate dayOf(const QLineEdit* edit);
    // Replaced by tests: runs the date dialog from a starting date, returns the chosen date.
    std::function<void(int& year, int& month, int& day)> chooseDate;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static void setDay(QLineEdit* edit, QDate day);
    void chooseDay(QLineEdit* edit);
    void saveClicked();
    // The page's text: its prompt, or why the file chosen is not shown.
    void showNote(const QString& note);

    Prompter& m_prompter;
    const DeviceCodePage& m_codePage;
    QString m_shownPath;
    QLabel* m_note;
    QLabel* m_kind;
    QLineEdit* m_title;
    std::array<QCheckBox*, 16> m_attributes; // [0] is ac1 (bit 0x0001) .. [15] is ac16 (0x8000)
    QFrame* m_attributesBox;
    QToolButton* m_attributesToggle;
    QLineEdit* m_created;
    QLineEdit* m_modified;
    QLineEdit* m_backedUp;
    QLineEdit* m_modificationNumber;
    QLineEdit* m_type;
    QLineEdit* m_creator;
    QLineEdit* m_records;
    QPushButton* m_save;
};

} // namespace folidex::app
