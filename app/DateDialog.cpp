#include "app/DateDialog.h"

#include "app/Glyphs.h"
#include "app/PageKit.h"
#include "app/UpDown.h"
#include "app/WindowScale.h"
#include "core/PalmDate.h"
#include "platform/Files.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QPushButton>
#include <QTextCharFormat>
#include <QToolButton>

namespace folidex::app {

DateDialog::DateDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName("DateF");
    setFont(designFont());
    setWindowTitle(QStringLiteral("Select date"));
    setFixedSize(265, 152);
    setStyleSheet(QStringLiteral("QLabel#ly, QLabel#lm, QLabel#ld { background: #FFFFFF; border: 1px solid #5B86B8;"
                                 " color: #10233F; }"));

    const auto display = [this](const char* name, QRect place) {
        QLabel* label = makeLabel(this, name, QString(), place);
        label->setAlignment(Qt::AlignCenter);
        return label;
    };
    ly = display("ly", QRect(3, 3, 38, 19));
    f1 = new UpDown(this, 1940, 2100, 1970);
    f1->setObjectName("f1");
    f1->setGeometry(41, 3, 14, 19);
    lm = display("lm", QRect(59, 3, 24, 19));
    f2 = new UpDown(this, 1, 12, 1);
    f2->setObjectName("f2");
    f2->setGeometry(83, 3, 14, 19);
    ld = display("ld", QRect(101, 3, 24, 19));
    f3 = new UpDown(this, 1, 31, 1);
    f3->setObjectName("f3");
    f3->setGeometry(125, 3, 14, 19);
    btntd = makeButton(this, "btntd", QStringLiteral("Today"), QRect(145, 3, 56, 19));
    btnyes = makeGlyphButton(this, "btnyes", Glyph::Accept, QRect(206, 3, 27, 19));
    btnno = makeGlyphButton(this, "btnno", Glyph::Cancel, QRect(235, 3, 27, 19));

    Calendar1 = new QCalendarWidget(this);
    Calendar1->setObjectName("Calendar1");
    Calendar1->setGeometry(0, 25, 265, 127);
    Calendar1->setFirstDayOfWeek(Qt::Sunday);
    Calendar1->setNavigationBarVisible(false);
    Calendar1->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    Calendar1->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    Calendar1->setDateRange(QDate(100, 1, 1), QDate(9999, 12, 31));
    QFont small = Calendar1->font();
    small.setPixelSize(10);
    Calendar1->setFont(small);

    connect(f1, &UpDown::valueChanged, this, &DateDialog::yearChanged);
    connect(f2, &UpDown::valueChanged, this, &DateDialog::monthChanged);
    connect(f3, &UpDown::valueChanged, this, &DateDialog::dayChanged);
    connect(Calendar1, &QCalendarWidget::clicked, this, &DateDialog::calendarClicked);
    connect(Calendar1, &QCalendarWidget::activated, this, [this](QDate date) {
        calendarClicked(date);
        accept();
    });
    connect(btntd, &QPushButton::clicked, this, &DateDialog::todayClicked);
    connect(btnyes, &QToolButton::clicked, this, &DateDialog::accept);
    connect(btnno, &QToolButton::clicked, this, &DateDialog::reject);
    showWorking();
    applyScale(this, scaleOf(parent));
}

void DateDialog::setRange(int lowestYear, int highestYear) {
    f1->setRange(lowestYear, highestYear);
    m_selection = DateSelection(m_selection.working(), lowestYear, highestYear);
}

void DateDialog::setDate(int year, int month, int day) {
    m_year = year;
    m_month = month;
    m_day = day;
    m_selection = DateSelection(CalendarDate{year, month, day}, m_selection.lowestYear(), m_selection.highestYear());
    showWorking();
}

void DateDialog::showWorking() {
    const CalendarDate& w = m_selection.working();
    m_updating = true;
    f1->setPosition(w.year);
    f2->setPosition(w.month);
    f3->setPosition(w.day);
    ly->setText(QString::number(w.year));
    lm->setText(QString::number(w.month));
    ld->setText(QString::number(w.day));
    Calendar1->setCurrentPage(w.year, w.month);
    Calendar1->setSelectedDate(QDate(w.year, w.month, w.day));
    m_updating = false;
}

void DateDialog::yearChanged(int year) {
    if (m_updating) {
        return;
    }
    // The up-down has already moved one step; the rules decide where that step lands.
    const int from = m_selection.working().year;
    m_selection.stepYear(year > from ? 1 : -1);
    showWorking();
}

void DateDialog::monthChanged(int month) {
    if (!m_updating) {
        m_selection.setMonth(month);
        showWorking();
    }
}

void DateDialog::dayChanged(int day) {
    if (!m_updating) {
        m_selection.setDay(day);
        showWorking();
    }
}

void DateDialog::calendarClicked(QDate date) {
    m_selection.pick(CalendarDate{date.year(), date.month(), date.day()});
    showWorking();
}

void DateDialog::todayClicked() {
    m_selection.today(SystemClock());
    showWorking();
}

void DateDialog::accept() {
    const CalendarDate chosen = m_selection.accept();
    m_year = chosen.year;
    m_month = chosen.month;
    m_day = chosen.day;
    QDialog::accept();
}

} // namespace folidex::app
