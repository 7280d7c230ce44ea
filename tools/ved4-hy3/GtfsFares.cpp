// SPDX-License-Identifier: MIT
// Fares: every pair of stops of the trip matched against fare_rules.txt as GTFS defines it, and the
// child prices of the rider category the feed (or the user) names.
#include "GtfsPhases.h"

#include <QMap>

#include <algorithm>
#include <cmath>

namespace Gtfs {

namespace {

// Read as a decimal number, so 230.00 passes as 230 while 230.5, a negative price or an empty
// field is an error. The upper bound is what lets buildCells store a price as qint16.
bool priceOf(const Table &t, int row, int col, qint64 *value, QString *error)
{
    bool ok = false;
    const double v = t.value(row, col).toDouble(&ok);
    if (!ok || v < 0 || v != std::floor(v) || v > 32767) {
        *error = at(t, row) +
                 QStringLiteral(": price %1 is not a whole number of yen from 0 to 32767").arg(t.value(row, col));
        return false;
    }
    *value = qint64(v);
    return true;
}

// The zones of a trip and of the rules that may apply to it by number, 0 for none: each name
// is compared once, not at every pair of stops.
class Zones
{
public:
    // Number 0 is tied to the empty name in both containers, so an empty or absent zone column
    // comes out as "any" without a special case.
    Zones() : m_names{QString()} { m_ids.insert(QByteArrayView(), 0); }
    // bytes stay valid as long as this does.
    int of(QByteArrayView bytes)
    {
        // Compared by content, so a zone name from the rules and the same name from a stop get the
        // same number. The key stored below is only a view, hence the demand on the caller's
        // bytes.
        const auto it = m_ids.constFind(bytes);
        if (it != m_ids.constEnd())
            return *it;
        m_names << QString::fromUtf8(bytes);
        return *m_ids.insert(bytes, int(m_names.size() - 1));
    }
    int of(const QString &name)
    {
        if (name.isEmpty())
            return 0;
        // The hash keeps a view of these bytes, so they must live as long as it does. Growing
        // m_held moves the QByteArray handles but not the character data they point to.
        m_held << name.toUtf8();
        return of(QByteArrayView(m_held.last()));
    }
    const QString &name(int id) const { return m_names[id]; }

private:
    QHash<QByteArrayView, int> m_ids;
    QStringList m_names;
    QList<QByteArray> m_held; // the bytes of names not in a table
};

// One rule: a row of fare_rules.txt, or the rows of one fare that differ only in contains_id,
// which together name the set of zones a ride must pass.
struct Rule
{
    QString fareId;
    // Copied from the adult prices, so that matchFares can break a tie without another lookup.
    qint64 price = 0;
    bool route = false;              // for this route only
    int origin = 0, destination = 0; // zones, 0 for any
    // The order matters: matchFares compares this list with the zones passed by plain list
    // equality.
    QList<int> contains;             // sorted, each once

