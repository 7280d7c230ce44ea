// SPDX-License-Identifier: MIT
#include "route/RouteExtras.h"

#include <QJsonDocument>

#include "base/InputFile.h"
#include "base/PlainText.h"

namespace RouteExtras {

// Reads and writes the readings and times as JSON. readObject() loads a file within the size limit
// and passes its bytes to parseObject(), where bytes already in memory can enter directly; the
// readers of both kinds work on the resulting object. Readings are filtered pair by pair, while
// times are refused whole at the first wrong value. A refusal is an empty optional with the reason
// in *error, which may be null.
std::optional<QJsonObject> readObject(const QString &path, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // Read without blocking; a folder, a pipe or a device is refused before a byte is read.
    InputFile::Result file = InputFile::read(path, kMaxFileBytes);
    if (!file.ok())
        return fail(InputFile::describe(file, kMaxFileBytes));
    return parseObject(file.bytes, error);
}

std::optional<QJsonObject> parseObject(const QByteArray &bytes, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parse);
    if (parse.error != QJsonParseError::NoError)
        return fail(QStringLiteral("not JSON: %1 at byte %2").arg(parse.errorString()).arg(parse.offset));
    // Valid JSON may also have an array at the top, such as [1, 2]; it passes the parse but has no
    // keys to look up.
    if (!doc.isObject())
        return fail(QStringLiteral("not a JSON object"));
    return doc.object();
}

QList<ReadingOverride> overridesOf(const QJsonArray &list)
{
    QList<ReadingOverride> out;
    for (const QJsonValue &item : list) {
        // Counts the pairs kept, not the items seen, so entries that are skipped do not use up the
        // limit.
        if (out.size() >= kMaxOverrides)
            break;
        // An item that is no array becomes an empty one here and fails the size test below.
        const QJsonArray pair = item.toArray();
        if (pair.size() != 2 || !pair.at(0).isString() || !pair.at(1).isString())
            continue;
        const QString written = PlainText::cleaned(pair.at(0).toString()),
                      reading = PlainText::cleaned(pair.at(1).toString());
        // The limits apply to the cleaned text: a written form of 100 UTF-16 units passes and one
        // of 101 is skipped. Trimming serves only the blank test; the text is stored untrimmed.
        if (written.trimmed().isEmpty() || reading.trimmed().isEmpty() || written.size() > kMaxWrittenLength ||
            reading.size() > kMaxReadingLength)
            continue;
        out << ReadingOverride{written, reading};
    }
    return out;
}

QJsonArray overridesJson(const QList<ReadingOverride> &overrides)
{
    QJsonArray list;
    for (const ReadingOverride &o : overrides)
        list.append(QJsonArray{o.first, o.second});
    return list;
}

std::optional<QList<ReadingOverride>> readReadings(const QString &path, QString *error)
{
    const std::optional<QJsonObject> o = readObject(path, error);
    if (!o)
        return std::nullopt;
    // A missing or mistyped "overrides" gives an empty list, not a failure.
    return overridesOf(o->value(QLatin1String("overrides")).toArray());
}

QByteArray readingsJson(const QList<ReadingOverride> &overrides)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("overrides"), overridesJson(overrides)}}).toJson();
}

} // namespace RouteExtras

std::optional<RouteTimes> RouteTimes::read(const QString &path, QString *error)
{
    const std::optional<QJsonObject> o = RouteExtras::readObject(path, error);
    return o ? fromObject(*o, error) : std::nullopt;
}

std::optional<RouteTimes> RouteTimes::fromObject(const QJsonObject &o, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    RouteTimes t;
    // Ties each key to its field in t, so the three ids share one check. toJson() has the same
    // table, and a new id must be added to both.
    const std::pair<const char *, std::optional<QString> *> ids[] = {
        {"route_id", &t.routeId}, {"direction_id", &t.directionId}, {"trip_id", &t.tripId}};
    for (const auto &[key, field] : ids) {
        const QJsonValue v = o.value(QLatin1String(key));
        // Only a missing key leaves the id absent. A JSON null is not undefined, so it goes on to
        // the text check and is refused.
        if (v.isUndefined())
            continue;
        if (!v.isString())
            return fail(QStringLiteral("\"%1\" is not a text").arg(QLatin1String(key)));
        *field = v.toString();
    }
    // No list is no times.
    const QJsonValue seconds = o.value(QLatin1String("seconds"));
    if (!seconds.isArray() && !seconds.isUndefined())
        return fail(QStringLiteral("\"seconds\" is not a list"));
    const QJsonArray list = seconds.toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        // Seconds belong to steps by position, so skipping a bad entry would move all later ones
        // to the wrong step. The message counts from 1.
        if (!list.at(i).isDouble())
            return fail(QStringLiteral("seconds %1: not a number").arg(i + 1));
        t.seconds << list.at(i).toDouble();
    }
    return t;
}

QByteArray RouteTimes::toJson() const
{
    QJsonObject o;
    const std::pair<const char *, const std::optional<QString> *> ids[] = {
        {"route_id", &routeId}, {"direction_id", &directionId}, {"trip_id", &tripId}};
    for (const auto &[key, field] : ids) {
        // Tests whether the id is present, not whether it has text: an empty id is still written,
        // so absent and empty stay distinct when read back.
        if (*field)
            o.insert(QLatin1String(key), **field);
    }
    QJsonArray list;
    for (double s : seconds)
        list.append(s);
    // Written even when empty; fromObject() reads that back as no times.
    o.insert(QLatin1String("seconds"), list);
    return QJsonDocument(o).toJson();
}
