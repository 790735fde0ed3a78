#pragma once
// PalmDate: a signed 32-bit count of seconds since 1970-01-01 00:00 local time, with no time-zone
// conversion. Dates before 1970 are negative; the representable range is 1901-12-13 20:45:52 to
// 2038-01-19 03:14:07.
#include <cstdint>
#include <optional>

namespace folidex {

struct CalendarDate {
    int year = 1970;
    int month = 1; // 1..12
    int day = 1;   // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    bool operator==(const CalendarDate&) const = default;
};

// Days from 1970-01-01 to the given proleptic Gregorian date (negative before).
std::int64_t daysFromCivil(int year, int month, int day);
CalendarDate civilFromDays(std::int64_t days);
bool isLeapYear(int year);
int daysInMonth(int year, int month);

// Seconds since 1970-01-01 00:00 as a 64-bit value, whatever the range.
std::int64_t secondsFromDate(const CalendarDate& date);
// The PalmDate of a date; nullopt when it falls outside the signed 32-bit range.
std::optional<std::int32_t> toPalmDate(const CalendarDate& date);
CalendarDate fromPalmDate(std::int32_t value);

// Where "today" comes from. The program asks once at start for the run date; tests inject a fixed day.
class Clock {
public:
    virtual ~Clock() = default;
    virtual CalendarDate today() const = 0; // the local date; the time fields are ignored
};

class FixedClock : public Clock {
public:
    explicit FixedClock(CalendarDate day) : m_day(day) {}
    CalendarDate today() const override { return m_day; }

private:
    CalendarDate m_day;
};

// The run date: today's local date at 00:00 as a PalmDate (clamped to the 32-bit range).
std::int32_t runDate(const Clock& clock);

} // namespace folidex
