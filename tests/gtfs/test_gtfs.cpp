// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "Gtfs.h"
#include "base/InputFile.h"
#include "base/Sjis.h"
#include "common/TableRows.h"
#include "common/TestSupport.h"
#include "route/AnnounceFile.h"
#include "route/FareFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {

// Four stops in two zones; stop S2 is a pole whose name comes from its parent station.
Gtfs::Feed smallFeed()
{
    Gtfs::Feed f;
    // Both routes leave route_short_name empty, so a route's number cannot be taken from there;
    // tests that need a short name replace this file. R2 exists to show that another route's trips
    // and rules stay out of R1's import.
    f["routes.txt"] = "route_id,agency_id,route_short_name,route_long_name,route_type\r\n"
                      "R1,A,,Town line,3\r\n"
                      "R2,A,,Other line,3\r\n";
    // T-short comes before T-long, so an import that simply took the first trip of R1 would give
    // two rows instead of four. Without a direction_id column here, asking for a direction is
    // refused, and the tests about directions supply their own trips.txt.
    f["trips.txt"] = "route_id,service_id,trip_id\r\nR1,wd,T-short\r\nR1,wd,T-long\r\nR2,wd,T-other\r\n";
    // The sequence numbers 10, 20, 30, 40 have gaps and the rows are shuffled, so the stop order
    // S1, S2, S3, S4 has to come from sorting by stop_sequence as a number. T-other has a single
    // stop, too few for an import, which later tests use as a route that gets refused.
    f["stop_times.txt"] = "trip_id,arrival_time,departure_time,stop_id,stop_sequence\r\n"
                          "T-long,08:00:00,08:00:00,S3,30\r\n" // out of order on purpose
                          "T-long,08:00:00,08:00:00,S1,10\r\n"
                          "T-long,08:00:00,08:00:00,S2,20\r\n"
                          "T-long,08:00:00,08:00:00,S4,40\r\n"
                          "T-short,08:00:00,08:00:00,S1,1\r\n"
                          "T-short,08:00:00,08:00:00,S3,2\r\n"
                          "T-other,08:00:00,08:00:00,S4,1\r\n";
    // The byte order mark has to be dropped by the reader, or the first column would not be called
    // stop_id. The quoted 中央,本町 checks that a comma within quotes does not split the field, and P2
    // takes up a line without being a stop of any trip.
    f["stops.txt"] = "\xEF\xBB\xBFstop_id,stop_name,stop_lat,stop_lon,zone_id,location_type,parent_station\r\n"
                     "S1,北口,0,0,Z1,0,\r\n"
                     "P2,\"市役所前\",0,0,,1,\r\n"
                     "S2,,0,0,Z1,0,P2\r\n"
                     "S3,\"中央,本町\",0,0,Z2,0,\r\n"
                     "S4,終点,0,0,Z2,0,\r\n";
    f["fare_attributes.txt"] = "fare_id,price,currency_type,payment_method,transfers\r\n"
                               "f150,150,JPY,0,0\r\nf200,200,JPY,0,0\r\nf999,999,JPY,0,0\r\n";
    f["fare_rules.txt"] = "fare_id,route_id,origin_id,destination_id,contains_id\r\n"
                          "f150,R1,Z1,Z1,\r\n"
                          "f150,R1,Z2,Z2,\r\n"
                          "f200,R1,Z1,Z2,\r\n"
                          "f999,R2,Z1,Z2,\r\n"; // another route's rule never applies
    // Rider category 2 prices f150 and f200 but not f999. Since f999 belongs to R2 alone, an
    // import of R1 with child columns has a child price for both of the fares it uses.
    f["fare_rider_categories.txt"] =
        "fare_id,rider_category_id,currency_type,price\r\nf150,2,JPY,80\r\nf200,2,JPY,100\r\n";
    f["rider_categories.txt"] = "rider_category_id,rider_category_description\r\n2,小学生\r\n";
    f["translations.txt"] = "trans_id,lang,translation\r\n北口,ja-Hrkt,きたぐち\r\n終点,ja-Hrkt,しゅうてん\r\n"
                            "北口,en,Kitaguchi\r\n";
    return f;
}

// Turns a refused import into an empty Import, so callers have to check rows.size() before they
// index rows; the ASSERT_EQ on the size does that and prints the error. The caller's error string
// is overwritten on success too, so a message from an earlier call does not linger.
Gtfs::Import run(const Gtfs::Feed &feed, Gtfs::Options o, QString *error = nullptr)
{
    QString e;
    auto r = Gtfs::importRoute(feed, o, &e);
    if (error)
        *error = e;
    return r ? *r : Gtfs::Import{};
}

// Sets the route alone and leaves the other options at their defaults, so each test states just
// the option it is about. The id is read as Latin-1, which suits the ASCII ids used here but not
// Japanese text.
Gtfs::Options route(const char *id)
{
    Gtfs::Options o;
    o.routeId = QString::fromLatin1(id);
    return o;
}

// Joins the lines so that a test can look for a phrase without knowing which line holds it. A
// phrase that spans two summary lines would need the newline between them.
QString summaryOf(const Gtfs::Import &r)
{
    return r.summary.join('\n');
}

// Works the whole table out from the zones: S1 and S2 are in Z1, S3 and S4 in Z2. At row 4 ticket
// 1 pays Z1 to Z2, 200 yen, ticket 2 the same, ticket 3 Z2 to Z2, 150 yen, and ticket 4 is issued
// at that very stop, so its cell is 0. That makes 3 + 2 + 1 = 6 pairs with a fare.
TEST(FromGtfs, EveryCellOfTheSmallFeed)
{
    QString error;
    const Gtfs::Import r = run(smallFeed(), route("R1"), &error);
    ASSERT_EQ(r.rows.size(), 4) << error.toStdString();
    EXPECT_EQ(r.ticketCount, 4);
    const QStringList names{"北口", "市役所前", "中央,本町", "終点"};
    // row j: fares of tickets 1…4 while the bus approaches stop j
    const int expected[4][4] = {{0, 0, 0, 0}, {150, 0, 0, 0}, {200, 200, 0, 0}, {200, 200, 150, 0}};
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(r.rows[j].chimei, names[j]);
        EXPECT_EQ(r.rows[j].seiriNum, j + 1);
        // Goes through the full width of 150 cells, not just the four tickets in use, so that a
        // fare written to a wrong column or a leftover value is caught as well.
        for (int k = 0; k < 150; ++k)
            EXPECT_EQ(r.rows[j].fares[k], k < 4 ? expected[j][k] : 0) << "row " << j + 1 << " column " << k + 1;
    }
    // Four stops give three announcements: each one names the stop ahead, so the first stop has
    // none.
    EXPECT_EQ(r.announcements, (QStringList{"次は、市役所前です。", "次は、中央,本町です。", "次は、終点です。"}));
    ASSERT_EQ(r.readings.size(), 2);
    // The feed gives the reading in hiragana, きたぐち, and the import turns it into katakana. Stops
    // without a translation are left out of readings, whereas englishNames keeps an empty entry
    // for them so that its index stays the stop's index.
    EXPECT_EQ(r.readings[0], qMakePair(QStringLiteral("北口"), QStringLiteral("キタグチ")));
    EXPECT_EQ(r.englishNames, (QStringList{"Kitaguchi", "", "", ""}));
    const QString summary = summaryOf(r);
    EXPECT_TRUE(summary.contains("pairs without a fare: 0"));
    EXPECT_TRUE(summary.contains("fares: 150 to 200 yen"));
    EXPECT_TRUE(summary.contains("readings (ja-Hrkt): 2 of 4 stop names; English names (en): 1 of 4 stops"))
        << summary.toStdString();
    EXPECT_TRUE(summary.contains("origin and destination zones for 6 stop pairs")) << summary.toStdString();
}

// Two neighbouring stops share a ticket number when their fares to the stops after both are equal.
// From S1 and S2 the ride to S3 or S4 costs 200 either way, so both issue ticket 1, although S1 to
// S2 itself costs 150. S4 has no fares onward that could differ from those of S3, so it joins
// ticket 2.
TEST(FromGtfs, MergeSectionsNumbersFareSections)
{
    Gtfs::Options o = route("R1");
    o.mergeSections = true;
    const Gtfs::Import r = run(smallFeed(), o);
    ASSERT_EQ(r.rows.size(), 4);
    // 北口 and 市役所前 pay the same onward, and so do 中央,本町 and the last stop
    EXPECT_EQ(r.ticketCount, 2);
    const int seiri[4] = {1, 1, 2, 2};
    // Merging narrows the columns, not the rows: there is still one row for each stop. Row 2 keeps
    // 150 for ticket 1 because a rider from S1 also holds ticket 1 and pays that much at S2.
    const int expected[4][2] = {{0, 0}, {150, 0}, {200, 0}, {200, 150}};
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(r.rows[j].seiriNum, seiri[j]);
        EXPECT_EQ(r.rows[j].fares[0], expected[j][0]) << j;
        EXPECT_EQ(r.rows[j].fares[1], expected[j][1]) << j;
        EXPECT_EQ(r.rows[j].fares[2], 0);
    }
    EXPECT_TRUE(summaryOf(r).contains("ticket numbers: 2 after merging"));
}

TEST(FromGtfs, PairWithoutARuleIsZeroAndNamed)
{
    Gtfs::Feed f = smallFeed();
    // Takes away the rule for rides within Z2, which affects the single pair S3 to S4. The cell
    // becomes 0 and the import goes on, so the summary is where a maintainer of the feed learns of
    // the gap; the neighbouring 200 yen from S1 shows that the other cells are untouched.
    f["fare_rules.txt"].replace("f150,R1,Z2,Z2,\r\n", "");
    const Gtfs::Import r = run(f, route("R1"));
    ASSERT_EQ(r.rows.size(), 4);
    EXPECT_EQ(r.rows[3].fares[2], 0);
    EXPECT_EQ(r.rows[3].fares[0], 200);
    const QString summary = summaryOf(r);
    EXPECT_TRUE(summary.contains("pairs without a fare: 1"));
    EXPECT_TRUE(summary.contains("no fare rule: 中央,本町 → 終点 (zones Z2 → Z2)")) << summary.toStdString();
}

