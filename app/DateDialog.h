#pragma once
// TDateF: the modal date dialog of the header page. The caller sets the year range and the starting
// date, shows it, and reads the year, month and day afterwards: the chosen date when accepted, the
// starting date when cancelled.
#include "info/DateRules.h"

#include <QDate>
#include <QDialog>

class QCalendarWidget;
class QLabel;
class QToolButton;
class QPushButton;

namespace folidex::app {

class UpDown;

class DateDialog : public QDialog {
    Q_OBJECT
public:
    explicit DateDialog(QWidget* parent = nullptr);

    void setRange(int lowestYear, int highestYear);
    // The starting date; also makes it the working date.
    void setDate(int year, int month, int day);

    int year() const { return m_year; }
    int month() const { return m_month; }
    int day() const { return m_day; }

    // The working date and the steps that move it.
    int workingYear() const { return m_selection.working().year; }
    int workingMonth() const { return m_selection.working().month; }
    int workingDay() const { return m_selection.working().day; }
    void yearChanged(int year);
    void monthChanged(int month);
    void dayChanged(int day);
    void calendarClicked(QDate date);
    void todayClicked();
    void accept() override;

    QLabel* ly;
    QLabel* lm;
    QLabel* ld;
    UpDown* f1;
    UpDown* f2;
    UpDown* f3;
    QPushButton* btntd;
    QToolButton* btnyes;
    QToolButton* btnno;
    QCalendarWidget* Calendar1;

private:
    void showWorking();

    int m_year = 1970;
    int m_month = 1;
    int m_day = 1;
    DateSelection m_selection{CalendarDate{}, 1940, 2100};
    bool m_updating = false;
};

} // namespace folidex::app
