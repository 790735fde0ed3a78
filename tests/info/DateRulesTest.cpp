/*
 * Checks the calendar rules behind a date picker: month lengths, steps that pull the day back to
 * the last day of a shorter month, and year steps held to a range. The free functions return their
 * result, while DateSelection keeps a working date beside its starting date, so in the last test
 * each call builds on the one before.
 */
#include "info/DateRules.h"

#include <gtest/gtest.h>

using namespace folidex;

TEST(DateRules, DaysOfMonth) {
    // 2100 divides by 100 but not by 400, so it is no leap year; 2000 divides by 400 and is one.
    EXPECT_EQ(DaysOfMonth(2100, 2), 28);
    EXPECT_EQ(DaysOfMonth(2000, 2), 29);
    EXPECT_EQ(DaysOfMonth(2024, 2), 29);
    EXPECT_EQ(DaysOfMonth(2023, 4), 30);
    EXPECT_EQ(DaysOfMonth(2023, 12), 31);
}

TEST(DateRules, StepsClampTheDay) {
    struct Case {
        const char* what;
        CalendarDate got;
        CalendarDate want;
    };
    const Case cases[] = {
        {"leap day, year up", withYear({2000, 2, 29}, 2001), {2001, 2, 28}},
        {"leap day, year to a leap year", withYear({2000, 2, 29}, 2004), {2004, 2, 29}},
        {"31 March, month back", withMonth({2001, 3, 31}, 2), {2001, 2, 28}},
        {"31 March, month back in a leap year", withMonth({2000, 3, 31}, 2), {2000, 2, 29}},
        {"31 in April", withDay({2001, 4, 15}, 31), {2001, 4, 30}},
        {"month up-down stops at 12", withMonth({2001, 12, 5}, 13), {2001, 12, 5}},
        {"day up-down stops at 1", withDay({2001, 12, 5}, 0), {2001, 12, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.got, c.want);
    }
}

TEST(DateRules, YearStepsStayInTheRange) {
    EXPECT_EQ(stepYear(2100, +1, 1940, 2100), 2100);
    EXPECT_EQ(stepYear(1940, -1, 1940, 2100), 1940);
    EXPECT_EQ(stepYear(2000, +1, 1940, 2100), 2001);
    // A starting year outside the range stays until a step toward the range.
    EXPECT_EQ(stepYear(1901, -1, 1940, 2100), 1901);
    // The step lands on the nearest bound, 1940, and not on 1902.
    EXPECT_EQ(stepYear(1901, +1, 1940, 2100), 1940);
    EXPECT_EQ(stepYear(2120, +1, 1940, 2100), 2120);
    EXPECT_EQ(stepYear(2120, -1, 1940, 2100), 2100);
}

TEST(DateRules, TheDialogGivesBackTheWorkingOrTheStartingDate) {
    DateSelection d({2001, 2, 15, 13, 5, 0}, 1940, 2100);
    EXPECT_EQ(d.working(), (CalendarDate{2001, 2, 15}));
    d.pick({2000, 3, 31});
    d.stepMonth(-1);
    EXPECT_EQ(d.working(), (CalendarDate{2000, 2, 29}));
    d.stepYear(+1);
    EXPECT_EQ(d.working(), (CalendarDate{2001, 2, 28}));
    d.setDay(31);
    EXPECT_EQ(d.working(), (CalendarDate{2001, 2, 28}));
    EXPECT_EQ(d.cancel(), (CalendarDate{2001, 2, 15}));
    // cancel only returned the starting date: the selection stays usable, and accept gives the day
    // set here.
    d.today(FixedClock({2026, 12, 15, 17, 30, 0}));
    EXPECT_EQ(d.accept(), (CalendarDate{2026, 12, 15}));
}
