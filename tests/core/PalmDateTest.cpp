/*
 * Checks the conversion between calendar dates and 32-bit second counts, first as signed seconds
 * from 1970, then in the stored form that may count from either 1904 or 1970. A fixed clock makes
 * the run dates repeatable.
 */
#include "core/PalmDate.h"

#include <gtest/gtest.h>
#include <limits>

using namespace folidex;

TEST(PalmDate, RoundTripsAndLimits) {
    struct Case {
        CalendarDate date;
        std::optional<std::int32_t> value;
    };
    // Both ends of the signed 32-bit range convert, and one second beyond either end gives no
    // value.
    const Case cases[] = {
        {{1970, 1, 1}, 0},
        {{1969, 12, 31}, -86400},
        {{2000, 2, 29, 12, 0, 0}, 951825600},
        {{2038, 1, 19, 3, 14, 7}, std::numeric_limits<std::int32_t>::max()},
        {{2038, 1, 19, 3, 14, 8}, std::nullopt},
        {{1901, 12, 13, 20, 45, 52}, std::numeric_limits<std::int32_t>::min()},
        {{1901, 12, 13, 20, 45, 51}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date.year);
        EXPECT_EQ(toPalmDate(c.date), c.value);
        if (c.value) {
            EXPECT_EQ(fromPalmDate(*c.value), c.date);
        }
    }
}

TEST(PalmDate, RunDateIsMidnightOfTheClocksDay) {
    const FixedClock clock({2026, 12, 15, 17, 30, 0});
    // The time of day, 17:30, is dropped.
    EXPECT_EQ(runDate(clock), *toPalmDate({2026, 12, 15}));
    EXPECT_EQ(daysInMonth(2024, 2), 29);
    // 1900 is divisible by 100 but not by 400, so it is no leap year.
    EXPECT_EQ(daysInMonth(1900, 2), 28);
}

TEST(PalmDate, StoredDatesInEitherEpoch) {
    // A value with its top bit set counts unsigned seconds from 1904, as Palm OS writes it.
    EXPECT_EQ(storedDateValue(static_cast<std::int32_t>(0xE74737F2u)), (CalendarDate{2026, 12, 15, 18, 31, 14}));
    EXPECT_EQ(storedDateValue(999993600), (CalendarDate{2001, 9, 9}));
    struct Case {
        CalendarDate date;
        DateEpoch preferred;
        std::optional<std::uint32_t> stored;
    };
    // The top bit tells the epochs apart, so a 1904 count is usable only from 0x80000000 up, which
    // is early 1972, and a 1970 count only below that. 2 January 1970 counted from 1904 is
    // 2082931200, with the top bit clear, so it is stored as 86400 whatever epoch is preferred.
    const Case cases[] = {
        {{2001, 9, 9}, DateEpoch::Unix1970, 999993600u},
        {{2001, 9, 9}, DateEpoch::Palm1904, 999993600u + 2082844800u},
        {{1970, 1, 2}, DateEpoch::Palm1904, 86400u},                  // only 1970 can say it
        {{2039, 1, 1}, DateEpoch::Unix1970, 0xFDEEFB80u},             // only 1904 can say it
        {{2040, 2, 6, 6, 28, 15}, DateEpoch::Unix1970, 0xFFFFFFFFu},  // the last second either can
        {{2040, 2, 6, 6, 28, 16}, DateEpoch::Palm1904, std::nullopt}, // none
        {{1969, 12, 31}, DateEpoch::Unix1970, std::nullopt},          // would read as 2040
    };
    for (const Case& c : cases) {
        const std::optional<std::int32_t> stored = storeDate(secondsFromDate(c.date), c.preferred);
        ASSERT_EQ(stored.has_value(), c.stored.has_value()) << c.date.year;
        if (!stored)
            continue;
        EXPECT_EQ(static_cast<std::uint32_t>(*stored), *c.stored) << c.date.year;
        // The reader is not told the epoch; it must find the same date from the value alone.
        EXPECT_EQ(storedDateValue(*stored), c.date);
    }
    const FixedClock clock({2026, 12, 15});
    EXPECT_EQ(static_cast<std::uint32_t>(runDate(clock, DateEpoch::Palm1904)), 0xE7463380u);
    EXPECT_EQ(runDate(clock, DateEpoch::Unix1970), runDate(clock));
}
