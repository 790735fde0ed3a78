#pragma once
// p5: the header page of the View task ("ip1"). Shows the header of the database selected in the
// source list and writes the changed fields back in place. The page remembers which database it
// shows, so Save can only ever write that one.
#include <QDate>
#include <QStackedWidget>
#include <array>
#include <cstdint>
#include <functional>

class QCheckBox;
class QFrame;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace folidex::app {

class Prompter;

class HeaderPage : public QStackedWidget {
    Q_OBJECT
public:
    HeaderPage(Prompter& prompter, QWidget* parent = nullptr);

    QLineEdit* NewTitle;
    std::array<QCheckBox*, 16> ac; // ac[0] is ac1 (bit 0x0001) .. ac[15] is ac16 (0x8000)
    QFrame* attributesBox;
    QToolButton* attributesToggle;
    QLineEdit* Dt1;
    QLineEdit* Dt2;
    QLineEdit* Dt3;
    QToolButton* BtnDt1;
    QToolButton* BtnDt2;
    QToolButton* BtnDt3;
    QLineEdit* if1;
    QLineEdit* if2;
    QLineEdit* if3;
    QLineEdit* nr1;
    QPushButton* BtnC3;

    // Fills the page from the file's header and enables it; a missing file leaves the page as it is.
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

    // The calendar day shown in Dt1..Dt3, and showing a PalmDate's day or a chosen day.
    static QDate dayOf(const QLineEdit* edit);
    static void setDate(QLineEdit* edit, std::int32_t palmDate);
    static void setDay(QLineEdit* edit, QDate day);
    // The date dialog for the edit of a button's tag (1 Dt1, 2 Dt2, other Dt3).
    void BtnDt1Click(int tag);
    // Replaced by tests: runs the date dialog from a starting date, returns the chosen date.
    std::function<void(int& year, int& month, int& day)> chooseDate;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BtnC3Click();

    Prompter& m_prompter;
    QString m_shownPath;
};

} // namespace folidex::app
