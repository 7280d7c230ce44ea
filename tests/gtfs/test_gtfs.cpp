// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "Gtfs.h"
#include "common/TestSupport.h"
#include "core/FareFile.h"
#include "supportlib/Sjis.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <zlib.h>

namespace {

// Four stops in two zones; stop S2 is a pole whose name comes from its parent station.
Gtfs::Feed smallFeed()
{
    Gtfs::Feed f;
    f["routes.txt"] = "route_id,agency_id,route_short_name,route_long_name,route_type\r\n"
                      "R1,A,,Town line,3\r\n"
                      "R2,A,,Other line,3\r\n";
    f["trips.txt"] = "route_id,service_id,trip_id\r\nR1,wd,T-short\r\nR1,wd,T-long\r\nR2,wd,T-other\r\n";
    f["stop_times.txt"] = "trip_id,arrival_time,departure_time,stop_id,stop_sequence\r\n"
                          "T-long,08:00:00,08:00:00,S3,30\r\n" // out of order on purpose
                          "T-long,08:00:00,08:00:00,S1,10\r\n"
                          "T-long,08:00:00,08:00:00,S2,20\r\n"
                          "T-long,08:00:00,08:00:00,S4,40\r\n"
                          "T-short,08:00:00,08:00:00,S1,1\r\n"
                          "T-short,08:00:00,08:00:00,S3,2\r\n"
                          "T-other,08:00:00,08:00:00,S4,1\r\n";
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
    f["fare_rider_categories.txt"] =
        "fare_id,rider_category_id,currency_type,price\r\nf150,2,JPY,80\r\nf200,2,JPY,100\r\n";
    f["rider_categories.txt"] = "rider_category_id,rider_category_description\r\n2,小学生\r\n";
    f["translations.txt"] = "trans_id,lang,translation\r\n北口,ja-Hrkt,きたぐち\r\n終点,ja-Hrkt,しゅうてん\r\n";
    return f;
}

Gtfs::Import run(const Gtfs::Feed &feed, Gtfs::Options o, QString *error = nullptr)
{
    QString e;
    auto r = Gtfs::importRoute(feed, o, &e);
    if (error)
        *error = e;
    return r ? *r : Gtfs::Import{};
}

Gtfs::Options route(const char *id)
{
    Gtfs::Options o;
    o.routeId = QString::fromLatin1(id);
    return o;
}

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
        for (int k = 0; k < 150; ++k)
            EXPECT_EQ(r.rows[j].fares[k], k < 4 ? expected[j][k] : 0) << "row " << j + 1 << " column " << k + 1;
    }
    EXPECT_EQ(r.announcements, (QStringList{"次は、市役所前です。", "次は、中央,本町です。", "次は、終点です。"}));
    ASSERT_EQ(r.readings.size(), 2);
    EXPECT_EQ(r.readings[0], qMakePair(QStringLiteral("北口"), QStringLiteral("キタグチ")));
    EXPECT_TRUE(r.summary.join('\n').contains("pairs without a fare: 0"));
    EXPECT_TRUE(r.summary.join('\n').contains("fares: 150 to 200 yen"));
}

TEST(FromGtfs, MergeSectionsNumbersFareSections)
{
    Gtfs::Options o = route("R1");
    o.mergeSections = true;
    const Gtfs::Import r = run(smallFeed(), o);
    ASSERT_EQ(r.rows.size(), 4);
    // 北口 and 市役所前 pay the same onward, and so do 中央,本町 and the last stop
    EXPECT_EQ(r.ticketCount, 2);
    const int seiri[4] = {1, 1, 2, 2};
    const int expected[4][2] = {{0, 0}, {150, 0}, {200, 0}, {200, 150}};
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(r.rows[j].seiriNum, seiri[j]);
        EXPECT_EQ(r.rows[j].fares[0], expected[j][0]) << j;
        EXPECT_EQ(r.rows[j].fares[1], expected[j][1]) << j;
        EXPECT_EQ(r.rows[j].fares[2], 0);
    }
    EXPECT_TRUE(r.summary.join('\n').contains("ticket numbers: 2 after merging"));
}

TEST(FromGtfs, PairWithoutARuleIsZeroAndNamed)
{
    Gtfs::Feed f = smallFeed();
    f["fare_rules.txt"].replace("f150,R1,Z2,Z2,\r\n", "");
    const Gtfs::Import r = run(f, route("R1"));
    ASSERT_EQ(r.rows.size(), 4);
    EXPECT_EQ(r.rows[3].fares[2], 0);
    EXPECT_EQ(r.rows[3].fares[0], 200);
    const QString summary = r.summary.join('\n');
    EXPECT_TRUE(summary.contains("pairs without a fare: 1"));
    EXPECT_TRUE(summary.contains("no fare rule: 中央,本町 → 終点"));
}

