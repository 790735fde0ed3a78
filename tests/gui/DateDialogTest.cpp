// The date dialog: opening at a date, the steps of the year, month and day up-downs with their
// clamping, the calendar, Today, accepting and cancelling.
#include "app/DateDialog.h"

#include "GuiTest.h"
#include "app/UpDown.h"
#include "core/PalmDate.h"
#include "platform/Files.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace folidex;
using namespace folidex::app;

// The dialog keeps two dates: the working one, which the up-downs and the calendar change, and the
// one given by year(), month() and day(), which takes over the working date on acceptance. The
// tests call its members directly and never show it.
class DateDialogTest : public QObject {
    Q_OBJECT
private slots:
    void opening() {
        DateDialog dialog;
        dialog.setRange(1940, 2100);
        dialog.setDate(2001, 2, 15);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Select date"));
        QCOMPARE(dialog.size(), QSize(265, 152));
        QCOMPARE(dialog.Calendar1->selectedDate(), QDate(2001, 2, 15));
        // The month shown is checked apart from the selection, because a calendar widget can be
        // paged away from its selected date.
        QCOMPARE(dialog.Calendar1->monthShown(), 2);
        // Qt takes the first day of the week from the locale unless it is set, so this holds the
        // dialog to Sunday everywhere.
        QCOMPARE(dialog.Calendar1->firstDayOfWeek(), Qt::Sunday);
        QCOMPARE(dialog.ly->text(), QStringLiteral("2001"));
        QCOMPARE(dialog.lm->text(), QStringLiteral("2"));
        QCOMPARE(dialog.ld->text(), QStringLiteral("15"));
        QCOMPARE(dialog.btntd->property("text").toString(), QStringLiteral("Today"));
    }

    // Steps: Y/y year up/down, M/m month, D/d day; each letter one click.
    void steps_data() {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QDate>("result");
        // 29 February 2001 does not exist, so the year step lowers the day to 28 instead of
        // running on into March.
        QTest::newRow("29 February to a common year") << QDate(2000, 2, 29) << "Y" << QDate(2001, 2, 28);
        QTest::newRow("31 March back to February") << QDate(2001, 3, 31) << "m" << QDate(2001, 2, 28);
        QTest::newRow("31 March back, leap year") << QDate(2000, 3, 31) << "m" << QDate(2000, 2, 29);
        // The first click gives 30 and the second changes nothing: a day step does not carry into
        // the next month.
        QTest::newRow("day up stops at 30 in April") << QDate(2001, 4, 29) << "DD" << QDate(2001, 4, 30);
        // 2100 divides by 100 but not by 400, so it is no leap year; 2000 in the next row divides
        // by both.
        QTest::newRow("February 2100 has 28 days") << QDate(2100, 1, 31) << "M" << QDate(2100, 2, 28);
        QTest::newRow("February 2000 has 29 days") << QDate(2000, 1, 31) << "M" << QDate(2000, 2, 29);
        QTest::newRow("year stops at 2100") << QDate(2099, 6, 1) << "YYY" << QDate(2100, 6, 1);
        QTest::newRow("year stops at 1940") << QDate(1941, 6, 1) << "yyy" << QDate(1940, 6, 1);
        QTest::newRow("month stops at 12") << QDate(2001, 11, 5) << "MM" << QDate(2001, 12, 5);
        QTest::newRow("day stops at 1") << QDate(2001, 11, 2) << "ddd" << QDate(2001, 11, 1);
        // One step up from 1910 gives 1911, which is raised to 1940. Had setDate already moved the
        // start to 1940, the result would be 1941.
        QTest::newRow("outside the range comes in") << QDate(1910, 6, 1) << "Y" << QDate(1940, 6, 1);
    }

    void steps() {
        QFETCH(QDate, start);
        QFETCH(QString, steps);
        QFETCH(QDate, result);
        DateDialog dialog;
        dialog.setRange(1940, 2100);
        dialog.setDate(start.year(), start.month(), start.day());
        for (const QChar step : steps) {
            // The letter picks the up-down whatever its case; the case then picks the direction.
            UpDown* upDown = step.toLower() == QLatin1Char('y')   ? dialog.f1
                             : step.toLower() == QLatin1Char('m') ? dialog.f2
                                                                  : dialog.f3;
            if (step.isUpper()) {
                upDown->stepUp();
            } else {
                upDown->stepDown();
            }
        }
        // The working date, the calendar and the day label must agree before acceptance, and
        // accept() must then hand out that same date.
        QCOMPARE(QDate(dialog.workingYear(), dialog.workingMonth(), dialog.workingDay()), result);
        QCOMPARE(dialog.Calendar1->selectedDate(), result);
        QCOMPARE(dialog.ld->text(), QString::number(result.day()));
        dialog.accept();
        QCOMPARE(QDate(dialog.year(), dialog.month(), dialog.day()), result);
    }

    void cancelKeepsTheStart() {
        DateDialog dialog;
        dialog.setRange(1940, 2100);
        dialog.setDate(2001, 2, 15);
        dialog.f1->stepUp();
        dialog.calendarClicked(QDate(2002, 7, 9));
        // Shows that the working date really moved; otherwise the check after reject() would pass
        // without proving anything.
        QCOMPARE(dialog.workingMonth(), 7);
        dialog.reject();
        QCOMPARE(QDate(dialog.year(), dialog.month(), dialog.day()), QDate(2001, 2, 15));
    }

    void todayAndCalendar() {
        DateDialog dialog;
        dialog.setDate(1999, 1, 1);
        dialog.todayClicked();
        const CalendarDate today = SystemClock().today();
        QCOMPARE(QDate(dialog.workingYear(), dialog.workingMonth(), dialog.workingDay()),
                 QDate(today.year, today.month, today.day));
        // Activating a day in the calendar both chooses and accepts it: the final date changes
        // here without a call to accept().
        emit dialog.Calendar1->activated(QDate(2003, 5, 6));
        QCOMPARE(QDate(dialog.year(), dialog.month(), dialog.day()), QDate(2003, 5, 6));
    }
};

FOLIDEX_GUI_TEST(DateDialogTest);
#include "DateDialogTest.moc"
