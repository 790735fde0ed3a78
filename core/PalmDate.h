#pragma once
// PalmDate: a signed 32-bit count of seconds since 1970-01-01 00:00 local time, with no time-zone
// conversion. Dates before 1970 are negative; the representable range is 1901-12-13 20:45:52 to
// 2038-01-19 03:14:07.
//
// The header's date fields hold either epoch: Palm OS and the tools that follow the format's own
// epoch count unsigned seconds since 1904-01-01 00:00, and every such date since 1972 has the top bit
// set, which no PalmDate of 1970 to 2038 has. So a stored value with its top bit set is read in the
// 1904 epoch, any other as a PalmDate (storedDateSeconds).
#include "core/Choice.h"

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

enum class DateEpoch {
    Unix1970, // a PalmDate, as this system has always written them
    Palm1904, // the format's own epoch: unsigned seconds since 1904-01-01
};
template <> struct Choice<DateEpoch> {
    static constexpr std::array<ChoiceWord<DateEpoch>, 2> words{{
        {DateEpoch::Unix1970, "unix"},
        {DateEpoch::Palm1904, "palm"},
    }};
};
static_assert(choiceWordsInOrder<DateEpoch>());

// Seconds from 1904-01-01 00:00 to 1970-01-01 00:00.
constexpr std::int64_t kPalmEpochSeconds = 2082844800;

// The epoch a stored date field is read in: Palm1904 when its top bit is set.
constexpr DateEpoch storedDateEpoch(std::int32_t stored) {
    return stored < 0 ? DateEpoch::Palm1904 : DateEpoch::Unix1970;
}
// A stored date field as seconds since 1970-01-01 00:00, by its epoch.
std::int64_t storedDateSeconds(std::int32_t stored);
// The date and time a stored date field stands for.
CalendarDate storedDateValue(std::int32_t stored);
// The field that stands for seconds since 1970 (reads back as the same moment): in the epoch
// preferred where that one can say it, else in the other; nullopt when neither can (before
// 1970-01-01, or after 2040-02-06 06:28:15).
std::optional<std::int32_t> storeDate(std::int64_t seconds, DateEpoch preferred);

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
// The run date as the date fields store it in the epoch asked for (Unix1970: runDate(clock)).
std::int32_t runDate(const Clock& clock, DateEpoch epoch);

} // namespace folidex