// T-short stops at S1 and S3 only, so there are two tickets and one fare, 200 yen with a child
// price of 100. Columns count from 1 and the array from 0, hence k == 40 for column 41. The child
// block is as wide as the number of tickets, which gives columns 41 to 42.
TEST(FromGtfs, ChildFaresStartAtColumn41)
{
    Gtfs::Options o = route("R1");
    o.tripId = "T-short";
    o.childColumns = true;
    // Leading zeros of a given route number are dropped, so 00012 and 12 name the same route
    // number.
    o.routeNo = "00012";
    const Gtfs::Import r = run(smallFeed(), o);
    ASSERT_EQ(r.rows.size(), 2);
    EXPECT_EQ(r.routeNo, "12");
    for (int k = 0; k < 150; ++k) {
        // adult fare of ticket 1 in column 1, its child fare in column 41, nothing under the other cells
        const int want = k == 0 ? 200 : k == 40 ? 100 : 0;
        EXPECT_EQ(r.rows[1].fares[k], want) << "column " << k + 1;
        EXPECT_EQ(r.rows[0].fares[k], 0) << "column " << k + 1;
    }
    EXPECT_TRUE(summaryOf(r).contains("child fares in columns 41 to 42")) << summaryOf(r).toStdString();
    EXPECT_TRUE(summaryOf(r).contains("rider category 2 (小学生), the only one")) << summaryOf(r).toStdString();
}

// The two prices hit two different limits. 1020 has four digits, and the cells show its last
// three, 020. 520 fits a cell as it stands, but doubled it is 1040 and does not, so it gets a
// warning of its own.
TEST(FromGtfs, WideFaresAreWarnedAbout)
{
    Gtfs::Feed f = smallFeed();
    f["fare_attributes.txt"].replace("f200,200", "f200,1020").replace("f150,150", "f150,520");
    const QString summary = summaryOf(run(f, route("R1")));
    EXPECT_TRUE(summary.contains("warning: 520 yen")) << summary.toStdString();
    EXPECT_TRUE(summary.contains("doubles to 1040")) << summary.toStdString();
    EXPECT_TRUE(summary.contains("warning: 1020 yen")) << summary.toStdString();
    EXPECT_TRUE(summary.contains("the cells show 020")) << summary.toStdString();
}

// A trip of `count` stops, each in a zone of its own; with priced, stop k's fares onward are its own
// (origin rules of different prices), so no two stops merge but the last, which has no fares onward.
void useManyStops(Gtfs::Feed &f, int count, bool priced = false)
{
    // Replaces the stops and times but, unless priced, keeps the small feed's fare rules. Those
    // know zones Z1 and Z2, so of the pairs of this long trip just X1 to X2 has a fare, 200 yen
    // for R1. T-short loses its times here, which leaves T-long as the one trip of R1 with stops.
    QByteArray stops = "stop_id,stop_name,zone_id\r\n";
    QByteArray times = "trip_id,stop_id,stop_sequence\r\n";
    QByteArray fares = "fare_id,price\r\n";
    QByteArray rules = "fare_id,route_id,origin_id,destination_id,contains_id\r\n";
    for (int i = 1; i <= count; ++i) {
        const QByteArray n = QByteArray::number(i);
        stops += "X" + n + ",停" + n + ",Z" + n + "\r\n";
        times += "T-long,X" + n + "," + n + "\r\n";
        // Stop i costs 100 + i yen onward, so stop 1 is 101 and stop 45 is 145. The prices must
        // differ from stop to stop, because equal fares onward would let neighbours merge.
        fares += "f" + n + "," + QByteArray::number(100 + i) + "\r\n";
        // The route and the destination are left blank, so the rule applies to a ride on any route
        // from zone i to wherever the rider gets off.
        rules += "f" + n + ",,Z" + n + ",,\r\n";
    }
    f["stops.txt"] = stops;
    f["stop_times.txt"] = times;
    if (priced) {
        f["fare_attributes.txt"] = fares;
        f["fare_rules.txt"] = rules;
    }
}

// With 45 stops and 40 cells, tickets 41 to 45 have no cell, which is the 5 of 45 in both
// messages. Unpriced stops have equal fares to the stops beyond them and collapse into one ticket.
// Priced ones stay apart except stop 45, which has no fares onward and joins stop 44, so 44 remain
// and still do not fit.
TEST(FromGtfs, MoreTicketsThanCellsAreWarnedAboutWithWhatMergingGives)
{
    const struct
    {
        const char *name;
        bool priced;
        const char *said;
    } cases[] = {
        {"every stop pays the same onward", false,
         "warning: the unit shows 40 fare cells, so riders holding tickets 41 to 45 (5 of 45 ticket numbers) see no "
         "fare; --merge-sections gives 1 ticket numbers, which fit"},
        {"every stop its own fares", true, "(5 of 45 ticket numbers) see no fare; even --merge-sections gives 44"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Gtfs::Feed f = smallFeed();
        useManyStops(f, 45, c.priced);
        QString error;
        const Gtfs::Import r = run(f, route("R1"), &error);
        ASSERT_EQ(r.rows.size(), 45) << error.toStdString();
        EXPECT_TRUE(summaryOf(r).contains(QString::fromUtf8(c.said))) << summaryOf(r).toStdString();
    }
}

// Four stops A B C D of one trip, in the zones given; with rules the fares f100 … f300, without
// them f100 alone.
Gtfs::Feed zoneFeed(const QStringList &zones, const char *rules)
{
    // Carries only the columns the import cannot do without: no times, no directions, no agency.
    // Lines end in a bare LF, where smallFeed uses CRLF, so both kinds of line end pass through
    // the import.
    Gtfs::Feed f;
    f["routes.txt"] = "route_id\nR1\n";
    f["trips.txt"] = "route_id,trip_id\nR1,T1\n";
    f["stop_times.txt"] = "trip_id,stop_id,stop_sequence\nT1,A,1\nT1,B,2\nT1,C,3\nT1,D,4\n";
    QByteArray stops = "stop_id,stop_name,zone_id\n";
    for (int i = 0; i < 4; ++i)
        stops += QByteArray(1, char('A' + i)) + "," + QByteArray(1, char('A' + i)) + "," + zones[i].toUtf8() + "\n";
    f["stops.txt"] = stops;
    f["fare_attributes.txt"] = "fare_id,price\nf100,100\n";
    // Without fare_rules.txt the feed has to hold exactly one fare, as several fares with no rules
    // to choose between them are refused. The other three prices are therefore added together with
    // the rules.
    if (rules) {
        f["fare_attributes.txt"] += "f150,150\nf200,200\nf300,300\n";
        f["fare_rules.txt"] = QByteArray("fare_id,route_id,origin_id,destination_id,contains_id\n") + rules;
    }
    return f;
}

using TestSupport::PrintTo;

// fare is read as a plain from/to table, so its lower left half and the diagonal stay 0, and a
// last row written as {} is zeros by aggregate initialisation. The name becomes part of the test's
// name and may hold only letters, digits and underscores.
struct RuleCase
{
    const char *name;
    QStringList zones;
    const char *rules; // nullptr: no fare_rules.txt
    int fare[4][4];    // fare[i][j], boarding at i, leaving at j > i
    const char *said;  // in the summary
};

class FareRules : public ::testing::TestWithParam<RuleCase>
{
};

// The expected table and the import are indexed the other way round: fare[i][j] is from i to j,
// while rows[j].fares[i] is the row of the stop ahead and the ticket of the stop behind. Cells
// with i >= j are checked to be 0, since that ticket has not been issued before stop j.
TEST_P(FareRules, EveryPairOfStops)
{
    const RuleCase &c = GetParam();
    QString error;
    const Gtfs::Import r = run(zoneFeed(c.zones, c.rules), route("R1"), &error);
    ASSERT_EQ(r.rows.size(), 4) << error.toStdString();
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(r.rows[j].fares[i], i < j ? c.fare[i][j] : 0) << "from " << i << " to " << j;
    }
    EXPECT_TRUE(summaryOf(r).contains(QString::fromUtf8(c.said))) << summaryOf(r).toStdString();
}

// A rule's blank cells match anything. Among matching rules the most specific wins even when
// dearer: Z1 to Z2 on R1 costs 300, not the 200 of the rule without a route. Among equally
// specific ones the cheapest wins, so Z2 to Z2 is 150, not 200. Rows of one fare with contains_id
// form a set that must equal the zones passed: B to C passes Z1 and Z2 and gets f200, while C to D
// passes Z2 and Z3, which no fare lists exactly, and gets 0.
INSTANTIATE_TEST_SUITE_P(
    Feeds, FareRules,
    ::testing::Values(RuleCase{"route_only_rule_and_stops_without_zones",
                               {"", "", "", ""},
                               "f150,R1,,,\n",
                               {{0, 150, 150, 150}, {0, 0, 150, 150}, {0, 0, 0, 150}, {}},
                               "fare rules used: the route alone for 6 stop pairs"},
                      RuleCase{"origin_only",
                               {"Z1", "Z1", "Z2", "Z3"},
                               "f150,,Z1,,\nf200,,Z2,,\n",
                               {{0, 150, 150, 150}, {0, 0, 150, 150}, {0, 0, 0, 200}, {}},
                               "origin and destination zones for 6 stop pairs"},
                      RuleCase{"destination_only",
                               {"Z1", "Z1", "Z2", "Z3"},
                               "f150,,,Z1,\nf200,,,Z2,\nf300,,,Z3,\n",
                               {{0, 150, 200, 300}, {0, 0, 200, 300}, {0, 0, 0, 300}, {}},
                               "pairs without a fare: 0"},
                      RuleCase{"zones_passed",
                               {"Z1", "Z1", "Z2", "Z3"},
                               "f100,,,,Z1\nf200,,,,Z1\nf200,,,,Z2\nf300,,,,Z1\nf300,,,,Z2\nf300,,,,Z3\n",
                               {{0, 100, 200, 300}, {0, 0, 200, 300}, {0, 0, 0, 0}, {}},
                               "no fare rule: C → D (zones Z2 → Z3, passing Z2, Z3)"},
                      RuleCase{"zone_rules_and_a_stop_without_a_zone",
                               {"Z1", "", "Z2", "Z2"},
                               "f150,,Z1,Z2,\nf100,,Z2,Z2,\n",
                               {{0, 0, 150, 150}, {0, 0, 0, 0}, {0, 0, 0, 100}, {}},
                               "no zone_id: B → C (B has none)"},
                      RuleCase{"the_most_specific_rule_then_the_cheapest",
                               {"Z1", "Z1", "Z2", "Z2"},
                               "f100,,,,\nf300,R1,Z1,Z2,\nf200,,Z1,Z2,\nf200,,Z2,Z2,\nf150,,Z2,Z2,\n",
                               {{0, 100, 300, 300}, {0, 0, 300, 300}, {0, 0, 0, 150}, {}},
                               "a rule for every ride for 1 stop pairs"},
                      RuleCase{"one_fare_and_no_rules_is_a_flat_fare",
                               {"", "", "", ""},
                               nullptr,
                               {{0, 100, 100, 100}, {0, 0, 100, 100}, {0, 0, 0, 100}, {}},
                               "fares: no fare_rules.txt, so the only fare f100 (100 yen) everywhere"}),
    [](const auto &info) { return std::string(info.param.name); });

