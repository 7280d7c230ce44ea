// SPDX-License-Identifier: MIT
// A route's names file: what is read, what is refused, and which stop an announcement names.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "common/FileBytes.h"
#include "route/FareFile.h"
#include "route/RouteNames.h"

// Builds name lists by hand, reads others from JSON files, and checks what RouteNames finds,
// accepts, refuses and writes. The list from route() serves the lookup and row-matching tests; the
// file tests go through read(), which gives a reason on refusal, and load(), which gives an empty
// list instead. The bundled samples are held against the stop records FareFile loads for the same
// route. This printer stands in the global namespace with QString because GoogleTest finds it by
// argument-dependent lookup.
void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// The rows are picked for their clashes: row 2 is the beginning of row 3, row 4 has no English
// name, and rows 1 and 6 are the same stop with its English given just once.
RouteNames route()
{
    return RouteNames({
        {"新川駅南口", "Shinkawa Station South Exit"},
        {"松原", "Matsubara"},
        {"松原橋", "Matsubara Bridge"},
        {"栄町", ""},
        {"市役所前", "City Hall"},
        {"新川駅南口", ""}, // a loop comes back to its first stop
    });
}

TEST(RouteNames, AnnouncementNamesExactlyOneStop)
{
    struct Case
    {
        const char *name;
        const char *text;
        // Empty both when no stop is found and when the text names two, so the result alone can't
        // tell these from a stop without an English name.
        const char *english;
    };
    const Case cases[] = {
        {"the stop announced", "次は、市役所前です。", "City Hall"},
        {"a name inside a longer one is that one", "次は、松原橋です。", "Matsubara Bridge"},
        {"the shorter name alone", "次は、松原です。お降りの方は", "Matsubara"},
        {"the same stop twice", "松原、松原です。", "Matsubara"},
        {"a stop without an English name", "次は、栄町です。", ""},
        {"a loop's stop takes the English name of either row", "次は、新川駅南口です。", "Shinkawa Station South Exit"},
        {"two stops: a greeting, not a stop", "このバスは、新川駅南口発、市役所前行きです。", ""},
        {"no stop", "ご乗車ありがとうございます。", ""},
        {"empty", "", ""},
    };
    const RouteNames names = route();
    for (const Case &c : cases)
        EXPECT_EQ(names.englishFor(QString::fromUtf8(c.text)), QString::fromUtf8(c.english)) << c.name;
    // Rows count from 1: row 5 is City Hall, while 0 and 7 lie just outside the six rows and give
    // an empty string.
    EXPECT_EQ(names.english(5), QStringLiteral("City Hall"));
    EXPECT_EQ(names.english(0), QString());
    EXPECT_EQ(names.english(7), QString());
}

TEST(RouteNames, BelongsOnlyToTheRowsItWasMadeFor)
{
    const RouteNames names = route();
    QStringList rows{"新川駅南口", "松原", "松原橋", "栄町", "市役所前", "新川駅南口"};
    EXPECT_TRUE(names.matches(rows));
    EXPECT_FALSE(names.matches(rows.mid(0, 5))) << "a stop less";
    rows[3] = "栄町二丁目";
    EXPECT_FALSE(names.matches(rows)) << "another name";
    EXPECT_FALSE(names.matches({}));
}

TEST(RouteNames, ReadsTheFormFromGtfsWritesAndRefusesOthers)
{
    QTemporaryDir dir;
    const QString good = dir.filePath("12names.json");
    ASSERT_TRUE(TestSupport::writeAll(
        good,
        R"({"stops": [{"name": "工大", "en": "Muroran  Institute of Technology "}, {"name": "高砂5丁目", "en": ""}]})"));
    QString why;
    const std::optional<RouteNames> read = RouteNames::read(good, &why);
    ASSERT_TRUE(read) << why.toStdString();
    // The two blanks after Muroran become one and the blank at the end goes; the stop with an
    // empty English name stays in the list.
    EXPECT_EQ(read->stops(), (QList<RouteNames::Stop>{{"工大", "Muroran Institute of Technology"}, {"高砂5丁目", ""}}))
        << "blanks folded";
    EXPECT_EQ(read->source(), good);

    QByteArray tooMany = R"({"stops": [)";
    // Runs to kMaxStops inclusive, which makes one stop more than the limit; the comma goes before
    // each entry but the first.
    for (int i = 0; i <= RouteNames::kMaxStops; ++i)
        tooMany += QByteArray(i ? "," : "") + R"({"name": "a", "en": "b"})";
    tooMany += "]}";
    struct Case
    {
        const char *name;
        QByteArray bytes;
        const char *why;
    };
    const Case cases[] = {
        {"not JSON", "{ stops", "not JSON"},
        {"no list", R"({"names": []})", "no \"stops\" list"},
        {"a name that is a number", R"({"stops": [{"name": 12, "en": "x"}]})", "stop 1"},
        {"an English name that is a list", R"({"stops": [{"name": "a", "en": ["x"]}]})", "stop 1"},
        {"more stops than a route has", tooMany, "more than 301 stops"},
        {"a huge name", "{\"stops\": [{\"name\": \"" + QByteArray(1000, 'x') + "\", \"en\": \"\"}]}", "longer than"},
    };
    for (const Case &c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name) + ".json");
        ASSERT_TRUE(TestSupport::writeAll(path, c.bytes));
        // A reason left from the case before could otherwise satisfy the contains() check below.
        why.clear();
        EXPECT_FALSE(RouteNames::read(path, &why)) << c.name;
        EXPECT_TRUE(why.contains(QString::fromUtf8(c.why))) << c.name << ": " << why.toStdString();
        EXPECT_TRUE(RouteNames::load(path).isEmpty()) << c.name;
    }
    EXPECT_TRUE(RouteNames::load(dir.filePath("missing.json")).isEmpty());
}

