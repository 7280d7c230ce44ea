// SPDX-License-Identifier: MIT
#include "Gtfs.h"

#include "Zip.h"
#include "supportlib/Sjis.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace Gtfs {

namespace {

constexpr int kMaxStops = 301;
constexpr int kMaxColumns = 150;
constexpr qint64 kMaxFileBytes = 512ll * 1024 * 1024;

QString at(const Table &t, int row)
{
    return QStringLiteral("%1 line %2").arg(t.file).arg(t.lines[row]);
}

// Katakana is what the speech engine's reading list takes; feeds give hiragana.
QString toKatakana(const QString &s)
{
    QString out = s;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if (u >= 0x3041 && u <= 0x3096)
            c = QChar(char16_t(u + 0x60));
    }
    return out;
}

std::optional<Table> table(const Feed &feed, const QString &name, bool required, QString *error)
{
    const auto it = feed.constFind(name);
    if (it == feed.constEnd()) {
        if (required && error)
            *error = QStringLiteral("%1: missing from the feed").arg(name);
        return std::nullopt;
    }
    return parseCsv(name, *it, error);
}

bool needColumns(const Table &t, const QStringList &names, QString *error)
{
    for (const QString &n : names) {
        if (t.column(n) < 0) {
            *error = QStringLiteral("%1 line 1: column %2 is missing").arg(t.file, n);
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<Table> parseCsv(const QString &file, const QByteArray &bytes, QString *error)
{
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    Table t;
    t.file = file;
    QStringList record;
    QString field;
    bool quoted = false;
    bool inQuotes = false;
    bool fieldStarted = false;
    int line = 1;
    int recordLine = 1;
    auto endField = [&]() {
        record << (quoted ? field : field.trimmed());
        field.clear();
        quoted = false;
        fieldStarted = false;
    };
    auto endRecord = [&]() -> bool {
        endField();
        const bool blank = record.size() == 1 && record[0].isEmpty();
        if (!blank) {
            if (t.header.isEmpty()) {
                t.header = record;
            } else {
                while (record.size() > t.header.size() && record.last().isEmpty())
                    record.removeLast();
                if (record.size() != t.header.size()) {
                    *error = QStringLiteral("%1 line %2: %3 fields where the header has %4")
                                 .arg(file)
                                 .arg(recordLine)
                                 .arg(record.size())
                                 .arg(t.header.size());
                    return false;
                }
                t.rows << record;
                t.lines << recordLine;
            }
        }
        record.clear();
        return true;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inQuotes) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                if (c == QLatin1Char('\n'))
                    ++line;
                field += c;
            }
            continue;
        }
        if (c == QLatin1Char('"') && !fieldStarted) {
            inQuotes = quoted = fieldStarted = true;
        } else if (c == QLatin1Char(',')) {
            endField();
        } else if (c == QLatin1Char('\r')) {
            // CR LF and a lone CR both end the record
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            if (!endRecord())
                return std::nullopt;
            recordLine = ++line;
        } else if (c == QLatin1Char('\n')) {
            if (!endRecord())
                return std::nullopt;
            recordLine = ++line;
        } else if (quoted) {
            if (!c.isSpace()) {
                *error = QStringLiteral("%1 line %2: text after a closing quote").arg(file).arg(line);
                return std::nullopt;
            }
        } else {
            field += c;
            if (!c.isSpace())
                fieldStarted = true;
        }
    }
    if (inQuotes) {
        *error = QStringLiteral("%1 line %2: a quoted field is never closed").arg(file).arg(recordLine);
        return std::nullopt;
    }
    if (!field.isEmpty() || !record.isEmpty() || quoted) {
        if (!endRecord())
            return std::nullopt;
    }
    if (t.header.isEmpty()) {
        *error = QStringLiteral("%1 line 1: the file is empty").arg(file);
        return std::nullopt;
    }
    return t;
}