// Readings and English names from the GTFS form of translations.txt: by record_id (the pole's or
// its station's stop_id) before by field_value, only for stop_name, hiragana or katakana.
TEST(FromGtfs, TranslationsByRecordIdAndFieldValue)
{
    Gtfs::Feed f = smallFeed();
    // Each row tests one rule of the lookup. まちがい names 北口 by its text and must lose to the row
    // for S1; the row for P2 must reach S2 through its parent station. The stop_desc and agency
    // rows also carry S4 but concern another field or table, so the reading of S4 comes from the
    // last row, which is already katakana.
    f["translations.txt"] = "table_name,field_name,language,translation,record_id,record_sub_id,field_value\n"
                            "stops,stop_name,ja-Hrkt,きたぐち,S1,,\n"
                            "stops,stop_name,en,Kitaguchi,S1,,\n"
                            "stops,stop_name,ja-Hrkt,しやくしょまえ,P2,,\n"
                            "stops,stop_name,en,City Hall,,,市役所前\n"
                            "stops,stop_name,ja-Hrkt,ちゅうおうほんまち,,,\"中央,本町\"\n"
                            "stops,stop_name,ja-Hrkt,まちがい,,,北口\n"
                            "stops,stop_desc,ja-Hrkt,せつめい,S4,,\n"
                            "agency,agency_name,ja-Hrkt,ばす,S4,,\n"
                            "stops,stop_name,ja-Kana,シュウテン,S4,,\n";
    const Gtfs::Import r = run(f, route("R1"));
    const QList<QPair<QString, QString>> readings{{"北口", "キタグチ"},
                                                  {"市役所前", "シヤクショマエ"},
                                                  {"中央,本町", "チュウオウホンマチ"},
                                                  {"終点", "シュウテン"}};
    EXPECT_EQ(r.readings, readings);
    // City Hall is found by the stop's name alone, with no record_id. That name itself comes from
    // P2, so the parent's name has to be settled before the translations are looked up.
    EXPECT_EQ(r.englishNames, (QStringList{"Kitaguchi", "City Hall", "", ""}));
    EXPECT_TRUE(summaryOf(r).contains("readings (ja-Hrkt): 4 of 4 stop names; English names (en): 2 of 4 stops "
                                      "(translations.txt, by record_id/field_value)"))
        << summaryOf(r).toStdString();
}

// Control characters in stop names and translations are dropped as the feed is read, and counted;
// a translation keyed by the raw name still finds its cleaned stop.
TEST(FromGtfs, ControlCharactersAreDroppedAndCounted)
{
    // Dropping means the single character, not the sequence it starts: taking ESC out of Kita ESC
    // [2J guchi leaves the text [2J behind. The rows cover C0 controls, DEL, a C1 control written
    // as two UTF-8 bytes, and the bidirectional marks U+202E and U+2066, each of which counts as
    // one character however many bytes it takes.
    const struct
    {
        const char *what;
        QByteArray name, english;
        const char *clean, *cleanEnglish;
        int droppedNames, droppedTranslations;
    } cases[] = {
        {"clean", "北口", "Kitaguchi", "北口", "Kitaguchi", 0, 0},
        {"BEL and ESC", "\x07北\x1B口", "Kita\x1B[2Jguchi", "北口", "Kita[2Jguchi", 2, 1},
        {"C1 and DEL", "北\xC2\x9B口\x7F", "Kita\xC2\x9Fguchi", "北口", "Kitaguchi", 2, 1},
        {"bidirectional", "\xE2\x80\xAE北口\xE2\x81\xA6", "\xE2\x80\xAEKitaguchi", "北口", "Kitaguchi", 2, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Gtfs::Feed f = smallFeed();
        // The same raw name goes into stops.txt and into the key column of translations.txt. Both
        // sides have to be cleaned alike, or the lookup would miss and the reading and the English
        // name asserted below would be empty.
        f["stops.txt"].replace("S1,北口,", "S1," + c.name + ",");
        f["translations.txt"] =
            "trans_id,lang,translation\r\n" + c.name + ",ja-Hrkt,きたぐち\r\n" + c.name + ",en," + c.english + "\r\n";
        QString error;
        const Gtfs::Import r = run(f, route("R1"), &error);
        ASSERT_EQ(r.rows.size(), 4) << error.toStdString();
        EXPECT_EQ(r.rows.at(0).chimei, QString::fromUtf8(c.clean));
        EXPECT_EQ(r.englishNames.value(0), QString::fromUtf8(c.cleanEnglish));
        ASSERT_FALSE(r.readings.isEmpty());
        EXPECT_EQ(r.readings.at(0), qMakePair(QString::fromUtf8(c.clean), QStringLiteral("キタグチ")));
        // Compares the presence of the message with whether something was dropped, so the clean
        // case also proves that no line saying 0 control characters appears.
        EXPECT_EQ(
            summaryOf(r).contains(QStringLiteral("stop names: %1 control characters dropped").arg(c.droppedNames)),
            c.droppedNames > 0)
            << summaryOf(r).toStdString();
        // A translation's key is a stop name, already counted with the stops.
        EXPECT_EQ(summaryOf(r).contains(
                      QStringLiteral("translations.txt: %1 control characters dropped").arg(c.droppedTranslations)),
                  c.droppedTranslations > 0)
            << summaryOf(r).toStdString();
        // The summary is printed to the user's terminal, where an escape character would be acted
        // on instead of shown. Names and translations are both quoted from the feed, so this
        // checks the text as a whole.
        EXPECT_FALSE(summaryOf(r).contains(QChar(0x1B)));
    }
}

// Language tags are compared as tags: without regard to case, '_' for '-'; what is left out is named.
TEST(FromGtfs, LanguageTagsAreComparedAsTags)
{
    // The table separates three outcomes: a reading, an English name, or neither. en_US and EN-gb
    // count as English because en is their first subtag, while english merely starts with the same
    // letters and is left out. Plain ja is left out as well, as it does not say that the text is
    // kana.
    const struct
    {
        const char *tag;
        bool reading, english;
    } cases[] = {
        {"ja-Hrkt", true, false}, {"ja_Hrkt", true, false},  {"JA-HRKT", true, false}, {"ja_hira", true, false},
        {"ja-Kana", true, false}, {"en", false, true},       {"en_US", false, true},   {"EN-gb", false, true},
        {"ja", false, false},     {"english", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tag);
        Gtfs::Feed f = smallFeed();
        // The same kana text is used for every tag, so the outcome depends on the tag alone. As a
        // reading it is converted to katakana; as an English name it is taken as it stands, which
        // is why きたぐち is expected there.
        f["translations.txt"] = QByteArray("trans_id,lang,translation\r\n北口,") + c.tag + ",きたぐち\r\n";
        const Gtfs::Import r = run(f, route("R1"));
        EXPECT_EQ(r.readings.size(), c.reading ? 1 : 0);
        EXPECT_EQ(r.englishNames.value(0), c.english ? "きたぐち" : "");
        const bool leftOut = !c.reading && !c.english;
        EXPECT_EQ(summaryOf(r).contains(QStringLiteral("translations.txt: left out, neither a reading (ja-Hrkt, "
                                                       "ja-Hira, ja-Kana) nor English (en): %1 (1 rows)")
                                            .arg(c.tag)),
                  leftOut)
            << summaryOf(r).toStdString();
    }
}

// A route none of whose stop pairs has a fare still imports, and says so.
TEST(FromGtfs, NoFareOnAnyPairIsWarnedAbout)
{
    const struct
    {
        const char *name;
        QByteArray rules;
        bool warned;
    } cases[] = {
        {"rules for another route only", "fare_id,route_id,origin_id,destination_id,contains_id\r\nf999,R2,,,\r\n",
         true},
        {"rules for zones the route never passes",
         "fare_id,route_id,origin_id,destination_id,contains_id\r\nf150,,Z8,Z9,\r\n", true},
        {"one pair with a fare", "fare_id,route_id,origin_id,destination_id,contains_id\r\nf150,R1,Z2,Z2,\r\n", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Gtfs::Feed f = smallFeed();
        f["fare_rules.txt"] = c.rules;
        QString error;
        const Gtfs::Import r = run(f, route("R1"), &error);
        ASSERT_EQ(r.rows.size(), 4) << error.toStdString();
        EXPECT_EQ(summaryOf(r).contains("warning: no stop pair of route R1 has a fare, so every fare cell is 0"),
                  c.warned)
            << summaryOf(r).toStdString();
        EXPECT_EQ(summaryOf(r).contains("pairs without a fare: 6"), c.warned) << summaryOf(r).toStdString();
    }
}

// Routes as --list gives them: names, the stops of the longest trip, directions and trips.
TEST(FromGtfs, ListRoutes)
{
    // T-short with direction 1 is listed before T-long with direction 0, yet the directions are
    // expected as 0, 1, so they are sorted and not kept in file order. R2 has a trip with a blank
    // direction, which counts as a trip but adds no direction.
    Gtfs::Feed f = smallFeed();
    f["routes.txt"] = "route_id,route_short_name,route_long_name\r\nR1,1,Town line\r\nR2,,Other line\r\n"
                      "R3,3,\r\n";
    // T-stray belongs to R9, which routes.txt does not have. It must neither add a fourth route
    // nor be counted with another one.
    f["trips.txt"] = "route_id,service_id,trip_id,direction_id\r\nR1,wd,T-short,1\r\nR1,wd,T-long,0\r\n"
                     "R2,wd,T-other,\r\nR9,wd,T-stray,0\r\n";
    QString error;
    const auto routes = Gtfs::listRoutes(f, &error);
    ASSERT_TRUE(routes.has_value()) << error.toStdString();
    ASSERT_EQ(routes->size(), 3);
    // The listing is more lenient than an import: R2 with its single stop and R3 with no trips at
    // all are still listed, with 1 and 0 stops, so that a user can see why they cannot be
    // imported.
    const struct
    {
        const char *id, *shortName, *longName;
        int stops;
        QStringList directions;
        int trips;
    } want[] = {
        {"R1", "1", "Town line", 4, {"0", "1"}, 2}, {"R2", "", "Other line", 1, {}, 1}, {"R3", "3", "", 0, {}, 0}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(want[i].id);
        const Gtfs::RouteSummary &r = routes->at(i);
        EXPECT_EQ(r.routeId, want[i].id);
        EXPECT_EQ(r.shortName, want[i].shortName);
        EXPECT_EQ(r.longName, want[i].longName);
        EXPECT_EQ(r.stops, want[i].stops);
        EXPECT_EQ(r.directions, want[i].directions);
        EXPECT_EQ(r.trips, want[i].trips);
    }
    // Only the three files it reads are needed.
    Gtfs::Feed bare{
        {"routes.txt", f["routes.txt"]}, {"trips.txt", f["trips.txt"]}, {"stop_times.txt", f["stop_times.txt"]}};
    EXPECT_TRUE(Gtfs::listRoutes(bare, &error).has_value()) << error.toStdString();
    // Without stop_times.txt the number of stops cannot be told, and the listing refuses instead
    // of showing zeros.
    bare.remove("stop_times.txt");
    EXPECT_FALSE(Gtfs::listRoutes(bare, &error).has_value());
    EXPECT_EQ(error, "stop_times.txt: missing from the feed");
}

// An unknown route is answered with the nearest ones: those whose id or names hold what was asked
// first, then by the fewest edits, in the order of routes.txt.
TEST(FromGtfs, UnknownRouteNamesTheNearest)
{
    Gtfs::Feed f = smallFeed();
    f["routes.txt"] = "route_id,route_short_name,route_long_name\r\n"
                      "10,,Town line\r\n100,,Harbour line\r\n200,H,Airport express\r\n300,,Hill loop\r\n"
                      "400,,Town circular\r\n500,,Depot\r\n";
    // Nothing holds 101, so edits decide: 10 and 100 are one edit away, the next three two edits.
    // 500 is two edits away as well but comes last in the file, and the list ends after five. The
    // other cases match without regard to case, and Twn line finds Town line by one missing
    // letter. They give just the start of the list, up to where the order is no longer of
    // interest.
    const struct
    {
        const char *asked;
        const char *nearest;
    } cases[] = {
        {"101", "10 (Town line), 100 (Harbour line), 200 (H Airport express), 300 (Hill loop), 400 (Town circular)"},
        {"harbour", "100 (Harbour line), "},
        {"Twn line", "10 (Town line), "},
        {"town", "10 (Town line), 400 (Town circular), "},
        {"airport", "200 (H Airport express), "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.asked);
        QString error;
        EXPECT_FALSE(Gtfs::importRoute(f, route(c.asked), &error).has_value());
        EXPECT_TRUE(
            error.startsWith(QStringLiteral("routes.txt: no route %1; the nearest: %2").arg(c.asked, c.nearest)))
            << error.toStdString();
        EXPECT_TRUE(error.endsWith(" (--list lists every route)")) << error.toStdString();
    }
}

// A case either imports or is refused, and child tells which: a value of 0 or more is the expected
// cell, -1 means there is no import at all. That is why 0, a fare without a child price, must not
// be used to mean a refusal.
struct ChildCase
{
    const char *name;
    QByteArray riderFares;       // fare_rider_categories.txt
    const char *riderCategories; // nullptr: no rider_categories.txt
    const char *chosen;          // --rider-category, or ""
    int child;                   // child fare of ticket 1 at the last stop (f200), or -1 when refused
    const char *said;            // in the summary or the refusal
};

class ChildCategory : public ::testing::TestWithParam<ChildCase>
{
};

// Looks at a single cell, rows[3].fares[40]: the last stop, column 41, the child fare of ticket 1.
// The adult fare there is f200, so the f200 rows of the case decide the value.
TEST_P(ChildCategory, ChosenOrRefused)
{
    const ChildCase &c = GetParam();
    Gtfs::Feed f = smallFeed();
    f["fare_rider_categories.txt"] = "fare_id,rider_category_id,price\n" + c.riderFares;
    // smallFeed already brings a rider_categories.txt, so a case without descriptions has to
    // remove it; leaving the file alone would describe category 2 as 小学生.
    if (c.riderCategories)
        f["rider_categories.txt"] = QByteArray("rider_category_id,rider_category_description\n") + c.riderCategories;
    else
        f.remove("rider_categories.txt");
    Gtfs::Options o = route("R1");
    o.childColumns = true;
    o.riderCategory = QString::fromUtf8(c.chosen);
    QString error;
    const auto r = Gtfs::importRoute(f, o, &error);
    if (c.child < 0) {
        EXPECT_FALSE(r.has_value());
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.said))) << error.toStdString();
        return;
    }
    ASSERT_TRUE(r.has_value()) << error.toStdString();
    EXPECT_EQ(r->rows[3].fares[40], c.child);
    EXPECT_TRUE(summaryOf(*r).contains(QString::fromUtf8(c.said))) << summaryOf(*r).toStdString();
}