// The sample routes that come with English names, as the build installs them beside their fare
// data: each file belongs to its route, row for row, and names every stop in the dot display's
// Latin face, so an announcement naming a stop finds its English name.
struct BundledRoute
{
    const char *route;  // as the driver enters it
    const char *number; // as its files are named
    int stops;
};

// GoogleTest shows this for the parameter; without it, the struct would be printed as raw bytes.
void PrintTo(const BundledRoute &r, std::ostream *os)
{
    *os << "route " << r.route;
}

class BundledNames : public ::testing::TestWithParam<BundledRoute>
{
};

TEST_P(BundledNames, BelongToTheirRouteAndNameEveryStop)
{
    const QString folder = QStringLiteral(VED4_BIN_DIR "/../data/routes/");
    const QString file = QString::fromLatin1(GetParam().number);
    const FareFile::Loaded loaded = FareFile::load(folder + file + QStringLiteral(".hy3"));
    ASSERT_EQ(loaded.refusal, QString());
    const QList<StopRecord> &records = loaded.records;
    ASSERT_EQ(records.size(), GetParam().stops);
    QString error;
    const std::optional<RouteNames> names = RouteNames::read(folder + file + QStringLiteral("names.json"), &error);
    ASSERT_TRUE(names) << error.toStdString();
    QStringList rows;
    for (const StopRecord &r : records)
        rows << r.Chimei;
    EXPECT_EQ(names->stops().size(), records.size());
    EXPECT_TRUE(names->matches(rows)) << "the names of " << GetParam().route << "'s fare data, in order";
    for (int row = 1; row <= int(rows.size()); ++row) {
        const QString en = names->english(row);
        EXPECT_FALSE(en.trimmed().isEmpty()) << "row " << row;
        // The conversion to Latin-1 loses a character outside it, so such a name comes back
        // changed and fails.
        EXPECT_EQ(QString::fromLatin1(en.toLatin1()), en) << "row " << row << ": the Latin face has it";
        // Rows start at 1 and the list at 0, hence row - 1. Should a stop come twice on a route,
        // both rows need the same English name, as one text gives one answer.
        EXPECT_EQ(names->englishFor(QStringLiteral("次は、%1です。").arg(rows[row - 1])), en) << "row " << row;
    }
    // The tools write the form the samples are written in, so a route saved unchanged or made
    // anew with the same names is the same file.
    EXPECT_EQ(names->toJson(), TestSupport::readAll(folder + file + QStringLiteral("names.json")));
}

// What the writer makes reads back as the same names, whatever they hold.
TEST(RouteNames, WritesWhatReadsBack)
{
    const QList<RouteNames::Stop> cases[] = {
        {},
        {{"工大", "Muroran Institute of Technology"}},
        {{"\"引用\"", "back\\slash"}, {"a/b", "Caf\u00e9"}, {"空", ""}},
    };
    QTemporaryDir dir;
    for (const QList<RouteNames::Stop> &stops : cases) {
        const QString path = dir.filePath("names.json");
        ASSERT_TRUE(TestSupport::writeAll(path, RouteNames(stops, path).toJson()));
        QString why;
        const std::optional<RouteNames> read = RouteNames::read(path, &why);
        // Tests that a value is there, not that it has stops: the empty list of the first case
        // must read back as a valid file too.
        ASSERT_TRUE(read) << why.toStdString();
        EXPECT_EQ(read->stops(), stops);
    }
}

// The route as entered and the number in the file names can differ: 00021 reads 21.hy3 and
// 21names.json. The lambda's result becomes part of the test name, so it may hold just letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Samples, BundledNames,
                         ::testing::Values(BundledRoute{"3", "3", 12}, BundledRoute{"12", "12", 10},
                                           BundledRoute{"00021", "21", 46}),
                         [](const auto &info) { return "route_" + std::string(info.param.route); });

} // namespace
