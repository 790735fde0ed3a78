#pragma once
// The rules of the date dialog, apart from any window: the days of a month, the year, month and day
// up-downs with their clamping, "Today", accepting and cancelling. The dialog keeps a DateSelection
// and shows its working date after every change.
#include "core/PalmDate.h"

namespace folidex {

// 31, 30, or for February 29 in a Gregorian leap year and 28 otherwise. Month must be 1..12.
int DaysOfMonth(int year, int month);

// The working date moved to another year, month or day. A day that the new month lacks becomes the
// month's last day (29 February of a leap year moved to a common year gives the 28th). A month outside
// 1..12 and a day outside 1..31 are first brought into those ranges, as the up-downs allow.
CalendarDate withYear(const CalendarDate& date, int year);
CalendarDate withMonth(const CalendarDate& date, int month);
CalendarDate withDay(const CalendarDate& date, int day);

// The year up-down: one step (delta +1 or -1) from year within lowest..highest, stopping at the ends.
// From a year outside the range a step toward the range lands on its nearest end and a step away from
// it stays where it is, so a starting date outside the range is shown unchanged until the user moves.
int stepYear(int year, int delta, int lowest, int highest);

class DateSelection {
public:
    // Opens at start (its time of day is ignored) with the year up-down's range lowest..highest.
    DateSelection(const CalendarDate& start, int lowestYear, int highestYear);

    const CalendarDate& working() const { return m_working; }
    int lowestYear() const { return m_lowest; }
    int highestYear() const { return m_highest; }

    void pick(const CalendarDate& day) {
        m_working = withDay(withMonth(withYear(m_working, day.year), day.month), day.day);
    }
    void stepYear(int delta) {
        m_working = withYear(m_working, folidex::stepYear(m_working.year, delta, m_lowest, m_highest));
    }
    void setMonth(int month) { m_working = withMonth(m_working, month); }
    void stepMonth(int delta) { setMonth(m_working.month + delta); }
    void setDay(int day) { m_working = withDay(m_working, day); }
    void stepDay(int delta) { setDay(m_working.day + delta); }
    void today(const Clock& clock);

    // The dialog's answer: the working date after accepting, the starting date after cancelling.
    CalendarDate accept() const { return m_working; }
    CalendarDate cancel() const { return m_start; }

private:
    CalendarDate m_start;
    CalendarDate m_working;
    int m_lowest;
    int m_highest;
};

} // namespace folidex