// A category given by the user is taken without asking for a description. Otherwise the
// description decides, and if there is none to go by, two categories are refused rather than
// guessed between. Categories are named in the order of the file, hence 3, 2. In the case without
// a child price, f999 is not counted, since R1 does not use it: 1 of 2 fares, not of 3.
INSTANTIATE_TEST_SUITE_P(
    Feeds, ChildCategory,
    ::testing::Values(
        ChildCase{"described_as_children", "f200,3,50\nf200,2,100\nf150,2,80\n", "2,小児\n3,障がい者\n", "", 100,
                  "rider category 2 (小児), described so"},
        ChildCase{"chosen_by_the_user", "f200,3,50\nf200,2,100\n", nullptr, "3", 50, "rider category 3, as given"},
        ChildCase{"a_fare_without_a_child_price", "f150,2,80\n", "2,子供\n", "", 0,
                  "warning: 1 of 2 fares have no child price (f200); their child cells are 0"},
        ChildCase{"two_categories_no_descriptions", "f200,3,50\nf200,2,100\n", nullptr, "", -1,
                  "holds rider categories 3, 2, and without rider_categories.txt the child one cannot be told; "
                  "choose it with --rider-category ID"},
        ChildCase{"none_described_as_children", "f200,3,50\nf200,4,100\n", "3,障がい者\n4,学生\n", "", -1,
                  "of the rider categories 3 (障がい者), 4 (学生), none is described as a child fare"},
        ChildCase{"unknown_category_chosen", "f200,2,100\n", nullptr, "9", -1, "no rider category 9 (it has 2)"}),
    [](const auto &info) { return std::string(info.param.name); });

// The direction of the trip with the most stops, another by --direction; the other one named.
TEST(FromGtfs, Directions)
{
    // T-long has four stops and T-short two, so without an option direction 0 is taken although
    // direction 1 comes first in the file. Naming the other direction matters because one import
    // covers one direction, and a user would otherwise not notice that half of the route is still
    // to do.
    Gtfs::Feed f = smallFeed();
    f["trips.txt"] = "route_id,service_id,trip_id,direction_id\r\nR1,wd,T-short,1\r\nR1,wd,T-long,0\r\n"
                     "R2,wd,T-other,0\r\n";
    const Gtfs::Import first = run(f, route("R1"));
    EXPECT_EQ(first.tripId, "T-long");
    EXPECT_EQ(first.directionId, "0");
    EXPECT_EQ(first.otherDirections, QStringList{"1"});
    EXPECT_TRUE(summaryOf(first).contains("direction 0; the route also runs direction 1"))
        << summaryOf(first).toStdString();

    Gtfs::Options o = route("R1");
    o.direction = "1";
    const Gtfs::Import second = run(f, o);
    EXPECT_EQ(second.tripId, "T-short");
    EXPECT_EQ(second.rows.size(), 2);
    EXPECT_EQ(second.otherDirections, QStringList{"0"});

    // The options still hold direction 1 from the step before, and T-long runs in direction 0. A
    // trip and a direction that contradict each other are refused; neither quietly overrides the
    // other.
    o.tripId = "T-long";
    QString error;
    EXPECT_FALSE(Gtfs::importRoute(f, o, &error).has_value());
    EXPECT_TRUE(error.contains("route R1 has no trip T-long in direction 1 (its directions: 0, 1)"))
        << error.toStdString();
}

// Names the announcement reader could not take as they are: read back through the program's own
// reader, every line is one announcement of the text that is spoken.
TEST(FromGtfs, AnnouncementsOfAwkwardNamesReadBack)
{
    Gtfs::Feed f = zoneFeed({"", "", "", ""}, nullptr);
    // In CSV a quote within a quoted field is doubled, so the names read are say "hi", a"b,c and
    // 市役所 and 前 with a line break between them. The first stop is plain, because it has no
    // announcement in which a difficult name could be tested.
    f["stops.txt"] = "stop_id,stop_name\nA,始点\nB,\"say \"\"hi\"\"\"\nC,\"a\"\"b,c\"\nD,\"市役所\r\n前\"\n";
    QString error;
    const Gtfs::Import r = run(f, route("R1"), &error);
    ASSERT_EQ(r.rows.size(), 4) << error.toStdString();
    EXPECT_EQ(r.rows[3].chimei, "市役所前");
    // Builds the file by the same two functions the program uses for writing and reading, so the
    // test does not depend on how a line is quoted. What counts is that three texts go in and the
    // same three come out.
    QByteArray file;
    for (const QString &text : r.announcements)
        file += AnnounceFile::line(text, 1, 1);
    const AnnounceFile::ReadResult back = AnnounceFile::parse(file);
    ASSERT_TRUE(back.ok) << file.toStdString();
    // Quotes alone survive, as in say "hi", and so does a comma alone. The name with both, a"b,c,
    // is spoken as ab,c, and the summary says which name lost its quotes. The line break is
    // dropped without a space in its place.
    const QStringList spoken{"次は、say \"hi\"です。", "次は、ab,cです。", "次は、市役所前です。"};
    ASSERT_EQ(back.entries.size(), spoken.size());
    for (int i = 0; i < spoken.size(); ++i) {
        EXPECT_EQ(back.entries[i].Text, spoken[i]);
        EXPECT_EQ(back.entries[i].StepFlag, 1);
    }
    const QString summary = summaryOf(r);
    EXPECT_TRUE(summary.contains("the double quotes of a\"b,c left out")) << summary.toStdString();
    EXPECT_TRUE(summary.contains("stop names with line breaks, joined: 市役所前")) << summary.toStdString();
}

TEST(FromGtfs, TimesBetweenStops)
{
    Gtfs::Feed f = zoneFeed({"", "", "", ""}, nullptr);
    // B is no timepoint: it gets the time halfway; C waits a minute; the trip runs past midnight.
    f["stop_times.txt"] = "trip_id,arrival_time,departure_time,stop_id,stop_sequence\n"
                          "T1,23:58:00,23:59:00,A,1\nT1,,,B,2\nT1,24:01:00,24:02:30,C,3\nT1,24:03:00,,D,4\n";
    const Gtfs::Import r = run(f, route("R1"));
    EXPECT_EQ(r.seconds, (QList<int>{60, 60, 30}));
    EXPECT_TRUE(summaryOf(r).contains("times: trip T1, 23:59:00 to 24:03:00 (240 s between the first and last stop)"))
        << summaryOf(r).toStdString();
    EXPECT_TRUE(summaryOf(r).contains("times: 1 stops without times"));

    f["stop_times.txt"].replace("24:01:00", "24:1:00");
    QString error;
    EXPECT_FALSE(Gtfs::importRoute(f, route("R1"), &error).has_value());
    EXPECT_TRUE(error.contains("stop_times.txt line 4: 24:1:00 is not a time")) << error.toStdString();
}