TEST(FromGtfs, GivenTripAndChildColumns)
{
    Gtfs::Options o = route("R1");
    o.tripId = "T-short";
    o.childColumns = true;
    o.routeNo = "00012";
    const Gtfs::Import r = run(smallFeed(), o);
    ASSERT_EQ(r.rows.size(), 2);
    EXPECT_EQ(r.routeNo, "12");
    EXPECT_EQ(r.rows[1].fares[0], 200); // adult, ticket 1
    EXPECT_EQ(r.rows[1].fares[2], 100); // child, ticket 1 in column tickets + 1
}

TEST(FromGtfs, WideFaresAreWarnedAbout)
{
    Gtfs::Feed f = smallFeed();
    f["fare_attributes.txt"].replace("f200,200", "f200,1020").replace("f150,150", "f150,520");
    const QString summary = run(f, route("R1")).summary.join('\n');
    EXPECT_TRUE(summary.contains("warning: 520 yen")) << summary.toStdString();
    EXPECT_TRUE(summary.contains("doubles to 1040")) << summary.toStdString();
    EXPECT_TRUE(summary.contains("warning: 1020 yen")) << summary.toStdString();
    EXPECT_TRUE(summary.contains("the cells show 020")) << summary.toStdString();
}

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

// A trip of `count` stops, each in a zone of its own.
void useManyStops(Gtfs::Feed &f, int count)
{
    QByteArray stops = "stop_id,stop_name,zone_id\r\n";
    QByteArray times = "trip_id,stop_id,stop_sequence\r\n";
    for (int i = 1; i <= count; ++i) {
        const QByteArray n = QByteArray::number(i);
        stops += "X" + n + ",停" + n + ",Z" + n + "\r\n";
        times += "T-long,X" + n + "," + n + "\r\n";
    }
    f["stops.txt"] = stops;
    f["stop_times.txt"] = times;
}

INSTANTIATE_TEST_SUITE_P(
    Feeds, FromGtfsRefuses,
    ::testing::Values(
        Refusal{"missing_file", [](Gtfs::Feed &f, Gtfs::Options &) { f.remove("stops.txt"); },
                "stops.txt: missing from the feed"},
        Refusal{"unknown_route", [](Gtfs::Feed &, Gtfs::Options &o) { o.routeId = "R9"; }, "routes.txt: no route R9"},
        Refusal{"unknown_trip", [](Gtfs::Feed &, Gtfs::Options &o) { o.tripId = "T-other"; },
                "route R1 has no trip T-other"},
        Refusal{"malformed_row", [](Gtfs::Feed &f, Gtfs::Options &) { f["stops.txt"].append("S9,bad\r\n"); },
                "stops.txt line 7: 2 fields where the header has 7"},
        Refusal{"unclosed_quote", [](Gtfs::Feed &f, Gtfs::Options &) { f["trips.txt"].append("R1,wd,\"T9\r\n"); },
                "trips.txt line 5: a quoted field is never closed"},
        Refusal{"bad_price",
                [](Gtfs::Feed &f, Gtfs::Options &) { f["fare_attributes.txt"].replace("200,JPY", "2x0,JPY"); },
                "fare_attributes.txt line 3: price 2x0"},
        Refusal{"bad_sequence", [](Gtfs::Feed &f, Gtfs::Options &) { f["stop_times.txt"].replace("S1,10", "S1,ten"); },
                "stop_times.txt line 3: stop_sequence"},
        Refusal{"unrepresentable_name", [](Gtfs::Feed &f, Gtfs::Options &) { f["stops.txt"].replace("終点", "종점"); },
                "stops.txt line 6: the name 종점"},
        Refusal{"route_no_not_keypad", [](Gtfs::Feed &, Gtfs::Options &o) { o.routeNo = "123456"; },
                "--route-no 123456"},
        Refusal{"too_many_stops", [](Gtfs::Feed &f, Gtfs::Options &) { useManyStops(f, 302); },
                "trip T-long has 302 stops; a fare table holds at most 301"},
        Refusal{"too_many_tickets", [](Gtfs::Feed &f, Gtfs::Options &) { useManyStops(f, 151); },
                "151 ticket numbers; a fare table holds at most 150"}),
    [](const auto &info) { return std::string(info.param.name); });

