// SPDX-License-Identifier: MIT
// The automatic trip's bounds: no times file and no pace makes a wait that wraps round to a short
// one, or one longer than ten hours.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <limits>

#include "common/TestSupport.h"
#include "core/AutoTrip.h"

namespace {

TEST(AutoTripBounds, AStepTooLongForAnyWaitIsNoTiming)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("times.json"));
    const std::pair<const char *, QList<double>> cases[] = {
        {R"({"seconds": [36000, 0]})", {36000, 0}},
        {R"({"seconds": [36000.5, 0]})", {}},
        {R"({"seconds": [2147484, 0]})", {}}, // as milliseconds, past an int
        {R"({"seconds": [1e308, 0]})", {}},
    };
    for (const auto &[json, want] : cases) {
        ASSERT_TRUE(TestSupport::writeAll(path, json));
        EXPECT_EQ(AutoTrip::readTimes(path, 3), want) << json;
    }
}

TEST(AutoTripBounds, ATimetableWaitStaysBetweenASecondAndTenHours)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    const std::pair<double, int> cases[] = {
        {0, 1000},
        {0.2, 1000},
        {1.5, 1500},
        {36000, 36'000'000},
        {36000 / 0.001, 36'000'000}, // the longest step at the slowest pace
        {2147484, 36'000'000},
        {1e300, 36'000'000},
        {inf, 36'000'000},
        {-inf, 1000},
        {std::numeric_limits<double>::quiet_NaN(), 1000},
    };
    for (const auto &[seconds, ms] : cases)
        EXPECT_EQ(AutoTrip::stepMs(seconds), ms) << seconds;
}

TEST(AutoTripBounds, ASpeedUpTooSmallIsRefused)
{
    const std::pair<const char *, bool> cases[] = {
        {"gtfs:0.001", true},   {"gtfs:1000", true}, {"gtfs:0.0009", false},
        {"gtfs:1e-300", false}, {"gtfs:-0", false},  {"gtfs:inf", false},
    };
    for (const auto &[text, ok] : cases) {
        QString error;
        EXPECT_EQ(AutoTrip::parsePace(QString::fromLatin1(text), &error).has_value(), ok) << text;
        EXPECT_EQ(error.contains(QStringLiteral("from 0.001 to 1000")), !ok) << error.toStdString();
    }
}

} // namespace