std::optional<Feed> loadFeed(const QString &path, QString *error)
{
    const QFileInfo info(path);
    if (info.isDir()) {
        Feed feed;
        const QDir dir(path);
        for (const QFileInfo &f : dir.entryInfoList({QStringLiteral("*.txt")}, QDir::Files)) {
            if (f.size() > kMaxFileBytes) {
                *error = QStringLiteral("%1: too large").arg(f.filePath());
                return std::nullopt;
            }
            QFile file(f.filePath());
            if (!file.open(QIODevice::ReadOnly)) {
                *error = QStringLiteral("%1: %2").arg(f.filePath(), file.errorString());
                return std::nullopt;
            }
            feed.insert(f.fileName(), file.readAll());
        }
        return feed;
    }
    if (!info.exists()) {
        *error = QStringLiteral("%1: no such feed folder or archive").arg(path);
        return std::nullopt;
    }
    auto files = Zip::readAll(path, error);
    if (!files)
        return std::nullopt;
    // Feeds are often zipped with their folder: the file names are what count.
    Feed feed;
    for (auto it = files->cbegin(); it != files->cend(); ++it)
        feed.insert(QFileInfo(it.key()).fileName(), it.value());
    return feed;
}

std::optional<Import> importRoute(const Feed &feed, const Options &options, QString *error)
{
    const auto routes = table(feed, QStringLiteral("routes.txt"), true, error);
    if (!routes || !needColumns(*routes, {QStringLiteral("route_id")}, error))
        return std::nullopt;
    const auto trips = table(feed, QStringLiteral("trips.txt"), true, error);
    if (!trips || !needColumns(*trips, {QStringLiteral("route_id"), QStringLiteral("trip_id")}, error))
        return std::nullopt;
    const auto stopTimes = table(feed, QStringLiteral("stop_times.txt"), true, error);
    if (!stopTimes ||
        !needColumns(*stopTimes,
                     {QStringLiteral("trip_id"), QStringLiteral("stop_id"), QStringLiteral("stop_sequence")}, error))
        return std::nullopt;
    const auto stops = table(feed, QStringLiteral("stops.txt"), true, error);
    if (!stops || !needColumns(*stops, {QStringLiteral("stop_id"), QStringLiteral("stop_name")}, error))
        return std::nullopt;
    const auto attributes = table(feed, QStringLiteral("fare_attributes.txt"), true, error);
    if (!attributes || !needColumns(*attributes, {QStringLiteral("fare_id"), QStringLiteral("price")}, error))
        return std::nullopt;
    const auto rules = table(feed, QStringLiteral("fare_rules.txt"), true, error);
    if (!rules || !needColumns(*rules, {QStringLiteral("fare_id")}, error))
        return std::nullopt;
    error->clear();
    const auto riderFares = table(feed, QStringLiteral("fare_rider_categories.txt"), false, error);
    if (!error->isEmpty())
        return std::nullopt;
    const auto riderCategories = table(feed, QStringLiteral("rider_categories.txt"), false, error);
    if (!error->isEmpty())
        return std::nullopt;
    const auto translations = table(feed, QStringLiteral("translations.txt"), false, error);
    if (!error->isEmpty())
        return std::nullopt;

    Import out;

    // The route and its number on the keypad (five digits at most).
    int routeRow = -1;
    const int rId = routes->column(QStringLiteral("route_id"));
    for (int i = 0; i < routes->rows.size(); ++i) {
        if (routes->value(i, rId) == options.routeId) {
            routeRow = i;
            break;
        }
    }
    if (routeRow < 0) {
        *error = QStringLiteral("routes.txt: no route %1").arg(options.routeId);
        return std::nullopt;
    }
    static const QRegularExpression keypad(QStringLiteral("^[0-9]{1,5}$"));
    const QString shortName = routes->value(routeRow, routes->column(QStringLiteral("route_short_name")));
    if (!options.routeNo.isEmpty()) {
        if (!keypad.match(options.routeNo).hasMatch()) {
            *error =
                QStringLiteral("--route-no %1: give one to five digits, as the keypad takes them").arg(options.routeNo);
            return std::nullopt;
        }
        out.routeNo = options.routeNo;
        out.routeNoReason = QStringLiteral("as given");
    } else if (keypad.match(shortName).hasMatch()) {
        out.routeNo = shortName;
        out.routeNoReason = QStringLiteral("the route's short name");
    } else if (keypad.match(options.routeId).hasMatch()) {
        out.routeNo = options.routeId;
        out.routeNoReason = QStringLiteral("the route id");
    } else {
        out.routeNo = QString::number(routeRow + 1);
        out.routeNoReason = QStringLiteral("the route's place in routes.txt; choose another with --route-no");
    }
    // File names drop leading zeros, as route setting reads the number.
    out.routeNo = QString::number(out.routeNo.toInt());

    // The trip: the one given, or the route's trip with the most stops.
    const int tRoute = trips->column(QStringLiteral("route_id"));
    const int tTrip = trips->column(QStringLiteral("trip_id"));
    QStringList routeTrips;
    for (int i = 0; i < trips->rows.size(); ++i) {
        if (trips->value(i, tRoute) == options.routeId)
            routeTrips << trips->value(i, tTrip);
    }
    if (!options.tripId.isEmpty() && !routeTrips.contains(options.tripId)) {
        *error = QStringLiteral("trips.txt: route %1 has no trip %2").arg(options.routeId, options.tripId);
        return std::nullopt;
    }
    if (routeTrips.isEmpty()) {
        *error = QStringLiteral("trips.txt: route %1 has no trips").arg(options.routeId);
        return std::nullopt;
    }
    const int sTrip = stopTimes->column(QStringLiteral("trip_id"));
    const int sStop = stopTimes->column(QStringLiteral("stop_id"));
    const int sSeq = stopTimes->column(QStringLiteral("stop_sequence"));
    QHash<QString, QList<QPair<int, int>>> tripStops; // trip → (sequence, stop_times row)
    const QSet<QString> wanted(routeTrips.cbegin(), routeTrips.cend());
    for (int i = 0; i < stopTimes->rows.size(); ++i) {
        const QString trip = stopTimes->value(i, sTrip);
        if (!wanted.contains(trip))
            continue;
        bool ok = false;
        const int seq = stopTimes->value(i, sSeq).toInt(&ok);
        if (!ok) {
            *error = at(*stopTimes, i) + QStringLiteral(": stop_sequence is not a whole number");
            return std::nullopt;
        }
        tripStops[trip] << qMakePair(seq, i);
    }
    QString trip = options.tripId;
    if (trip.isEmpty()) {
        for (const QString &t : routeTrips) {
            if (trip.isEmpty() || tripStops.value(t).size() > tripStops.value(trip).size())
                trip = t;
        }
    }
    QList<QPair<int, int>> sequence = tripStops.value(trip);
    std::sort(sequence.begin(), sequence.end());
    if (sequence.size() < 2) {
        *error = QStringLiteral("stop_times.txt: trip %1 has fewer than two stops").arg(trip);
        return std::nullopt;
    }
    if (sequence.size() > kMaxStops) {
        *error = QStringLiteral("stop_times.txt: trip %1 has %2 stops; a fare table holds at most %3")
                     .arg(trip)
                     .arg(sequence.size())
                     .arg(kMaxStops);
        return std::nullopt;
    }

    // Stops: name (the parent station's when the pole has none), zone, and the line for messages.
    const int pId = stops->column(QStringLiteral("stop_id"));
    const int pName = stops->column(QStringLiteral("stop_name"));
    const int pZone = stops->column(QStringLiteral("zone_id"));
    const int pParent = stops->column(QStringLiteral("parent_station"));
    QHash<QString, int> stopRow;
    for (int i = 0; i < stops->rows.size(); ++i)
        stopRow.insert(stops->value(i, pId), i);
    struct Stop
    {
        QString id, name, zone;
        int row;
    };
    QList<Stop> seq;
    for (const auto &[s, row] : sequence) {
        Q_UNUSED(s);
        const QString id = stopTimes->value(row, sStop);
        const auto it = stopRow.constFind(id);
        if (it == stopRow.constEnd()) {
            *error = at(*stopTimes, row) + QStringLiteral(": stop %1 is not in stops.txt").arg(id);
            return std::nullopt;
        }
        Stop st{id, stops->value(*it, pName), stops->value(*it, pZone), *it};
        const QString parent = stops->value(*it, pParent);
        if (!parent.isEmpty() && stopRow.contains(parent)) {
            if (st.name.isEmpty())
                st.name = stops->value(stopRow.value(parent), pName);
            if (st.zone.isEmpty())
                st.zone = stops->value(stopRow.value(parent), pZone);
        }
        if (st.name.isEmpty()) {
            *error = at(*stops, *it) + QStringLiteral(": stop %1 has no name").arg(id);
            return std::nullopt;
        }
        const Sjis::Encoded e = Sjis::encode(st.name);
        if (!e.ok()) {
            *error = at(*stops, *it) + QStringLiteral(": the name %1 holds %2, which Shift-JIS cannot represent")
                                           .arg(st.name, st.name.mid(e.badIndex, 1));
            return std::nullopt;
        }
        seq << st;
    }
    const int n = int(seq.size());

    // Prices by fare id, adult and child.
    auto price = [&](const Table &t, int row, int col, qint64 *value) {
        bool ok = false;
        const double v = t.value(row, col).toDouble(&ok);
        if (!ok || v < 0 || v != std::floor(v) || v > 32767) {
            *error = at(t, row) +
                     QStringLiteral(": price %1 is not a whole number of yen from 0 to 32767").arg(t.value(row, col));
            return false;
        }
        *value = qint64(v);
        return true;
    };
    QHash<QString, qint64> adult;
    const int aId = attributes->column(QStringLiteral("fare_id"));
    const int aPrice = attributes->column(QStringLiteral("price"));
    for (int i = 0; i < attributes->rows.size(); ++i) {
        qint64 v = 0;
        if (!price(*attributes, i, aPrice, &v))
            return std::nullopt;
        adult.insert(attributes->value(i, aId), v);
    }
    QHash<QString, qint64> child;
    if (options.childColumns) {
        if (!riderFares) {
            *error = QStringLiteral("fare_rider_categories.txt: missing from the feed, so there are no child fares");
            return std::nullopt;
        }
        if (!needColumns(*riderFares,
                         {QStringLiteral("fare_id"), QStringLiteral("rider_category_id"), QStringLiteral("price")},
                         error))
            return std::nullopt;
        // The child category: the only one, or the one described as children.
        QString category;
        if (riderCategories && riderCategories->column(QStringLiteral("rider_category_id")) >= 0) {
            const int cId = riderCategories->column(QStringLiteral("rider_category_id"));
            const int cDesc = riderCategories->column(QStringLiteral("rider_category_description"));
            for (int i = 0; i < riderCategories->rows.size(); ++i) {
                const QString d = riderCategories->value(i, cDesc);
                if (riderCategories->rows.size() == 1 || d.contains(QStringLiteral("小")) ||
                    d.contains(QStringLiteral("児")) || d.contains(QStringLiteral("こども")) ||
                    d.contains(QStringLiteral("子供")) || d.contains(QStringLiteral("child"), Qt::CaseInsensitive)) {
                    category = riderCategories->value(i, cId);
                    break;
                }
            }
        }
        const int fId = riderFares->column(QStringLiteral("fare_id"));
        const int fCat = riderFares->column(QStringLiteral("rider_category_id"));
        const int fPrice = riderFares->column(QStringLiteral("price"));
        for (int i = 0; i < riderFares->rows.size(); ++i) {
            if (!category.isEmpty() && riderFares->value(i, fCat) != category)
                continue;
            qint64 v = 0;
            if (!price(*riderFares, i, fPrice, &v))
                return std::nullopt;
            child.insert(riderFares->value(i, fId), v);
        }
    }

    // Fare rules: the most specific rule wins (route, then origin, then destination); among
    // equally specific ones the lowest price, as riders pay.
    const int rFare = rules->column(QStringLiteral("fare_id"));
    const int rRoute = rules->column(QStringLiteral("route_id"));
    const int rOrigin = rules->column(QStringLiteral("origin_id"));
    const int rDest = rules->column(QStringLiteral("destination_id"));
    const int rContains = rules->column(QStringLiteral("contains_id"));
    QHash<QString, QList<int>> rulesByPair; // "origin\ndest" → rule rows for this route or none
    for (int i = 0; i < rules->rows.size(); ++i) {
        const QString route = rules->value(i, rRoute);
        if (!route.isEmpty() && route != options.routeId)
            continue;
        if (!rules->value(i, rContains).isEmpty())
            continue; // zones passed through: not a fare between two stops
        if (!adult.contains(rules->value(i, rFare))) {
            *error =
                at(*rules, i) + QStringLiteral(": fare %1 is not in fare_attributes.txt").arg(rules->value(i, rFare));
            return std::nullopt;
        }
        rulesByPair[rules->value(i, rOrigin) + QLatin1Char('\n') + rules->value(i, rDest)] << i;
    }
    auto lookup = [&](const QString &o, const QString &d) -> QString {
        int best = -1;
        int bestScore = -1;
        qint64 bestPrice = 0;
        const QString keys[] = {o + QLatin1Char('\n') + d, o + QLatin1Char('\n'), QLatin1Char('\n') + d,
                                QStringLiteral("\n")};
        for (const QString &key : keys) {
            for (int i : rulesByPair.value(key)) {
                const int score = (rules->value(i, rRoute).isEmpty() ? 0 : 4) +
                                  (rules->value(i, rOrigin).isEmpty() ? 0 : 2) +
                                  (rules->value(i, rDest).isEmpty() ? 0 : 1);
                const qint64 p = adult.value(rules->value(i, rFare));
                if (score > bestScore || (score == bestScore && p < bestPrice)) {
                    best = i;
                    bestScore = score;
                    bestPrice = p;
                }
            }
        }
        return best < 0 ? QString() : rules->value(best, rFare);
    };
    // fareId[i][j]: boarding at stop i, leaving at stop j (j > i); empty when no rule.
    QList<QStringList> fareId(n, QStringList(n));
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            if (!seq[i].zone.isEmpty() && !seq[j].zone.isEmpty())
                fareId[i][j] = lookup(seq[i].zone, seq[j].zone);
        }
    }

    // Ticket numbers: one per stop, or one per run of stops whose fares onward are the same.
    QList<int> ticketOfStop(n);
    QList<int> boardingStop; // ticket (0-based) → the stop whose fares it carries
    for (int i = 0; i < n; ++i) {
        bool same = false;
        if (options.mergeSections && i > 0) {
            const int first = boardingStop.last();
            same = true;
            for (int j = i + 1; j < n && same; ++j) {
                const QString &a = fareId[first][j];
                const QString &b = fareId[i][j];
                same =
                    a.isEmpty() == b.isEmpty() && adult.value(a) == adult.value(b) && child.value(a) == child.value(b);
            }
        }
        if (!same)
            boardingStop << i;
        ticketOfStop[i] = int(boardingStop.size());
    }
    const int tickets = int(boardingStop.size());
    if (tickets > kMaxColumns) {
        *error = QStringLiteral("route %1: %2 ticket numbers; a fare table holds at most %3 (try --merge-sections)")
                     .arg(options.routeId)
                     .arg(tickets)
                     .arg(kMaxColumns);
        return std::nullopt;
    }
    if (options.childColumns && tickets * 2 > kMaxColumns) {
        *error = QStringLiteral("route %1: %2 ticket numbers leave no room for child fares in 150 columns")
                     .arg(options.routeId)
                     .arg(tickets);
        return std::nullopt;
    }

    // The table: row j is the bus approaching stop j.
    int missing = 0;
    QStringList missingPairs;
    qint64 lo = -1, hi = -1;
    QMap<qint64, QPair<int, QString>> tooWide; // price → count, first pair
    for (int j = 0; j < n; ++j) {
        Row row;
        row.chimei = seq[j].name;
        row.seiriNum = qint16(ticketOfStop[j]);
        row.fares = QList<qint16>(kMaxColumns, 0);
        for (int k = 0; k < tickets; ++k) {
            const int from = boardingStop[k];
            if (from >= j)
                continue; // not issued yet when the bus comes to stop j
            const QString id = fareId[from][j];
            if (id.isEmpty()) {
                ++missing;
                missingPairs << seq[from].name + QStringLiteral(" → ") + seq[j].name;
                continue;
            }
            const qint64 p = adult.value(id);
            row.fares[k] = qint16(p);
            lo = lo < 0 ? p : qMin(lo, p);
            hi = qMax(hi, p);
            if (p > 499) {
                auto &w = tooWide[p];
                if (w.first++ == 0)
                    w.second = seq[from].name + QStringLiteral(" → ") + seq[j].name;
            }
            if (options.childColumns)
                row.fares[tickets + k] = qint16(child.value(id, 0));
        }
        out.rows << row;
    }
    out.ticketCount = tickets;

    // Announcements: entry k is spoken while stepping from row k to row k + 1.
    for (int j = 1; j < n; ++j) {
        const QString text = QStringLiteral("次は、%1です。").arg(seq[j].name);
        out.announcements << text;
    }

    // Readings of the stop names, for the speech engine's list.
    if (translations) {
        const bool old = translations->column(QStringLiteral("trans_id")) >= 0;
        QSet<QString> names;
        for (const Stop &s : seq)
            names.insert(s.name);
        QSet<QString> done;
        for (int i = 0; i < translations->rows.size(); ++i) {
            QString written, lang, reading;
            if (old) {
                written = translations->value(i, translations->column(QStringLiteral("trans_id")));
                lang = translations->value(i, translations->column(QStringLiteral("lang")));
                reading = translations->value(i, translations->column(QStringLiteral("translation")));
            } else {
                if (translations->value(i, translations->column(QStringLiteral("table_name"))) !=
                    QLatin1String("stops"))
                    continue;
                written = translations->value(i, translations->column(QStringLiteral("field_value")));
                lang = translations->value(i, translations->column(QStringLiteral("language")));
                reading = translations->value(i, translations->column(QStringLiteral("translation")));
            }
            if (lang == QLatin1String("ja-Hrkt") && names.contains(written) && !reading.isEmpty() &&
                !done.contains(written)) {
                done.insert(written);
                out.readings << qMakePair(written, toKatakana(reading));
            }
        }
    }

    // Summary.
    out.summary << QStringLiteral("route %1, trip %2: %3 stops").arg(options.routeId, trip).arg(n);
    out.summary << QStringLiteral("route number %1 (%2)").arg(out.routeNo, out.routeNoReason);
    if (options.mergeSections)
        out.summary << QStringLiteral("ticket numbers: %1 after merging stops with the same fares (of %2 stops)")
                           .arg(tickets)
                           .arg(n);
    else
        out.summary << QStringLiteral("ticket numbers: %1").arg(tickets);
    if (options.childColumns)
        out.summary << QStringLiteral("child fares in columns %1 to %2").arg(tickets + 1).arg(tickets * 2);
    if (lo >= 0)
        out.summary << QStringLiteral("fares: %1 to %2 yen").arg(lo).arg(hi);
    out.summary << QStringLiteral("pairs without a fare: %1").arg(missing);
    constexpr int kListed = 20;
    for (int i = 0; i < missingPairs.size() && i < kListed; ++i)
        out.summary << QStringLiteral("  no fare rule: ") + missingPairs[i];
    if (missingPairs.size() > kListed)
        out.summary << QStringLiteral("  … and %1 more").arg(missingPairs.size() - kListed);
    for (auto it = tooWide.cbegin(); it != tooWide.cend(); ++it) {
        const QString shown = QString::number(it.key() > 999 ? it.key() % 1000 : (2 * it.key()) % 1000)
                                  .rightJustified(3, QLatin1Char('0'));
        out.summary << (it.key() > 999
                            ? QStringLiteral("warning: %1 yen (%2 pairs, e.g. %3) has four digits; the cells show %4")
                                  .arg(it.key())
                                  .arg(it.value().first)
                                  .arg(it.value().second, shown)
                            : QStringLiteral("warning: %1 yen (%2 pairs, e.g. %3) doubles to %4 at late-night rates; "
                                             "the cells show %5")
                                  .arg(it.key())
                                  .arg(it.value().first)
                                  .arg(it.value().second)
                                  .arg(2 * it.key())
                                  .arg(shown));
    }
    return out;
}

} // namespace Gtfs
