/*
 * Changes one part of a date at a time and pulls the day back into the month that results, so a
 * working date that has been moved is a real calendar day. DateSelection builds its up-downs and
 * pick on these functions and keeps the starting date apart for cancel.
 */
#include "info/DateRules.h"

#include <algorithm>

namespace folidex {

int DaysOfMonth(int year, int month) {
    return daysInMonth(year, month);
}

CalendarDate withYear(const CalendarDate& date, int year) {
    // The month is clamped before DaysOfMonth is asked, which needs 1..12.
    CalendarDate d{year, std::clamp(date.month, 1, 12), date.day};
    d.day = std::clamp(d.day, 1, DaysOfMonth(d.year, d.month));
    return d;
}

CalendarDate withMonth(const CalendarDate& date, int month) {
    CalendarDate d{date.year, std::clamp(month, 1, 12), date.day};
    d.day = std::clamp(d.day, 1, DaysOfMonth(d.year, d.month));
    return d;
}

CalendarDate withDay(const CalendarDate& date, int day) {
    CalendarDate d{date.year, std::clamp(date.month, 1, 12), 1};
    d.day = std::clamp(day, 1, DaysOfMonth(d.year, d.month));
    return d;
}

int stepYear(int year, int delta, int lowest, int highest) {
    // With 1970..2040, a step up from 1950 gives 1970 and one from 2040 stays; from 2050 the outer
    // max keeps 2050.
    if (delta > 0)
        return year < lowest ? lowest : std::max(year, std::min(year + delta, highest));
    if (delta < 0)
        return year > highest ? highest : std::min(year, std::max(year + delta, lowest));
    return year;
}

DateSelection::DateSelection(const CalendarDate& start, int lowestYear, int highestYear)
    : m_start{start.year, start.month, start.day}, m_working(m_start), m_lowest(lowestYear), m_highest(highestYear) {}

void DateSelection::today(const Clock& clock) {
    const CalendarDate t = clock.today();
    m_working = {t.year, t.month, t.day};
}

} // namespace folidex