// The CSV reader on its own: each case the bytes of a file and the rows it reads (the header first,
// each row with the line it starts on), or the message it refuses them with.
struct CsvCase
{
    // The header entry in rows has no line number in front, unlike the rows after it. A case with
    // an error leaves rows empty, and the test returns before it would call rows.first().
    const char *name;
    QByteArray bytes;
    QList<QStringList> rows; // header, then the rows; each row's first entry its line
    const char *error = nullptr;
};

// GoogleTest calls this through argument-dependent lookup when it prints a parameter. Without it,
// the bytes of the case would be dumped into the test's listing and its failure messages.
void PrintTo(const CsvCase &c, std::ostream *os)
{
    *os << c.name;
}

class CsvReader : public ::testing::TestWithParam<CsvCase>
{
};

TEST_P(CsvReader, ReadsFieldsAndLines)
{
    const CsvCase &c = GetParam();
    QString error;
    const std::optional<Gtfs::Table> t = Gtfs::parseCsv(QStringLiteral("x.txt"), c.bytes, &error);
    // The whole message is compared, not a part of it, so the file name passed to parseCsv and the
    // line number are checked as well.
    if (c.error) {
        ASSERT_FALSE(t.has_value());
        EXPECT_EQ(error.toStdString(), c.error);
        return;
    }
    ASSERT_TRUE(t.has_value()) << error.toStdString();
    EXPECT_EQ(t->header, c.rows.first());
    QList<QStringList> rows;
    for (int i = 0; i < t->rowCount(); ++i) {
        QStringList row{QString::number(t->line(i))};
        for (int k = 0; k < t->header.size(); ++k)
            row << t->value(i, k);
        // A column index past the header yields an empty string, which lets a caller ask for a
        // column the file does not have. The loop above covers the columns that do exist.
        EXPECT_TRUE(t->value(i, t->header.size()).isEmpty());
        rows << row;
    }
    EXPECT_EQ(rows, c.rows.mid(1));
}

INSTANTIATE_TEST_SUITE_P(
    Files, CsvReader,
    ::testing::Values(
        CsvCase{"line_ends_lf_crlf_and_lone_cr",
                "a,b\nA,1\r\nB,2\rC,3",
                {{"a", "b"}, {"2", "A", "1"}, {"3", "B", "2"}, {"4", "C", "3"}}},
        CsvCase{"byte_order_mark_dropped",
                "\xEF\xBB\xBF"
                "a,b\n1,2\n",
                {{"a", "b"}, {"2", "1", "2"}}},
        CsvCase{"byte_order_mark_inside_a_field_kept",
                "a,b\n\xEF\xBB\xBFx,2\n",
                {{"a", "b"}, {"2", QString(QChar(0xFEFF)) + "x", "2"}}},
        CsvCase{"quoted_comma_and_doubled_quotes",
                "a,b\n\"x,y\",\"say \"\"hi\"\"\"\n",
                {{"a", "b"}, {"2", "x,y", "say \"hi\""}}},
        CsvCase{"field_across_lines_counts_them",
                "a,b\n\"one\r\ntwo\",1\nz,2\n",
                {{"a", "b"}, {"2", "one\r\ntwo", "1"}, {"4", "z", "2"}}},
        CsvCase{"empty_fields_and_quoted_empty", "a,b,c\n,\"\",\n", {{"a", "b", "c"}, {"2", "", "", ""}}},
        CsvCase{"empty_trailing_fields_past_the_header_dropped", "a,b\n1,2,,\n", {{"a", "b"}, {"2", "1", "2"}}},
        CsvCase{"blanks_around_plain_fields_trimmed",
                "a,b\n \tx y\t ,\xE3\x80\x80z\xE3\x80\x80\n",
                {{"a", "b"}, {"2", "x y", "z"}}},
        CsvCase{
            "blanks_before_a_quote_kept_after_it_dropped", "a,b\n  \"x\"  ,y\"z\n", {{"a", "b"}, {"2", "  x", "y\"z"}}},
        CsvCase{"blank_lines_are_no_rows", "\n \na,b\n\n1,2\n\"\"\n", {{"a", "b"}, {"5", "1", "2"}}},
        CsvCase{"text_beyond_the_bmp", "a\n\xF0\x9F\x98\x80\n", {{"a"}, {"2", QString::fromUtf8("\xF0\x9F\x98\x80")}}},
        CsvCase{"bad_utf8_names_its_line", "a,b\n1,2\n3,\xED\xA0\x80\n", {}, "x.txt line 3: this file is not UTF-8"},
        CsvCase{"truncated_utf8_at_the_end", "a\n\xE3", {}, "x.txt line 2: this file is not UTF-8"},
        CsvCase{"text_after_a_closing_quote", "a,b\n\"x\ny\"z,1\n", {}, "x.txt line 3: text after a closing quote"},
        CsvCase{"quote_never_closed", "a,b\n1,2\n3,\"4\n5\n", {}, "x.txt line 3: a quoted field is never closed"},
        CsvCase{"fewer_fields_than_the_header", "a,b\n1,2\n3\n", {}, "x.txt line 3: 1 fields where the header has 2"},
        CsvCase{"more_fields_than_the_header", "a,b\n1,2,3\n", {}, "x.txt line 2: 3 fields where the header has 2"},
        CsvCase{"nothing_but_blank_lines", "\xEF\xBB\xBF\r\n\r\n", {}, "x.txt line 1: the file is empty"}),
    [](const ::testing::TestParamInfo<CsvCase> &info) { return std::string(info.param.name); });

// The change gets both the feed and the options, so that one list covers broken files and
// unsuitable options. Each case starts from a fresh smallFeed that would import, so the refusal
// has to come from the change.
struct Refusal
{
    const char *name;
    std::function<void(Gtfs::Feed &, Gtfs::Options &)> change;
    const char *message; // part of the message, with the file (and line) it names
};

class FromGtfsRefuses : public ::testing::TestWithParam<Refusal>
{
};

TEST_P(FromGtfsRefuses, WithFileAndLine)
{
    Gtfs::Feed f = smallFeed();
    Gtfs::Options o = route("R1");
    GetParam().change(f, o);
    QString error;
    EXPECT_FALSE(Gtfs::importRoute(f, o, &error).has_value());
    EXPECT_TRUE(error.contains(QString::fromUtf8(GetParam().message))) << error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Feeds, FromGtfsRefuses,
    ::testing::Values(
        Refusal{"missing_file", [](Gtfs::Feed &f, Gtfs::Options &) { f.remove("stops.txt"); },
                "stops.txt: missing from the feed"},
        Refusal{"unknown_route", [](Gtfs::Feed &, Gtfs::Options &o) { o.routeId = "R9"; }, "routes.txt: no route R9"},
        Refusal{"unknown_trip", [](Gtfs::Feed &, Gtfs::Options &o) { o.tripId = "T-other"; },
                "route R1 has no trip T-other"},
        Refusal{"trip_of_another_route", [](Gtfs::Feed &, Gtfs::Options &o) { o.tripId = "T-other"; },
                "trips.txt: route R1 has no trip T-other; it is a trip of route R2 (--route R2)"},
        Refusal{"trip_of_no_route", [](Gtfs::Feed &, Gtfs::Options &o) { o.tripId = "T-none"; },
                "trips.txt: route R1 has no trip T-none; the feed has no trip of that id"},
        Refusal{"direction_without_column", [](Gtfs::Feed &, Gtfs::Options &o) { o.direction = "1"; },
                "trips.txt line 1: no direction_id column"},
        Refusal{"malformed_row", [](Gtfs::Feed &f, Gtfs::Options &) { f["stops.txt"].append("S9,bad\r\n"); },
                "stops.txt line 7: 2 fields where the header has 7"},
        Refusal{"unclosed_quote", [](Gtfs::Feed &f, Gtfs::Options &) { f["trips.txt"].append("R1,wd,\"T9\r\n"); },
                "trips.txt line 5: a quoted field is never closed"},
        Refusal{"shift_jis_file",
                [](Gtfs::Feed &f, Gtfs::Options &) { f["stops.txt"] = Sjis::encode(QString::fromUtf8(f["stops.txt"].mid(3))).bytes; },
                "stops.txt line 2: this file is not UTF-8 (it reads as Shift-JIS"},
        Refusal{"bad_price",
                [](Gtfs::Feed &f, Gtfs::Options &) { f["fare_attributes.txt"].replace("200,JPY", "2x0,JPY"); },
                "fare_attributes.txt line 3: price 2x0"},
        Refusal{"several_fares_without_rules", [](Gtfs::Feed &f, Gtfs::Options &) { f.remove("fare_rules.txt"); },
                "fare_rules.txt: missing, and fare_attributes.txt holds 3 fares (f150, f200, f999): without rules"},
        Refusal{"bad_sequence", [](Gtfs::Feed &f, Gtfs::Options &) { f["stop_times.txt"].replace("S1,10", "S1,ten"); },
                "stop_times.txt line 3: stop_sequence"},
        Refusal{"unrepresentable_name", [](Gtfs::Feed &f, Gtfs::Options &) { f["stops.txt"].replace("終点", "종점"); },
                "stops.txt line 6: the name 종점"},
        Refusal{"name_beyond_the_bmp",
                [](Gtfs::Feed &f, Gtfs::Options &) { f["stops.txt"].replace("終点", "終点😀"); },
                "stops.txt line 6: the name 終点😀 holds '😀' (U+1F600), which Shift-JIS cannot represent"},
        Refusal{"route_no_not_keypad", [](Gtfs::Feed &, Gtfs::Options &o) { o.routeNo = "123456"; },
                "--route-no 123456"},
        Refusal{"too_many_stops", [](Gtfs::Feed &f, Gtfs::Options &) { useManyStops(f, 302); },
                "trip T-long has 302 stops; a fare table holds at most 301"},
        Refusal{"too_many_tickets", [](Gtfs::Feed &f, Gtfs::Options &) { useManyStops(f, 151); },
                "151 ticket numbers; a fare table holds at most 150"},
        Refusal{"child_columns_beyond_40_tickets",
                [](Gtfs::Feed &f, Gtfs::Options &o) {
                    // One stop more than the child block leaves room for: ticket 41 would need
                    // column 41 for its adult fare, where the child fare of ticket 1 belongs. The
                    // stops are unpriced, so merging brings them down to one ticket, as the
                    // message says.
                    useManyStops(f, 41);
                    o.childColumns = true;
                },
                "41 ticket numbers; child fares start at column 41, so they need 40 or fewer; --merge-sections "
                "gives 1 ticket numbers, which fit"}),
    [](const auto &info) { return std::string(info.param.name); });

// An archive written the way zip tools do, entry by entry; an entry may lie inside another one's
// data (overlap), declare a size of its own, or carry a wrong CRC.
struct ZipEntry
{
    // The defaults describe an ordinary stored entry, and the cases set just what they want to be
    // different. insideOf is an index into the list given to makeZip, so inserting an entry ahead
    // of the host changes what it points to.
    QByteArray name;
    QByteArray data;
    bool deflated = false;
    qint64 insideOf = -1;     // the entry whose stored data holds this one's local header
    qint64 declaredSize = -1; // the uncompressed size written, when not the true one
    bool wrongCrc = false;
};

