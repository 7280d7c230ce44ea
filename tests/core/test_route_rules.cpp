// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "core/DataIo.h"
#include "core/RouteRules.h"
#include "route/FareFile.h"

namespace {

// Pins the small rules between the fare table and the display by calling RouteRules directly,
// without a window: late-night fares, keypad limits, date text, column lookup and step sounds. The
// late-night rows run in one loop, and a failing row prints its name.
struct LateNightCase
{
    const char *name;
    qint16 fare;
    bool lateNight;
    qint16 shown;
};

TEST(RouteRules, LateNightDoublesEveryFareButMinusOne)
{
    const LateNightCase cases[] = {
        {"120 doubled", 120, true, 240},
        {"-1 stays", -1, true, -1},
        {"0 stays", 0, true, 0},
        {"-5 doubled too", -5, true, -10},
        {"day fare unchanged", 120, false, 120},
        {"-1 by day", -1, false, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RouteRules::lateNightFare(c.fare, c.lateNight), c.shown) << c.name;
}

TEST(RouteRules, KeypadFieldLimits)
{
    // The text is what the field holds before the next digit is added: 1234 still takes a fifth
    // digit in the route field (true), and 12 a third in the section field (false).
    EXPECT_TRUE(RouteRules::keypadAccepts(QStringLiteral("1234"), true));
    EXPECT_FALSE(RouteRules::keypadAccepts(QStringLiteral("12345"), true));
    EXPECT_TRUE(RouteRules::keypadAccepts(QStringLiteral("12"), false));
    EXPECT_FALSE(RouteRules::keypadAccepts(QStringLiteral("123"), false));
}

TEST(RouteRules, DateTextIsMonthDayYear)
{
    EXPECT_EQ(RouteRules::dateText(QDate(2009, 1, 24)), QStringLiteral("01-24-2009"));
    EXPECT_EQ(RouteRules::dateText(QDate(2026, 12, 5)), QStringLiteral("12-05-2026"));
}

TEST(RouteRules, FareColumnOutsideTheTableReadsZero)
{
    StopRecord stop;
    // 1 and 150 are the outermost columns read here; an index beyond them must give 0 rather than
    // reach outside the table.
    stop.Fare[1] = 11;
    stop.Fare[150] = 1500;
    EXPECT_EQ(RouteRules::fareColumn(stop, 1), 11);
    EXPECT_EQ(RouteRules::fareColumn(stop, 150), 1500);
    // A list with nothing selected gives column 0; a stored index past the list gives 151.
    EXPECT_EQ(RouteRules::fareColumn(stop, 0), 0);
    EXPECT_EQ(RouteRules::fareColumn(stop, -5), 0);
    EXPECT_EQ(RouteRules::fareColumn(stop, 151), 0);
}

TEST(RouteRules, StepSoundByColumnValue)
{
    EXPECT_EQ(RouteRules::stepSoundIndex(1), 8);
    EXPECT_EQ(RouteRules::stepSoundIndex(2), 9);
    EXPECT_EQ(RouteRules::stepSoundIndex(3), 10);
    for (qint16 silent : {qint16(0), qint16(4), qint16(-1), qint16(100)})
        EXPECT_EQ(RouteRules::stepSoundIndex(silent), -1) << silent;
}

} // namespace