// A stored or deflated archive of the small feed, written the way zip tools do.
QByteArray makeZip(const Gtfs::Feed &files, bool deflated)
{
    auto le16 = [](QByteArray &b, quint16 v) { b.append(char(v & 0xFF)).append(char(v >> 8)); };
    auto le32 = [&](QByteArray &b, quint32 v) {
        le16(b, quint16(v & 0xFFFF));
        le16(b, quint16(v >> 16));
    };
    QByteArray body, central;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const QByteArray name = "feed/" + it.key().toUtf8();
        const QByteArray &data = it.value();
        QByteArray stored = data;
        if (deflated) {
            stored.resize(qsizetype(compressBound(uLong(data.size()))) + 64);
            z_stream zs{};
            deflateInit2(&zs, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
            zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
            zs.avail_in = uInt(data.size());
            zs.next_out = reinterpret_cast<Bytef *>(stored.data());
            zs.avail_out = uInt(stored.size());
            deflate(&zs, Z_FINISH);
            stored.resize(qsizetype(zs.total_out));
            deflateEnd(&zs);
        }
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())));
        const quint32 offset = quint32(body.size());
        le32(body, 0x04034b50);
        le16(body, 20);
        le16(body, 0);
        le16(body, deflated ? 8 : 0);
        le32(body, 0);
        le32(body, crc);
        le32(body, quint32(stored.size()));
        le32(body, quint32(data.size()));
        le16(body, quint16(name.size()));
        le16(body, 0);
        body += name + stored;
        le32(central, 0x02014b50);
        le16(central, 20);
        le16(central, 20);
        le16(central, 0);
        le16(central, deflated ? 8 : 0);
        le32(central, 0);
        le32(central, crc);
        le32(central, quint32(stored.size()));
        le32(central, quint32(data.size()));
        le16(central, quint16(name.size()));
        le16(central, 0);
        le16(central, 0);
        le16(central, 0);
        le16(central, 0);
        le32(central, 0);
        le32(central, offset);
        central += name;
    }
    QByteArray out = body + central;
    le32(out, 0x06054b50);
    le16(out, 0);
    le16(out, 0);
    le16(out, quint16(files.size()));
    le16(out, quint16(files.size()));
    le32(out, quint32(central.size()));
    le32(out, quint32(body.size()));
    le16(out, 0);
    return out;
}

TEST(FromGtfs, ReadsZippedFeeds)
{
    QTemporaryDir dir;
    for (bool deflate : {false, true}) {
        const QString path = dir.filePath(deflate ? "deflated.zip" : "stored.zip");
        ASSERT_TRUE(TestSupport::writeAll(path, makeZip(smallFeed(), deflate)));
        QString error;
        const auto feed = Gtfs::loadFeed(path, &error);
        ASSERT_TRUE(feed.has_value()) << error.toStdString();
        EXPECT_EQ(feed->value("stops.txt"), smallFeed().value("stops.txt"));
        EXPECT_EQ(run(*feed, route("R1")).rows.size(), 4);
    }
    const QString broken = dir.filePath("broken.zip");
    ASSERT_TRUE(TestSupport::writeAll(broken, makeZip(smallFeed(), true).left(200)));
    QString error;
    EXPECT_FALSE(Gtfs::loadFeed(broken, &error).has_value());
    EXPECT_TRUE(error.contains("broken.zip")) << error.toStdString();
}

// The real feed shipped with the samples, through the command as a user runs it.
TEST(FromGtfs, RealRouteThroughTheTool)
{
    QTemporaryDir out;
    QProcess p;
    p.start(QStringLiteral(VED4_BIN_DIR "/ved4-hy3"),
            {"from-gtfs", QStringLiteral(VED4_SOURCE_ROOT "/data/gtfs/donanbus"), "--route", "100310", "--route-no",
             "310", "--child-columns", "-o", out.path()});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString stdoutText = QString::fromUtf8(p.readAllStandardOutput());
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_TRUE(stdoutText.contains("39 stops"));

    const FareFile::ReadResult fares = FareFile::parse(TestSupport::readAll(out.filePath("310.hy3")));
    ASSERT_EQ(fares.status, FareFile::ReadStatus::Ok);
    ASSERT_EQ(fares.records.size(), 39);
    // checked by hand against fare_rules.txt: 工大 (zone 0391_A) to the seventh stop 高砂十字街
    // (0361_A) is k_210, 210 yen; stop 3 to stop 20 is k_290; the whole trip k_340, child 170
    EXPECT_EQ(fares.records[0].Chimei, "工大");
    EXPECT_EQ(fares.records[6].Chimei, "高砂十字街");
    EXPECT_EQ(fares.records[6].Fare[1], 210);
    EXPECT_EQ(fares.records[6].Fare[7], 0); // ticket 7 is taken at this stop
    EXPECT_EQ(fares.records[19].Fare[3], 290);
    EXPECT_EQ(fares.records[38].Chimei, "室蘭フェリーターミナル");
    EXPECT_EQ(fares.records[38].Fare[1], 340);
    EXPECT_EQ(fares.records[38].Fare[39 + 1], 170);
    EXPECT_EQ(fares.records[38].SeiriNum, 39);

    const QString tape = Sjis::decode(TestSupport::readAll(out.filePath("310tp.csv")));
    const QStringList lines = tape.split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 38);
    EXPECT_EQ(lines[0], "\"次は、高砂5丁目です。\",1,1");
    const QByteArray readings = TestSupport::readAll(out.filePath("310readings.json"));
    EXPECT_TRUE(QString::fromUtf8(readings).contains("[\n            \"工大\",\n            \"コウダイ\"\n        ]"))
        << readings.toStdString();
}

TEST(FromGtfs, ToolWritesNothingOnError)
{
    QTemporaryDir out;
    QProcess p;
    p.start(QStringLiteral(VED4_BIN_DIR "/ved4-hy3"),
            {"from-gtfs", QStringLiteral(VED4_SOURCE_ROOT "/data/gtfs/donanbus"), "--route", "999", "-o", out.path()});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains("no route 999"));
    EXPECT_TRUE(QDir(out.path()).isEmpty());
}

} // namespace