// Zip headers store numbers with the low byte first. Writing byte by byte keeps the result the
// same whatever the byte order of the machine, and bits above the sixteenth are cut off.
void le16(QByteArray &b, quint32 v)
{
    b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
}

void le32(QByteArray &b, quint32 v)
{
    le16(b, v & 0xFFFF);
    le16(b, v >> 16);
}

// Negative window bits make zlib write a raw deflate stream without its own header and checksum,
// which is the form zip expects; the CRC goes into the zip headers instead. The buffer is sized
// beforehand so that a single call with Z_FINISH can complete the stream.
QByteArray deflate(const QByteArray &data)
{
    QByteArray out(qsizetype(compressBound(uLong(data.size()))) + 64, '\0');
    z_stream zs{};
    deflateInit2(&zs, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    zs.avail_in = uInt(data.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    // This calls zlib's function, not the one it stands in: the local name hides the global one,
    // and the z_stream argument brings it back through argument-dependent lookup.
    deflate(&zs, Z_FINISH);
    out.resize(qsizetype(zs.total_out));
    deflateEnd(&zs);
    return out;
}

// Local header (without the data) and the fields both headers share, for one entry.
struct Packed
{
    // stored is what lies in the archive, compressed or not, and its length becomes the compressed
    // size. size is the uncompressed size as declared, which a case may set to something untrue,
    // so the two must not be derived from each other.
    QByteArray stored;
    quint32 crc, size;
};

// The CRC is taken over the data before compression, as zip defines it. Flipping its lowest bit is
// enough to make it wrong for sure, while a fixed wrong value could happen to be right for some
// data.
Packed pack(const ZipEntry &e)
{
    const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(e.data.constData()), uInt(e.data.size())));
    return {e.deflated ? deflate(e.data) : e.data, e.wrongCrc ? crc ^ 1 : crc,
            quint32(e.declaredSize >= 0 ? e.declaredSize : e.data.size())};
}

// The fixed part comes to 30 bytes before the name: the signature, five more 32-bit fields' worth
// of date, CRC and sizes, and the 16-bit fields. makeZip relies on that number to find where an
// entry's data begins, so a field added here has to be added there too.
QByteArray localHeader(const ZipEntry &e, const Packed &p)
{
    QByteArray b;
    le32(b, 0x04034b50);
    le16(b, 20);
    le16(b, 0);
    le16(b, e.deflated ? 8 : 0);
    le32(b, 0);
    le32(b, p.crc);
    le32(b, quint32(p.stored.size()));
    le32(b, p.size);
    le16(b, quint32(e.name.size()));
    le16(b, 0);
    return b + e.name;
}

// Works in three steps: data of host entries, then local headers with data, then the central
// directory and its end record. The list is taken by value because the first step replaces the
// data of the hosts. The host is found by name, so names in a list with a nested entry should
// differ.
QByteArray makeZip(QList<ZipEntry> entries)
{
    // An entry inside another becomes that one's stored data first.
    for (ZipEntry &e : entries) {
        for (const ZipEntry &inner : entries) {
            if (inner.insideOf >= 0 && entries[inner.insideOf].name == e.name) {
                const Packed p = pack(inner);
                // The host has to be a stored entry: deflating it would also compress the header
                // of the inner entry, and the offset worked out below would then point at no
                // header.
                e.data = localHeader(inner, p) + p.stored;
            }
        }
    }
    QByteArray body, central;
    // Filled in two rounds. The first sets the offsets of the entries that have a place of their
    // own; the second needs those to work out the nested ones, which is why the directory is not
    // written in the same loop.
    QList<quint32> offsets(entries.size());
    for (int i = 0; i < entries.size(); ++i) {
        if (entries[i].insideOf >= 0)
            continue;
        const Packed p = pack(entries[i]);
        offsets[i] = quint32(body.size());
        body += localHeader(entries[i], p) + p.stored;
    }
    for (int i = 0; i < entries.size(); ++i) {
        const ZipEntry &e = entries[i];
        // A nested entry starts right where its host's data starts: past the 30 fixed bytes and
        // the name. With a host named feed/a.txt at offset 0 that is 30 + 10 = 40.
        if (e.insideOf >= 0)
            offsets[i] = offsets[e.insideOf] + 30 + quint32(entries[e.insideOf].name.size());
        const Packed p = pack(e);
        // Packing again gives the same bytes as in the first round, so CRC and sizes agree between
        // the local header and the directory. Contradictions between an entry and its contents
        // come from the fields of ZipEntry alone.
        le32(central, 0x02014b50);
        le16(central, 20);
        le16(central, 20);
        le16(central, 0);
        le16(central, e.deflated ? 8 : 0);
        le32(central, 0);
        le32(central, p.crc);
        le32(central, quint32(p.stored.size()));
        le32(central, p.size);
        le16(central, quint32(e.name.size()));
        le16(central, 0);
        le16(central, 0);
        le16(central, 0);
        le16(central, 0);
        le32(central, 0);
        le32(central, offsets[i]);
        central += e.name;
    }
    // The end record comes last and says where the directory starts, which equals the length of
    // the body because nothing is put before it. A reader starts from this record, so cutting off
    // the tail makes the file no zip archive at all.
    QByteArray out = body + central;
    le32(out, 0x06054b50);
    le16(out, 0);
    le16(out, 0);
    le16(out, quint32(entries.size()));
    le16(out, quint32(entries.size()));
    le32(out, quint32(central.size()));
    le32(out, quint32(body.size()));
    le16(out, 0);
    return out;
}

QList<ZipEntry> entriesOf(const Gtfs::Feed &files, const QByteArray &folder, bool deflated)
{
    // The folder is put in front as given, so it has to bring its own separator, such as feed/ or
    // data\feed\. The entries follow the order of the feed's keys.
    QList<ZipEntry> entries;
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        entries << ZipEntry{folder + it.key().toUtf8(), it.value(), deflated};
    return entries;
}

TEST(FromGtfs, ReadsZippedFeeds)
{
    QTemporaryDir dir;
    const struct
    {
        const char *name;
        QByteArray folder;
        bool deflate;
    } cases[] = {{"stored, in a folder", "feed/", false},
                 {"deflated, in a folder", "feed/", true},
                 {"backslashes between folders", "data\\feed\\", true}};
    // The same path is overwritten for each case. Comparing stops.txt byte for byte shows that
    // loading leaves its byte order mark and line ends alone; dealing with those is left to the
    // CSV reader.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath("feed.zip");
        QList<ZipEntry> entries = entriesOf(smallFeed(), c.folder, c.deflate);
        // Both extras must be passed over. The first one's name merely ends in stops.txt, and
        // taking it for the feed file would either replace the stops with junk or report two
        // copies.
        entries << ZipEntry{"__MACOSX/feed/._stops.txt", "junk"} << ZipEntry{"feed/README.txt", "not a feed file"};
        ASSERT_TRUE(TestSupport::writeAll(path, makeZip(entries)));
        QString error;
        const auto feed = Gtfs::loadFeed(path, &error);
        ASSERT_TRUE(feed.has_value()) << error.toStdString();
        EXPECT_EQ(feed->value("stops.txt"), smallFeed().value("stops.txt"));
        EXPECT_EQ(run(*feed, route("R1")).rows.size(), 4);
    }
}

TEST(FromGtfs, RefusesDamagedAndHostileArchives)
{
    QTemporaryDir dir;
    const QList<ZipEntry> feed = entriesOf(smallFeed(), "feed/", true);
    // Two ways to spoil a good archive: with adds an entry at the end, replacing exchanges the one
    // of the same name. A replacement whose name matches nothing would leave the archive intact,
    // and the case would fail because it loads.
    auto with = [&](const ZipEntry &extra) { return makeZip(QList<ZipEntry>(feed) << extra); };
    auto replacing = [&](const ZipEntry &other) {
        QList<ZipEntry> entries = feed;
        for (ZipEntry &e : entries) {
            if (e.name == other.name)
                e = other;
        }
        return makeZip(entries);
    };
    // The last value is insideOf: routes.txt lies within the data of entry 0, feed/a.txt. makeZip
    // overwrites the x of that host, so both directory entries cover the same bytes.
    QList<ZipEntry> overlapping{{"feed/a.txt", "x"}, {"feed/routes.txt", "route_id\nR1\n", false, 0}};
    // 600 MiB is 629145600 bytes and exceeds the limit for a feed file. 100 MiB is below it, but
    // deflate gives at most about 1032 bytes for each byte it reads, so 3 compressed bytes cannot
    // hold it. The 600 MiB entry fails both tests and is refused for its size, so the limit is
    // checked first. Cutting after 200 bytes loses the end record.
    const struct
    {
        const char *name;
        QByteArray zip;
        const char *said;
    } cases[] = {
        {"two copies of one file",
         makeZip(entriesOf(smallFeed(), "new/", true) << ZipEntry{"old/fare_attributes.txt", "fare_id,price\n"}),
         ": two copies of fare_attributes.txt (new/fare_attributes.txt and old/fare_attributes.txt); keep one"},
        {"two entries of one name", with(ZipEntry{"feed/stops.txt", "stop_id\n"}),
         ": two entries are named feed/stops.txt"},
        {"an entry inside another", makeZip(overlapping), ": its entries overlap"},
        {"a size beyond a feed file's", replacing(ZipEntry{"feed/stops.txt", "x", true, -1, 600ll << 20}),
         ": feed/stops.txt: declares 629145600 bytes; a feed file may hold at most 512 MiB"},
        {"more than deflate can give", replacing(ZipEntry{"feed/trips.txt", "x", true, -1, 100ll << 20}),
         ": feed/trips.txt: declares 104857600 bytes from 3 compressed bytes, which they cannot give"},
        {"a wrong CRC", with(ZipEntry{"feed/shapes.txt", "shape_id\n", false, -1, -1, true}), ""},
        {"cut short", makeZip(feed).left(200), ": not a zip archive"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath("bad.zip");
        ASSERT_TRUE(TestSupport::writeAll(path, c.zip));
        QString error;
        const auto loaded = Gtfs::loadFeed(path, &error);
        // This case checks both sides and so leaves the loop early with continue. Its empty said
        // would match any message, so it must not reach the checks below.
        if (QByteArray(c.name) == "a wrong CRC") {
            // Not a feed file: never read, so never refused; the same damage in stops.txt is.
            ASSERT_TRUE(loaded.has_value()) << error.toStdString();
            QList<ZipEntry> bad = feed;
            for (ZipEntry &e : bad)
                e.wrongCrc = e.name == "feed/stops.txt";
            ASSERT_TRUE(TestSupport::writeAll(path, makeZip(bad)));
            EXPECT_FALSE(Gtfs::loadFeed(path, &error).has_value());
            EXPECT_TRUE(error.contains("bad.zip: feed/stops.txt: CRC error")) << error.toStdString();
            continue;
        }
        EXPECT_FALSE(loaded.has_value());
        EXPECT_TRUE(error.startsWith(path)) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.said))) << error.toStdString();
    }
}

