// SPDX-License-Identifier: MIT
#pragma once

// The small JSON files beside a route's fare data file (docs/route-extras.md): its readings
// ("<N>readings.json", the form of the speech engine's settings file with only its overrides) and
// its times ("<N>times.json"). The names file is RouteNames. Qt Core only.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// A written form and the katakana reading to speak for it (お降り → オオリ).
using ReadingOverride = QPair<QString, QString>;

namespace RouteExtras {

// Far more than a route or a user writes by hand; entries beyond are not read.
inline constexpr int kMaxOverrides = 5000;
inline constexpr int kMaxWrittenLength = 100;
inline constexpr int kMaxReadingLength = 200;
// The largest of these files, and of the speech settings (5000 overrides take about 300 KiB).
inline constexpr qint64 kMaxFileBytes = 1 << 20;

// The JSON object of one of our small JSON files (a route's extras, the speech settings); nothing
// (and why, in *error) for a file that is missing, not a regular file, too large or not a JSON
// object.
std::optional<QJsonObject> readObject(const QString &path, QString *error);
// The same for bytes already read.
std::optional<QJsonObject> parseObject(const QByteArray &bytes, QString *error);

// The pairs of an "overrides" list: a pair that is not two texts, or whose texts are blank or
// longer than the limits above, is left out, as is every pair beyond kMaxOverrides.
QList<ReadingOverride> overridesOf(const QJsonArray &list);
QJsonArray overridesJson(const QList<ReadingOverride> &overrides);

// A readings file: its "overrides" list (none for a file without one).
std::optional<QList<ReadingOverride>> readReadings(const QString &path, QString *error);
QByteArray readingsJson(const QList<ReadingOverride> &overrides);

} // namespace RouteExtras

// A times file: the seconds of each step, one fewer than the stops, and what the import was made
// from (absent in a file written by hand).
struct RouteTimes
{
    std::optional<QString> routeId, directionId, tripId;
    QList<double> seconds;

    // Refuses (why, in *error) a file that is no object, or whose seconds are not a list of
    // numbers, or whose ids are not texts. A file without seconds has none.
    static std::optional<RouteTimes> read(const QString &path, QString *error);
    static std::optional<RouteTimes> fromObject(const QJsonObject &o, QString *error);
    QByteArray toJson() const;

    bool operator==(const RouteTimes &) const = default;
};
