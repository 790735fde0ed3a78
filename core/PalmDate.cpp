/*
 * Converts between calendar dates, signed seconds since 1970 and the 32-bit date fields, which
 * hold one of two epochs. Calendar work goes through a day count (daysFromCivil and civilFromDays
 * are inverses), and the time of day is added or split off around it. Arithmetic runs in 64 bits
 * and is range-checked or clamped before it is narrowed. The functions share no state.
 */
#include "core/PalmDate.h"

#include <limits>

namespace folidex {

// Howard Hinnant's days-from-civil algorithm, exact for every proleptic Gregorian date.
std::int64_t daysFromCivil(int year, int month, int day) {
    // Years are counted from March, so a leap day falls at the year's end: 2000-02-29 belongs to
    // year 1999 here.
    const std::int64_t y = static_cast<std::int64_t>(year) - (month <= 2 ? 1 : 0);
    // Division truncates toward zero; subtracting 399 turns it into a floor. Year -1 gives era -1
    // and yoe 399, keeping yoe in 0..399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t mp = (month + 9) % 12;
    // The fraction gives the days before month mp, March being 0: for April, (153 + 2) / 5 = 31.
    const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

CalendarDate civilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    // Takes out the leap days before dividing. On day 1460, the leap day closing the first four
    // years, 1459 / 365 gives year 3, where 1460 / 365 would give 4.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
    return {y, m, d, 0, 0, 0};
}

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month indexes the table unchecked, so it must be 1..12.
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

std::int64_t secondsFromDate(const CalendarDate& d) {
    return daysFromCivil(d.year, d.month, d.day) * 86400 + d.hour * 3600 + d.minute * 60 + d.second;
}

std::optional<std::int32_t> toPalmDate(const CalendarDate& date) {
    const std::int64_t s = secondsFromDate(date);
    if (s < std::numeric_limits<std::int32_t>::min() || s > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(s);
}

namespace {

CalendarDate dateFromSeconds(std::int64_t v) {
    std::int64_t days = v / 86400;
    std::int64_t rest = v % 86400;
    // Moves a negative remainder into the day before: -1 becomes day -1 with 86399 seconds left,
    // 1969-12-31 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    CalendarDate d = civilFromDays(days);
    d.hour = static_cast<int>(rest / 3600);
    d.minute = static_cast<int>(rest / 60 % 60);
    d.second = static_cast<int>(rest % 60);
    return d;
}

} // namespace

CalendarDate fromPalmDate(std::int32_t value) {
    return dateFromSeconds(value);
}

std::int64_t storedDateSeconds(std::int32_t stored) {
    // Going through uint32_t keeps the sign from being extended: a stored -1 counts as 4294967295,
    // not as one second before 1904.
    if (storedDateEpoch(stored) == DateEpoch::Palm1904)
        return static_cast<std::int64_t>(static_cast<std::uint32_t>(stored)) - kPalmEpochSeconds;
    return stored;
}

CalendarDate storedDateValue(std::int32_t stored) {
    return dateFromSeconds(storedDateSeconds(stored));
}

std::optional<std::int32_t> storeDate(std::int64_t seconds, DateEpoch preferred) {
    // Each epoch says only the moments whose field reads back in that epoch.
    const auto in = [seconds](DateEpoch epoch) -> std::optional<std::int32_t> {
        if (epoch == DateEpoch::Unix1970) {
            if (seconds < 0 || seconds > std::numeric_limits<std::int32_t>::max())
                return std::nullopt;
            return static_cast<std::int32_t>(seconds);
        }
        const std::int64_t palm = seconds + kPalmEpochSeconds;
        // The lower bound guarantees a set top bit, by which storedDateEpoch recognises this
        // epoch. Second 0 would be 2082844800, below 2147483648, so it is refused here and stored
        // as a PalmDate instead.
        if (palm < std::int64_t{1} << 31 || palm > std::numeric_limits<std::uint32_t>::max())
            return std::nullopt;
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(palm));
    };
    if (const auto v = in(preferred))
        return v;
    return in(preferred == DateEpoch::Unix1970 ? DateEpoch::Palm1904 : DateEpoch::Unix1970);
}

std::int32_t runDate(const Clock& clock, DateEpoch epoch) {
    const std::int32_t unix = runDate(clock);
    if (epoch == DateEpoch::Unix1970)
        return unix;
    return storeDate(unix, DateEpoch::Palm1904).value_or(unix);
}

std::int32_t runDate(const Clock& clock) {
    CalendarDate day = clock.today();
    day.hour = day.minute = day.second = 0;
    const std::int64_t s = secondsFromDate(day);
    // Clamps where toPalmDate would give nullopt, since a run needs some date.
    if (s > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (s < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(s);
}

} // namespace folidex
