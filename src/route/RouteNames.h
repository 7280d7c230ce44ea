// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The English names of a route's stops, from "<route>names.json" beside its fare data file
// (docs/route-extras.md): one entry per row of the fare data, the row's name as the fare data
// holds it and its English name, empty when it has none.
class RouteNames
{
public:
    struct Stop
    {
        QString name;
        QString en;
        bool operator==(const Stop &) const = default;
    };

    // More rows than a fare table holds, or longer names than a stop has, are not a names file.
    static constexpr int kMaxStops = 301;
    static constexpr int kMaxNameLength = 200;

    RouteNames() = default;
    explicit RouteNames(QList<Stop> stops, QString source = QString());

    // The stops of the file at path; nothing (and why, in *error) for a file that is missing, not a
    // regular file, too large or not of the form above.
    static std::optional<RouteNames> read(const QString &path, QString *error);
    static std::optional<RouteNames> fromObject(const QJsonObject &o, const QString &source, QString *error);
    // The same, with no names for any failure.
    static RouteNames load(const QString &path);
    // The file's form, which read() takes back.
    QByteArray toJson() const;

    const QList<Stop> &stops() const { return m_stops; }
    const QString &source() const { return m_source; }
    bool isEmpty() const { return m_stops.isEmpty(); }
    // True when the file's names are those of rows, in order: the two files belong together.
    bool matches(const QStringList &rows) const;
    // The English name of row (1-based); empty when it has none.
    QString english(int row) const;
    // The English name of the stop an announcement names: of the route's stop names found in text
    // (a name inside a longer one found at the same place does not count), exactly one. Empty when
    // the text names no stop, or several (a greeting naming the first and the last stop), or the
    // stop has no English name.
    QString englishFor(const QString &text) const;

    // The stops; where the names were read from does not count.
    bool operator==(const RouteNames &other) const { return m_stops == other.m_stops; }

private:
    QList<Stop> m_stops;
    QString m_source;
};
