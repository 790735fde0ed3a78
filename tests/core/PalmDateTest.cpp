#include "core/PalmDate.h"

#include <gtest/gtest.h>
#include <limits>

using namespace folidex;

TEST(PalmDate, RoundTripsAndLimits) {
    struct Case {
        CalendarDate date;
        std::optional<std::int32_t> value;
    };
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
    EXPECT_EQ(runDate(clock), *toPalmDate({2026, 12, 15}));
    EXPECT_EQ(daysInMonth(2024, 2), 29);
    EXPECT_EQ(daysInMonth(1900, 2), 28);
}