// What a feed folder or an archive path may name: only regular files are read, and only as much as
// the limit (a sparse file says more than it takes); a /proc file, which says it is regular, is none.
TEST(FromGtfs, OutsideFilesAreReadOnlyWhenRegularAndWithinTheLimit)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("fifo");
    // Opening a pipe to read blocks until somebody opens it to write, and nobody does here. A
    // reader that opened it the plain way before looking at its kind would hang this test, not
    // fail it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // /dev/zero never ends, so reading it to the end would not return. The link shows that the
    // kind of the target counts, not that of the link.
    ASSERT_TRUE(QFile::link("/dev/zero", dir.filePath("zero")));
    ASSERT_TRUE(QFile::link(dir.filePath("nowhere"), dir.filePath("dangling")));
    QFile sparse(dir.filePath("sparse"));
    // resize() sets the length to 1 MiB without writing data. The refusal can come from the size
    // the file reports, before its contents are read.
    ASSERT_TRUE(sparse.open(QIODevice::WriteOnly) && sparse.resize(1 << 20));
    sparse.close();
    ASSERT_TRUE(TestSupport::writeAll(dir.filePath("small"), "abc"));
    // The limit itself is still allowed: 3 bytes with a limit of 3 are read. The /proc file gets a
    // limit of 1 MiB so that it is refused for its kind and not for its length.
    const struct
    {
        const char *name;
        QString path;
        qint64 limit;
        const char *said; // nullptr: read
    } cases[] = {
        {"a pipe", fifo, 1000, "not a regular file"},
        {"a link to a device", dir.filePath("zero"), 1000, "not a regular file"},
        {"a folder", dir.path(), 1000, "a folder, not a regular file"},
        {"a dangling link", dir.filePath("dangling"), 1000, "no such file"},
        {"a file beyond the limit", dir.filePath("sparse"), 1000, "larger than 1000 bytes"},
        {"a file within it", dir.filePath("small"), 3, nullptr},
        {"a /proc file, which says it is regular", "/proc/self/status", 1 << 20, "not a regular file (a kernel file)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        const auto bytes = InputFile::read(c.path, c.limit, &error);
        if (!c.said) {
            ASSERT_TRUE(bytes.has_value()) << error.toStdString();
            EXPECT_FALSE(bytes->isEmpty());
            continue;
        }
        EXPECT_FALSE(bytes.has_value());
        EXPECT_TRUE(error.startsWith(c.path + ": ")) << error.toStdString();
        EXPECT_TRUE(error.contains(c.said)) << error.toStdString();
    }

    // In a feed folder, the same refusal names the feed file.
    QDir(dir.path()).mkdir("feed");
    // The feed folder holds this pipe and no other file, yet the message is about the pipe and not
    // about the missing ones. Something that is there but unreadable is thus not taken for a file
    // the feed lacks.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("feed/stops.txt")).constData(), 0600), 0);
    QString error;
    EXPECT_FALSE(Gtfs::loadFeed(dir.filePath("feed"), &error).has_value());
    EXPECT_TRUE(error.contains("feed/stops.txt: not a regular file")) << error.toStdString();
    EXPECT_FALSE(Gtfs::loadFeed(fifo, &error).has_value()); // as an archive
    EXPECT_TRUE(error.contains("not a regular file")) << error.toStdString();
}

struct ToolRun
{
    // Stays -1 when the tool could not be started or did not finish, which none of the expected
    // exit codes equals, so the status check at the caller fails.
    int status = -1;
    QString out, err;
};

// Runs the built program with its output going to pipes, not to a terminal. The wait ends after 30
// seconds, and then the empty result is returned; the QProcess destructor kills a program that is
// still running.
ToolRun hy3(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(VED4_BIN_DIR "/ved4-hy3"), args);
    ToolRun r;
    if (!p.waitForFinished(30000))
        return r;
    r.status = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// A file that is missing or is not a JSON object gives an empty object, so the value looked up is
// an empty string and the comparison fails instead of the test crashing. An expected empty string
// therefore proves nothing on its own.
QJsonObject jsonOf(const QString &path)
{
    return QJsonDocument::fromJson(TestSupport::readAll(path)).object();
}

// The real feed shipped with the samples, through the command as a user runs it.
TEST(FromGtfs, RealRouteThroughTheTool)
{
    // Follows one route through every kind of file the command writes: fares, announcements,
    // readings, times and names. 39 stops mean 39 fare records and 39 names, but 38 announcements
    // and 38 times, since those belong to the way between two stops.
    QTemporaryDir out;
    const ToolRun r = hy3({"from-gtfs", QStringLiteral(VED4_SOURCE_ROOT "/data/gtfs/donanbus"), "--route", "100310",
                           "--route-no", "310", "--child-columns", "-o", out.path()});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("39 stops"));

    const FareFile::ReadResult fares = FareFile::parse(TestSupport::readAll(out.filePath("310.hy3")));
    ASSERT_EQ(fares.status, FareFile::ReadStatus::Ok);
    ASSERT_EQ(fares.records.size(), 39);
    // checked by hand against fare_rules.txt: 工大 (zone 0391_A) to the seventh stop 高砂十字街
    // (0361_A) is k_210, 210 yen; stop 3 to stop 20 is k_290; the whole trip k_340, child 170
    EXPECT_EQ(fares.records[0].Chimei, "工大");
    EXPECT_EQ(fares.records[6].Chimei, "高砂十字街");
    // Fare counts from 1 here, unlike fares in the rows of an import: Fare[1] is ticket 1. So
    // Fare[41] is the child fare of ticket 1, and Fare[40] lies between the 39 tickets and the
    // child block and stays 0.
    EXPECT_EQ(fares.records[6].Fare[1], 210);
    EXPECT_EQ(fares.records[6].Fare[7], 0); // ticket 7 is taken at this stop
    EXPECT_EQ(fares.records[19].Fare[3], 290);
    EXPECT_EQ(fares.records[38].Chimei, "室蘭フェリーターミナル");
    EXPECT_EQ(fares.records[38].Fare[1], 340);
    EXPECT_EQ(fares.records[38].Fare[41], 170);
    EXPECT_EQ(fares.records[38].Fare[40], 0); // under ticket 40, never issued
    EXPECT_EQ(fares.records[38].SeiriNum, 39);

    // The announcements are written in Shift-JIS with CRLF line ends, so they are decoded before
    // being split. SkipEmptyParts drops the piece after the last line end, which would otherwise
    // count as a 39th line.
    const QString tape = Sjis::decode(TestSupport::readAll(out.filePath("310tp.csv")));
    const QStringList lines = tape.split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 38);
    EXPECT_EQ(lines[0], "\"次は、高砂5丁目です。\",1,1");
    const QByteArray readings = TestSupport::readAll(out.filePath("310readings.json"));
    EXPECT_TRUE(QString::fromUtf8(readings).contains("[\n            \"工大\",\n            \"コウダイ\"\n        ]"))
        << readings.toStdString();

    // stop_times.txt: 工大 06:55, 高砂5丁目 06:55, the next 06:56
    const QJsonObject times = jsonOf(out.filePath("310times.json"));
    EXPECT_EQ(times.value("route_id").toString(), "100310");
    EXPECT_EQ(times.value("direction_id").toString(), "0");
    EXPECT_EQ(times.value("trip_id").toString(), "100310_weekday_1");
    const QJsonArray seconds = times.value("seconds").toArray();
    ASSERT_EQ(seconds.size(), 38);
    // The feed gives whole minutes, so two neighbouring stops can have the same time. A leg of 0
    // seconds is kept as it is and not taken for a missing time.
    EXPECT_EQ(seconds[0].toInt(), 0);
    EXPECT_EQ(seconds[1].toInt(), 60);
    const QJsonArray names = jsonOf(out.filePath("310names.json")).value("stops").toArray();
    ASSERT_EQ(names.size(), 39);
    EXPECT_EQ(names[0].toObject().value("name").toString(), "工大");
    EXPECT_EQ(names[0].toObject().value("en").toString(), ""); // the feed has no English names
}

// The route is looked up before anything is written, so the folder stays empty. Status 1 stands
// for an import that failed, as opposed to 2 for options that do not go together.
TEST(FromGtfs, ToolWritesNothingOnError)
{
    QTemporaryDir out;
    const ToolRun r =
        hy3({"from-gtfs", QStringLiteral(VED4_SOURCE_ROOT "/data/gtfs/donanbus"), "--route", "999", "-o", out.path()});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains("no route 999"));
    EXPECT_TRUE(QDir(out.path()).isEmpty());
}

// A feed folder of the small feed, for the tool.
QString writeFeed(const QTemporaryDir &dir, const Gtfs::Feed &f)
{
    // mkdir fails when the folder is already there, and that is ignored on purpose of reuse: a
    // second call in the same directory overwrites the files of the same names. Files of the
    // earlier feed that the new one lacks would stay. The check is an EXPECT because ASSERT cannot
    // be used in a function that returns a value.
    QDir(dir.path()).mkdir("feed");
    for (auto it = f.cbegin(); it != f.cend(); ++it)
        EXPECT_TRUE(TestSupport::writeAll(dir.filePath("feed/" + it.key()), it.value()));
    return dir.filePath("feed");
}

TEST(FromGtfs, ToolListsTheRoutes)
{
    QTemporaryDir dir;
    const QString feed = writeFeed(dir, smallFeed());
    // The output is compared whole, as it is meant to be split at tabs: an empty short name leaves
    // two tabs in a row, and a route without directions shows a dash. Nothing goes to standard
    // error, and the feed's directory gains no file.
    const ToolRun r = hy3({"from-gtfs", feed, "--list"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "route_id\troute_short_name\troute_long_name\tstops\tdirections\ttrips\n"
                     "R1\t\tTown line\t4\t-\t2\n"
                     "R2\t\tOther line\t1\t-\t1\n");
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"feed"});

    const ToolRun withRoute = hy3({"from-gtfs", feed, "--list", "--route", "R1"});
    EXPECT_EQ(withRoute.status, 2);
    EXPECT_TRUE(withRoute.err.contains("--list lists the feed's routes and takes no other option (not --route)"))
        << withRoute.err.toStdString();
}