    // The most specific rule wins: route, then origin, then destination, then the zones passed.
    int score() const
    {
        // Each weight exceeds the sum of those after it, so a later criterion cannot outvote an
        // earlier one: a rule with only the route scores 8 and beats one with origin, destination
        // and contains, which scores 7.
        return (route ? 8 : 0) + (origin ? 4 : 0) + (destination ? 2 : 0) + (contains.isEmpty() ? 0 : 1);
    }
    RuleKind kind() const
    {
        // Tested from the narrowest condition down, so a rule with both contains_id and an origin
        // counts as Contains, and a route's rule with zones counts as Zones. This serves messages
        // only; the choice of a rule goes by score().
        if (!contains.isEmpty())
            return RuleKind::Contains;
        if (origin || destination)
            return RuleKind::Zones;
        return route ? RuleKind::RouteOnly : RuleKind::Everywhere;
    }
};

// Origin and destination zones, 0 for any.
quint64 zonePair(int origin, int destination)
{
    // Origin in the upper half and destination in the lower, so 3 to 5 and 5 to 3 are different
    // keys.
    return quint64(quint32(origin)) << 32 | quint32(destination);
}

// A zone into a sorted list of zones, once.
void addZone(QList<int> &zones, int zone)
{
    // Keeps the list sorted and free of duplicates: 3 added to 2, 5 gives 2, 3, 5, and adding 5
    // again changes nothing.
    const auto at = std::lower_bound(zones.begin(), zones.end(), zone);
    if (at == zones.end() || *at != zone)
        zones.insert(at, zone);
}

QString zoneList(const QList<int> &zones, const Zones &names)
{
    QStringList l;
    for (int z : zones)
        l << names.name(z);
    // The numbers follow the order in which zones were first met, so the names are sorted again
    // for a steady message.
    l.sort();
    return l.join(QStringLiteral(", "));
}

// The rules of fare_rules.txt that apply to the route, by origin and destination.
std::optional<QHash<quint64, QList<Rule>>> routeRules(const Table &rules, const Index &byRoute, const QString &routeId,
                                                      const QHash<QString, qint64> &adult, Zones &zones, QString *error)
{
    // A column the file lacks gets index -1, which view() answers with an empty field; for route
    // and zones that reads as "any".
    const int rFare = rules.column(QStringLiteral("fare_id"));
    const int rRoute = rules.column(QStringLiteral("route_id"));
    const int rOrigin = rules.column(QStringLiteral("origin_id"));
    const int rDest = rules.column(QStringLiteral("destination_id"));
    const int rContains = rules.column(QStringLiteral("contains_id"));
    QHash<quint64, QList<Rule>> byPair;
    // Kept apart because a route's rule and a general one with the same fare and zones score
    // differently and must not pool their contains_id zones. The place is an index into the list
    // under that zone pair in byPair.
    QHash<std::pair<QString, quint64>, int> containsRule; // fare and zones of a route's rule → its place
    QHash<std::pair<QString, quint64>, int> containsAny;  // the same for a rule of every route
    // The route's rules and those for every route, in the file's order.
    QList<int> rows = byRoute.value(QByteArrayView()) + byRoute.value(routeId.toUtf8());
    // Two lists were joined, so the row numbers must be sorted again. The order decides which of
    // two equal rules matchFares keeps and which bad row is reported first.
    std::sort(rows.begin(), rows.end());
    // A route's rules name a few fares many times over: each is decoded once.
    QHash<QByteArrayView, QString> fares;
    for (int i : std::as_const(rows)) {
        const QByteArrayView fare = rules.view(i, rFare);
        auto f = fares.constFind(fare);
        if (f == fares.constEnd())
            f = fares.insert(fare, rules.value(i, rFare));
        // A rule naming an unknown fare stops the import, but only if it applies to this route;
        // rows for other routes are not looked at.
        const auto price = adult.constFind(*f);
        if (price == adult.constEnd()) {
            *error = at(rules, i) + QStringLiteral(": fare %1 is not in fare_attributes.txt").arg(*f);
            return std::nullopt;
        }
        Rule r{*f,
               *price,
               !rules.view(i, rRoute).isEmpty(),
               zones.of(rules.view(i, rOrigin)),
               zones.of(rules.view(i, rDest)),
               {}};
        const quint64 key = zonePair(r.origin, r.destination);
        // The reference holds for the rest of this turn, as byPair gets no other key before the
        // next row.
        QList<Rule> &list = byPair[key];
        const int zone = zones.of(rules.view(i, rContains));
        // A row without contains_id is a complete rule by itself and never joins a group.
        if (!zone) {
            list << r;
            continue;
        }
        QHash<std::pair<QString, quint64>, int> &groups = r.route ? containsRule : containsAny;
        const auto it = groups.constFind({r.fareId, key});
        if (it == groups.constEnd()) {
            // The size before the append is the index the new rule will have. Lists only grow at
            // the end, so the index stays right.
            groups.insert({r.fareId, key}, int(list.size()));
            r.contains << zone;
            list << r;
        } else {
            // Rows of one fare and zone pair with contains_id A, B and A end up as a single rule
            // that holds A and B.
            addZone(list[*it].contains, zone);
        }
    }
    return byPair;
}

const QStringList &childWords()
{
    static const QStringList words{QStringLiteral("小児"), QStringLiteral("小人"),   QStringLiteral("小学生"),
                                   QStringLiteral("子供"), QStringLiteral("子ども"), QStringLiteral("こども"),
                                   QStringLiteral("児童"), QStringLiteral("child")};
    return words;
}

// The rider category whose prices are the child fares.
std::optional<QString> childCategory(const Tables &t, const Options &o, QStringList &summary, QString *error)
{
    // childPrices has already made sure that this table is present.
    const Table &fares = *t.riderFares;
    const int fCat = fares.column(QStringLiteral("rider_category_id"));
    QStringList categories;
    // Gathers the distinct categories that have prices, in the file's order; the choices below are
    // made among these, not among all that rider_categories.txt describes.
    for (int i = 0; i < fares.rowCount(); ++i) {
        if (!categories.contains(fares.value(i, fCat)))
            categories << fares.value(i, fCat);
    }
    QHash<QString, QString> described;
    if (t.riderCategories) {
        const Table &c = *t.riderCategories;
        const int cId = c.column(QStringLiteral("rider_category_id"));
        const int cDesc = c.column(QStringLiteral("rider_category_description"));
        for (int i = 0; i < c.rowCount(); ++i)
            described.insert(c.value(i, cId), c.value(i, cDesc));
    }
    // Shows the description beside the id when there is one, so the user can tell the categories
    // apart in a message.
    auto named = [&](const QString &id) {
        const QString d = described.value(id);
        return d.isEmpty() ? id : QStringLiteral("%1 (%2)").arg(id, d);
    };
    auto listed = [&](const QStringList &ids) {
        QStringList l;
        for (const QString &id : ids)
            l << named(id);
        return l.join(QStringLiteral(", "));
    };
    // A category given by the user goes first and needs no description, but it must have prices.
    if (!o.riderCategory.isEmpty()) {
        if (!categories.contains(o.riderCategory)) {
            *error = QStringLiteral("fare_rider_categories.txt: no rider category %1 (it has %2)")
                         .arg(o.riderCategory, listed(categories));
            return std::nullopt;
        }
        summary << QStringLiteral("child fares: rider category %1, as given").arg(named(o.riderCategory));
        return o.riderCategory;
    }
    if (categories.isEmpty()) {
        *error = QStringLiteral("fare_rider_categories.txt: no prices, so there are no child fares");
        return std::nullopt;
    }
    // A lone category is taken without looking at its description.
    if (categories.size() == 1) {
        summary << QStringLiteral("child fares: rider category %1, the only one in fare_rider_categories.txt")
                       .arg(named(categories[0]));
        return categories[0];
    }
    const QString choose = QStringLiteral("; choose it with --rider-category ID");
    if (!t.riderCategories) {
        *error = QStringLiteral("fare_rider_categories.txt holds rider categories %1, and without "
                                "rider_categories.txt the child one cannot be told")
                     .arg(categories.join(QStringLiteral(", "))) +
                 choose;
        return std::nullopt;
    }
    QStringList child;
    for (const QString &id : categories) {
        for (const QString &w : childWords()) {
            if (described.value(id).contains(w, Qt::CaseInsensitive)) {
                child << id;
                // One matching word is enough; going on could list the same id twice and make a
                // clear choice look ambiguous.
                break;
            }
        }
    }
    // None or several both stop the import with the candidates listed, rather than picking one.
    if (child.size() != 1) {
        *error =
            QStringLiteral("rider_categories.txt: of the rider categories %1, %2 described as a child fare (%3)")
                .arg(listed(categories), child.isEmpty() ? QStringLiteral("none is") : QStringLiteral("several are"),
                     childWords().join(QLatin1Char('/'))) +
            choose;
        return std::nullopt;
    }
    summary
        << QStringLiteral("child fares: rider category %1, described so in rider_categories.txt").arg(named(child[0]));
    return child[0];
}

std::optional<QHash<QString, qint64>> childPrices(const Tables &t, const Options &o, QStringList &summary,
                                                  QString *error)
{
    if (!t.riderFares) {
        *error = QStringLiteral("fare_rider_categories.txt: missing from the feed, so there are no child fares");
        return std::nullopt;
    }
    const Table &fares = *t.riderFares;
    // Comes before childCategory, which reads the category column without a check of its own.
    if (!needColumns(fares, {QStringLiteral("fare_id"), QStringLiteral("rider_category_id"), QStringLiteral("price")},
                     error))
        return std::nullopt;
    const auto category = childCategory(t, o, summary, error);
    if (!category)
        return std::nullopt;
    const int fId = fares.column(QStringLiteral("fare_id"));
    const int fCat = fares.column(QStringLiteral("rider_category_id"));
    const int fPrice = fares.column(QStringLiteral("price"));
    QHash<QString, qint64> child;
    for (int i = 0; i < fares.rowCount(); ++i) {
        // Skipped before the price is read, so a malformed price in another category does no harm.
        if (fares.value(i, fCat) != *category)
            continue;
        qint64 v = 0;
        if (!priceOf(fares, i, fPrice, &v, error))
            return std::nullopt;
        // If a fare has several rows in the category, the last one counts.
        child.insert(fares.value(i, fId), v);
    }
    return child;
}

} // namespace

// Works in a fixed order: adult prices first, because routeRules checks fares against them, then a
// fare for each pair of stops, and last the child prices, whose warning needs the fares in use.
// Only pairs with from before to are filled, and buildCells reads no others.
std::optional<Fares> matchFares(const Tables &t, const Options &o, const Trip &trip, QStringList &summary,
                                QString *error)
{
    Fares out;
    QStringList fareIds; // in the file's order, for messages
    const int aId = t.attributes.column(QStringLiteral("fare_id"));
    const int aPrice = t.attributes.column(QStringLiteral("price"));
    // Each row is checked, so a bad price stops the import even if this route does not use the
    // fare. A repeated fare_id keeps its last price but is listed once.
    for (int i = 0; i < t.attributes.rowCount(); ++i) {
        qint64 v = 0;
        if (!priceOf(t.attributes, i, aPrice, &v, error))
            return std::nullopt;
        const QString id = t.attributes.value(i, aId);
        if (!out.adult.contains(id))
            fareIds << id;
        out.adult.insert(id, v);
    }

    const QList<Stop> &stops = trip.stops;
    const int n = int(stops.size());
    out.pairs = QList<QList<Pair>>(n, QList<Pair>(n));
    QMap<RuleKind, int> used;
    if (!t.rules) {
        // Without rules a feed can only mean one fare for every ride.
        if (fareIds.size() != 1) {
            *error = fareIds.isEmpty()
                         ? QStringLiteral("fare_attributes.txt: no fares")
                         : QStringLiteral("fare_rules.txt: missing, and fare_attributes.txt holds %1 fares (%2): "
                                          "without rules there is no telling which applies where")
                               .arg(fareIds.size())
                               .arg(fareIds.join(QStringLiteral(", ")));
            return std::nullopt;
        }
        for (int i = 0; i < n; ++i) {
            for (int j = i + 1; j < n; ++j)
                out.pairs[i][j] = Pair{fareIds[0], RuleKind::Flat, {}, {}};
        }
        summary << QStringLiteral("fares: no fare_rules.txt, so the only fare %1 (%2 yen) everywhere")
                       .arg(fareIds[0])
                       .arg(out.adult.value(fareIds[0]));
    } else {
        // The rules and the stops must be numbered by this same object, or their zone numbers
        // could not be compared.
        Zones zones;
        const auto rules = routeRules(*t.rules, t.rulesByRoute, o.routeId, out.adult, zones, error);
        if (!rules)
            return std::nullopt;
        // These only choose the wording for pairs without a fare: a missing zone_id is a reason
        // only if some rule looks at zones, and the zones passed are listed only if some rule
        // names them.
        bool zonal = false, passing = false;
        for (const QList<Rule> &list : *rules) {
            for (const Rule &r : list) {
                zonal = zonal || r.kind() == RuleKind::Zones || r.kind() == RuleKind::Contains;
                passing = passing || r.kind() == RuleKind::Contains;
            }
        }
        QList<int> zoneOf;
        for (const Stop &st : stops)
            zoneOf << zones.of(st.zone);
        for (int i = 0; i < n; ++i) {
            // Grows along with j instead of being rebuilt for each pair. From a stop in zone A
            // past stops in B, B and C it holds A, B, then A, B again, then A, B, C. A stop
            // without a zone adds nothing.
            QList<int> passed;
            if (zoneOf[i])
                passed << zoneOf[i];
            for (int j = i + 1; j < n; ++j) {
                const int zi = zoneOf[i], zj = zoneOf[j];
                if (zj)
                    addZone(passed, zj);
                const Rule *best = nullptr;
                // A rule fits if its origin and destination each equal the stop's zone or are
                // open, which leaves four keys to look up.
                const quint64 keys[] = {zonePair(zi, zj), zonePair(zi, 0), zonePair(0, zj), zonePair(0, 0)};
                for (const quint64 &k : keys) {
                    // When a stop has no zone, some keys coincide. The search finds the first
                    // equal key, and if that is not this element, its rules were already tried.
                    if (std::find(keys, &k, k) != &k)
                        continue; // the same pair once
                    const auto list = rules->constFind(k);
                    if (list == rules->constEnd())
                        continue;
                    for (const Rule &r : *list) {
                        // The sets must be equal; a rule for A and B fits neither a ride within A
                        // nor one through A, B and C.
                        if (!r.contains.isEmpty() && r.contains != passed)
                            continue;
                        // At equal scores the cheaper rule wins, and at equal prices the one met
                        // first stays.
                        if (!best || r.score() > best->score() || (r.score() == best->score() && r.price < best->price))
                            best = &r;
                    }
                }
                Pair &pair = out.pairs[i][j];
                // The empty fareId left in the other branches is how buildCells knows a pair
                // without a fare; reason and detail become its summary line.
                if (best) {
                    pair = Pair{best->fareId, best->kind(), {}, {}};
                    ++used[pair.kind];
                } else if (zonal && (!zi || !zj)) {
                    pair.reason = QStringLiteral("no zone_id");
                    pair.detail = QStringLiteral("(%1 has none)").arg(!zi ? stops[i].name : stops[j].name);
                } else {
                    const QString &from = stops[i].zone, &to = stops[j].zone;
                    pair.reason = QStringLiteral("no fare rule");
                    pair.detail =
                        passing ? QStringLiteral("(zones %1 → %2, passing %3)").arg(from, to, zoneList(passed, zones))
                                : QStringLiteral("(zones %1 → %2)").arg(from, to);
                }
            }
        }
        // Flat has no entry, since it is set only in the branch without rules, which writes its
        // own line.
        static const QMap<RuleKind, QString> said{
            {RuleKind::Zones, QStringLiteral("origin and destination zones")},
            {RuleKind::Contains, QStringLiteral("the zones passed (contains_id)")},
            {RuleKind::RouteOnly, QStringLiteral("the route alone")},
            {RuleKind::Everywhere, QStringLiteral("a rule for every ride")},
        };
        QStringList parts;
        for (auto it = used.cbegin(); it != used.cend(); ++it)
            parts << QStringLiteral("%1 for %2 stop pairs").arg(said.value(it.key())).arg(it.value());
        if (!parts.isEmpty())
            summary << QStringLiteral("fare rules used: ") + parts.join(QStringLiteral("; "));
    }

    if (o.childColumns) {
        auto child = childPrices(t, o, summary, error);
        if (!child)
            return std::nullopt;
        out.child = *child;
        QStringList usedIds, without;
        for (int i = 0; i < n; ++i) {
            for (int j = i + 1; j < n; ++j) {
                const QString &id = out.pairs[i][j].fareId;
                // Each fare is looked at once, however many pairs use it, so the warning counts
                // fares and not pairs.
                if (id.isEmpty() || usedIds.contains(id))
                    continue;
                usedIds << id;
                if (!out.child.contains(id))
                    without << id;
            }
        }
        // Only a warning: buildCells falls back to 0 for a fare that is not in the child prices.
        if (!without.isEmpty())
            summary << QStringLiteral("warning: %1 of %2 fares have no child price (%3); their child cells are 0")
                           .arg(without.size())
                           .arg(usedIds.size())
                           .arg(without.join(QStringLiteral(", ")));
    }
    return out;
}

} // namespace Gtfs
