// SPDX-License-Identifier: MIT
#include "route/RouteNames.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

#include "base/PlainText.h"
#include "route/RouteExtras.h"

RouteNames::RouteNames(QList<Stop> stops, QString source) : m_stops(std::move(stops)), m_source(std::move(source))
{
}

std::optional<RouteNames> RouteNames::read(const QString &path, QString *error)
{
    const std::optional<QJsonObject> o = RouteExtras::readObject(path, error);
    return o ? fromObject(*o, path, error) : std::nullopt;
}

std::optional<RouteNames> RouteNames::fromObject(const QJsonObject &o, const QString &source, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const QJsonValue list = o.value(QLatin1String("stops"));
    if (!list.isArray())
        return fail(QStringLiteral("no \"stops\" list"));
    const QJsonArray stops = list.toArray();
    if (stops.size() > kMaxStops)
        return fail(QStringLiteral("more than %1 stops").arg(kMaxStops));
    QList<Stop> out;
    for (qsizetype i = 0; i < stops.size(); ++i) {
        const QJsonObject stop = stops.at(i).toObject();
        const QJsonValue name = stop.value(QLatin1String("name")), en = stop.value(QLatin1String("en"));
        if (!name.isString() || !(en.isString() || en.isUndefined()))
            return fail(QStringLiteral("stop %1: \"name\" and \"en\" are not texts").arg(i + 1));
        if (name.toString().size() > kMaxNameLength || en.toString().size() > kMaxNameLength)
            return fail(QStringLiteral("stop %1: a name longer than %2 characters").arg(i + 1).arg(kMaxNameLength));
        // Cleaned as the fare data's names are, so the two still match; tabs and newlines in an
        // English name become blanks first.
        out << Stop{PlainText::cleaned(name.toString()), PlainText::cleaned(en.toString().simplified()).simplified()};
    }
    return RouteNames(out, source);
}

RouteNames RouteNames::load(const QString &path)
{
    return read(path, nullptr).value_or(RouteNames());
}

QByteArray RouteNames::toJson() const
{
    // One stop a line, the name first, as people write the file by hand: a route written by the
    // tools reads as the samples do and diffs line by line.
    const auto text = [](const QString &s) {
        const QByteArray one = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
        return one.mid(1, one.size() - 2); // the quoted, escaped string without the array's brackets
    };
    QByteArray out = "{\n    \"stops\": [";
    for (qsizetype i = 0; i < m_stops.size(); ++i) {
        out += i == 0 ? "\n" : ",\n";
        out += "        {\"name\": " + text(m_stops.at(i).name) + ", \"en\": " + text(m_stops.at(i).en) + '}';
    }
    out += m_stops.isEmpty() ? "]\n}\n" : "\n    ]\n}\n";
    return out;
}

bool RouteNames::matches(const QStringList &rows) const
{
    if (rows.size() != m_stops.size())
        return false;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows.at(i) != m_stops.at(i).name)
            return false;
    }
    return true;
}

QString RouteNames::english(int row) const
{
    return row >= 1 && row <= m_stops.size() ? m_stops.at(row - 1).en : QString();
}

QString RouteNames::englishFor(const QString &text) const
{
    struct Hit
    {
        qsizetype at, length;
        QString name;
    };
    QList<Hit> hits;
    for (const Stop &stop : m_stops) {
        if (stop.name.isEmpty())
            continue;
        for (qsizetype at = text.indexOf(stop.name); at >= 0; at = text.indexOf(stop.name, at + 1))
            hits << Hit{at, stop.name.size(), stop.name};
    }
    // 松原 inside 松原橋 is not a second stop.
    auto inside = [&hits](const Hit &h) {
        return std::any_of(hits.cbegin(), hits.cend(), [&h](const Hit &o) {
            return o.length > h.length && o.at <= h.at && h.at + h.length <= o.at + o.length;
        });
    };
    QString named;
    for (const Hit &h : std::as_const(hits)) {
        if (inside(h))
            continue;
        if (!named.isEmpty() && named != h.name)
            return QString();
        named = h.name;
    }
    if (named.isEmpty())
        return QString();
    // A name that comes twice on a route (a loop) has the English name of either row.
    for (const Stop &stop : m_stops) {
        if (stop.name == named && !stop.en.isEmpty())
            return stop.en;
    }
    return QString();
}