// The output folder: made when missing, once there is something to write; refused when it is a file.
TEST(FromGtfs, ToolMakesAMissingFolder)
{
    QTemporaryDir dir;
    const QString feed = writeFeed(dir, smallFeed());
    ASSERT_TRUE(TestSupport::writeAll(dir.filePath("a-file"), "x"));
    // said is looked for on standard output when the import succeeds and on standard error when it
    // does not, so one column serves both. The paths are given from the slash on, since the
    // temporary directory in front of them differs from run to run.
    const struct
    {
        const char *name;
        QString out;
        QStringList more;
        int status;
        const char *said; // on standard error, or in the list of files written
    } cases[] = {
        {"two folders deep", dir.filePath("new/sub"), {}, 0, "/new/sub/1.hy3, "},
        {"not made when the import fails", dir.filePath("failed"), {"--trip", "T-other"}, 1, "no trip T-other"},
        {"a file in the way", dir.filePath("a-file"), {}, 1, "/a-file: not a folder"},
        {"a file on the way",
         dir.filePath("a-file/sub"),
         {},
         1,
         "/a-file/sub: cannot make the folder; nothing written"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun r = hy3(QStringList{"from-gtfs", feed, "--route", "R1", "--route-no", "1", "-o", c.out} + c.more);
        EXPECT_EQ(r.status, c.status) << r.err.toStdString();
        EXPECT_TRUE((c.status == 0 ? r.out : r.err).contains(c.said)) << r.out.toStdString() << r.err.toStdString();
        // Checks the fare file for every case, so a run that reports failure must not leave one
        // behind. The check after the loop goes further: a failed import does not even make the
        // folder.
        EXPECT_EQ(QFileInfo::exists(c.out + "/1.hy3"), c.status == 0);
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("failed")));
}

// Both directions of a route into one folder: the second does not silently replace the first.
TEST(FromGtfs, ToolKeepsAnotherDirectionUnlessForced)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("feed");
    Gtfs::Feed f = smallFeed();
    // T-long runs in direction 0 and T-short in direction 1, with four and two stops. The number
    // of records in 7.hy3 therefore tells which direction the file holds.
    f["trips.txt"] = "route_id,service_id,trip_id,direction_id\r\nR1,wd,T-short,1\r\nR1,wd,T-long,0\r\n";
    for (auto it = f.cbegin(); it != f.cend(); ++it)
        ASSERT_TRUE(TestSupport::writeAll(dir.filePath("feed/" + it.key()), it.value()));
    const QString feed = dir.filePath("feed");
    const QString out = dir.path();

    const ToolRun first = hy3({"from-gtfs", feed, "--route", "R1", "--route-no", "7", "-o", out});
    ASSERT_EQ(first.status, 0) << first.err.toStdString();
    // The hint is a complete command for the other direction, with the next number, 8 after 7, so
    // that following it literally does not run into the refusal tested below.
    EXPECT_TRUE(first.out.contains(
        QStringLiteral("direction 1: ved4-hy3 from-gtfs %1 --route R1 --direction 1 --route-no 8 -o %2")
            .arg(feed, out)))
        << first.out.toStdString();
    const QByteArray fares = TestSupport::readAll(dir.filePath("7.hy3"));

    const QStringList second{"from-gtfs", feed, "--route", "R1", "--direction", "1", "--route-no", "7", "-o", out};
    const ToolRun refused = hy3(second);
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.err.contains("7.hy3 holds route R1 direction 0 from an earlier import; this is route R1 "
                                     "direction 1. Give this one another number (--route-no 8), or --force"))
        << refused.err.toStdString();
    // Compares the bytes with those saved before the refused run, which shows that the refusal
    // comes before the first write.
    EXPECT_EQ(TestSupport::readAll(dir.filePath("7.hy3")), fares);

    // Importing the same route and direction again needs no --force: the check is about whose
    // files they are, not whether files exist. With --force the two-stop trip replaces the
    // four-stop one, and the times file names the new direction.
    EXPECT_EQ(hy3({"from-gtfs", feed, "--route", "R1", "--route-no", "7", "-o", out}).status, 0); // the same again
    EXPECT_EQ(hy3(QStringList(second) << "--force").status, 0);
    EXPECT_EQ(FareFile::parse(TestSupport::readAll(dir.filePath("7.hy3"))).records.size(), 2);
    EXPECT_EQ(jsonOf(dir.filePath("7times.json")).value("direction_id").toString(), "1");
}

// A feed of two routes that both import, the second's short name the first one's number.
Gtfs::Feed twoRouteFeed()
{
    Gtfs::Feed f = smallFeed();
    f["routes.txt"] = "route_id,agency_id,route_short_name,route_long_name,route_type\r\n"
                      "R1,A,,Town line,3\r\n"
                      "R2,A,1,Other line,3\r\n";
    // Gives T-other the second stop it needs to be importable. Its stops S4 and S3 are both in Z2,
    // for which R2 has no rule, so it imports without a fare, which is a warning and not a
    // refusal.
    f["stop_times.txt"].append("T-other,08:05:00,08:05:00,S3,2\r\n");
    return f;
}

// --all: every route as its own import makes it, numbered as separate imports into an empty folder
// number them (the one whose number is taken gets the number its refusal would offer).
TEST(FromGtfs, ToolImportsEveryRouteAsSeparateImportsWould)
{
    // Uses separate imports as the yardstick: R1 takes number 1, R2 wants 1 by its short name, is
    // refused and is done again with the 2 it was offered. The folder written by --all must then
    // hold the same ten files, five for each route, with the same bytes.
    QTemporaryDir dir;
    const QString feed = writeFeed(dir, twoRouteFeed());
    const QString all = dir.filePath("all"), one = dir.filePath("one");
    const ToolRun r = hy3({"from-gtfs", feed, "--all", "-o", all});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.err, ""); // no progress line off a terminal
    const ToolRun first = hy3({"from-gtfs", feed, "--route", "R1", "-o", one});
    const ToolRun second = hy3({"from-gtfs", feed, "--route", "R2", "-o", one});
    ASSERT_EQ(first.status, 0) << first.err.toStdString();
    EXPECT_EQ(second.status, 1);
    EXPECT_TRUE(second.err.contains("(--route-no 2)")) << second.err.toStdString();
    const ToolRun renumbered = hy3({"from-gtfs", feed, "--route", "R2", "--route-no", "2", "-o", one});
    ASSERT_EQ(renumbered.status, 0) << renumbered.err.toStdString();

    const QStringList names = QDir(one).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(names.size(), 10);
    EXPECT_EQ(QDir(all).entryList(QDir::Files, QDir::Name), names);
    for (const QString &name : names)
        EXPECT_EQ(TestSupport::readAll(all + "/" + name), TestSupport::readAll(one + "/" + name)) << name.toStdString();
    // The two outputs one after the other are what --all prints, apart from two things: the
    // folder, and the reason for number 2, which the user gave in one case and the import chose in
    // the other. Both are replaced before the comparison.
    QString expected = first.out + renumbered.out;
    expected.replace(one, all).replace(
        "route number 2 (as given)",
        "route number 2 (1, the route's short name, is route R1's in this import: the next free number)");
    EXPECT_EQ(r.out, expected);
}

// One route refused (here one stop only, or a number another route's files hold), nothing written.
TEST(FromGtfs, ToolWritesNoRouteWhenOneIsRefused)
{
    QTemporaryDir dir;
    const QString feed = writeFeed(dir, smallFeed());
    const QString out = dir.filePath("out");
    // R2 has one stop and is refused, while R1 alone would import. Nothing is written for R1
    // either, so every route has to be worked out before the first file is made, and the missing
    // output folder proves it.
    const ToolRun r = hy3({"from-gtfs", feed, "--all", "-o", out});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "route R2: stop_times.txt: trip T-other has fewer than two stops\n"
                     "1 of 2 routes refused; nothing written\n");
    EXPECT_FALSE(QFileInfo::exists(out));

    // Overwrites the feed in the same folder with the one whose two routes both import. R2 is then
    // put under number 1 by hand, so that the number R1 gets from --all is already held by another
    // route's files.
    const QString both = writeFeed(dir, twoRouteFeed());
    ASSERT_EQ(hy3({"from-gtfs", both, "--route", "R2", "--route-no", "1", "-o", out}).status, 0);
    const QByteArray fares = TestSupport::readAll(out + "/1.hy3");
    const ToolRun held = hy3({"from-gtfs", both, "--all", "-o", out});
    EXPECT_EQ(held.status, 1);
    // The feed has no directions, so the text after the word direction is empty and leaves a
    // doubled blank. Number 3 is offered although the folder has no files under 2 yet.
    EXPECT_TRUE(held.err.startsWith(QStringLiteral("route R1: %1/1.hy3 holds route R2 direction  from an earlier "
                                                   "import; this is route R1 direction . Give this one another number "
                                                   "(--route-no 3), or --force")
                                        .arg(out)))
        << held.err.toStdString();
    // The earlier files are unchanged and R2, which had no conflict of its own, is not written.
    // With --force the same run goes through and number 1 changes hands from R2 to R1.
    EXPECT_EQ(TestSupport::readAll(out + "/1.hy3"), fares);
    EXPECT_FALSE(QFileInfo::exists(out + "/2.hy3"));
    EXPECT_EQ(hy3({"from-gtfs", both, "--all", "--force", "-o", out}).status, 0);
    EXPECT_EQ(jsonOf(out + "/1times.json").value("route_id").toString(), "R1");

    const ToolRun withRoute = hy3({"from-gtfs", both, "--all", "--route", "R1", "-o", out});
    EXPECT_EQ(withRoute.status, 2);
    EXPECT_TRUE(withRoute.err.contains("--all imports every route, each as without --route"))
        << withRoute.err.toStdString();
}

// The progress of --all goes to a terminal only: here script(1) gives its standard error one.
TEST(FromGtfs, ToolShowsProgressOnATerminal)
{
    QTemporaryDir dir;
    const QString feed = writeFeed(dir, twoRouteFeed());
    QProcess p;
    // Standard output is sent to /dev/null within the command, so what the terminal shows is
    // standard error alone. The options make script quiet and have it pass on the exit status of
    // the command, without which the check for 0 would say nothing about the tool. The last
    // argument is where script puts its own record.
    p.start("script", {"-qec",
                       QStringLiteral("'%1' from-gtfs '%2' --all -o '%3' >/dev/null")
                           .arg(QStringLiteral(VED4_BIN_DIR "/ved4-hy3"), feed, dir.filePath("out")),
                       "/dev/null"});
    ASSERT_TRUE(p.waitForFinished(30000)) << "script(1), from util-linux, is needed";
    EXPECT_EQ(p.exitCode(), 0);
    const QString shown = QString::fromUtf8(p.readAllStandardOutput());
    // Each step goes back to the start of the line and erases it before writing, so one line is
    // reused, and the last erase leaves the terminal empty. The count of 10 is five files for each
    // of the two routes.
    EXPECT_EQ(shown, "\r\x1b[Kroute 1 of 2: R1\r\x1b[Kroute 2 of 2: R2\r\x1b[Kwriting 10 files\r\x1b[K")
        << shown.toStdString();
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("out/2.hy3")));
}

} // namespace
