// SPDX-License-Identifier: MIT
// The view settings file: what it reads, what it keeps, how it is written.
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "base/ViewSettings.h"
#include "common/TableRows.h"
#include "common/TestSupport.h"

namespace {

using B = ViewSettings::Backdrop;
using F = ViewSettings::DotFace;

using TestSupport::PrintTo;

// A file's text and the settings expected from it. english comes last with a default, so rows that
// do not deal with it can leave it out.
struct ReadCase
{
    const char *name;
    const char *json;
    int scale;
    B backdrop;
    F face;
    bool english = false;
};

class ViewSettingsRead : public ::testing::TestWithParam<ReadCase>
{
};

// Each key is judged by itself: a scale of 5 falls back to 1, but the green background beside it
// is still taken. Text that is no JSON object gives the defaults throughout.
TEST_P(ViewSettingsRead, TakesWhatIsValidAndDefaultsTheRest)
{
    const ReadCase &c = GetParam();
    const ViewSettings v = ViewSettings::fromJson(QByteArray(c.json));
    EXPECT_EQ(v.scale, c.scale);
    EXPECT_EQ(v.backdrop, c.backdrop);
    EXPECT_EQ(v.face, c.face);
    EXPECT_EQ(v.englishNames, c.english);
}

// The last argument names the tests after their rows. GoogleTest accepts letters, digits and
// underscores there, so a new row needs such a name, and one not used before.
INSTANTIATE_TEST_SUITE_P(
    Files, ViewSettingsRead,
    ::testing::Values(
        ReadCase{"all_set", R"({"scale": 3, "background": "blue", "font": "shinonome16", "english_names": true})", 3,
                 B::Blue, F::Shinonome16, true},
        ReadCase{"green_outline", R"({"scale": 4, "background": "green", "font": "outline"})", 4, B::Green, F::Outline},
        ReadCase{"empty_object", "{}", 1, B::Black, F::Outline},
        ReadCase{"not_json", "scale=2", 1, B::Black, F::Outline}, ReadCase{"an_array", "[2]", 1, B::Black, F::Outline},
        ReadCase{"scale_zero", R"({"scale": 0})", 1, B::Black, F::Outline},
        ReadCase{"scale_too_large", R"({"scale": 5, "background": "green"})", 1, B::Green, F::Outline},
        ReadCase{"scale_not_whole", R"({"scale": 2.5})", 1, B::Black, F::Outline},
        ReadCase{"scale_as_text", R"({"scale": "2"})", 1, B::Black, F::Outline},
        ReadCase{"unknown_names", R"({"scale": 2, "background": "red", "font": 16})", 2, B::Black, F::Outline},
        ReadCase{"english_not_a_truth", R"({"english_names": 1})", 1, B::Black, F::Outline, false},
        ReadCase{"english_off", R"({"english_names": false, "scale": 2})", 2, B::Black, F::Outline, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ViewSettings, WritesWhatItReadsAndKeepsKeysItDoesNotKnow)
{
    // The key \"later\" stands for a setting from a newer program. It has to travel with the
    // object from fromJson to toJson, or saving here would delete it from the user's file.
    ViewSettings v = ViewSettings::fromJson(R"({"scale": 2, "later": {"x": 1}})");
    v.backdrop = B::Green;
    const QJsonObject written = QJsonDocument::fromJson(v.toJson()).object();
    EXPECT_EQ(written.value(QLatin1String("later")).toObject().value(QLatin1String("x")).toInt(), 1);
    EXPECT_EQ(written.value(QLatin1String("background")).toString(), QStringLiteral("green"));
    // A second trip must change nothing, neither the new backdrop nor the scale that was read.
    EXPECT_EQ(ViewSettings::fromJson(v.toJson()), v);
}

TEST(ViewSettings, SavesWholeOrNotAtAll)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("ved4-view.json"));
    // All values set here differ from the defaults, so a load that failed and fell back to them
    // would not compare equal.
    ViewSettings v;
    v.scale = 3;
    v.face = F::Shinonome16;
    v.englishNames = true;
    QString error;
    ASSERT_TRUE(v.save(path, &error)) << error.toStdString();
    EXPECT_EQ(ViewSettings::load(path), v);

    // A folder that is not there: refused, with the reason.
    EXPECT_FALSE(v.save(dir.filePath(QStringLiteral("gone/ved4-view.json")), &error));
    // The same string was passed to the save that succeeded, so the text found here is the reason
    // for the second one.
    EXPECT_FALSE(error.isEmpty());
    // A file that is no file, or is far too large, reads as the defaults.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.json")));
    EXPECT_EQ(ViewSettings::load(dir.filePath(QStringLiteral("folder.json"))), ViewSettings());
    const QString huge = dir.filePath(QStringLiteral("huge.json"));
    // The text is valid JSON with a scale of 2. Getting the default 1 therefore shows that the
    // file was refused for its size, not for its content.
    ASSERT_TRUE(TestSupport::writeAll(huge, "{\"scale\": 2, \"pad\": \"" + QByteArray(70000, 'x') + "\"}"));
    EXPECT_EQ(ViewSettings::load(huge), ViewSettings());
    // A missing file is the normal state at a first start and gives the defaults like the
    // unreadable ones.
    EXPECT_EQ(ViewSettings::load(dir.filePath(QStringLiteral("none.json"))), ViewSettings());
}

TEST(ViewSettings, LivesBesideTheProgramUnlessChosen)
{
    EXPECT_TRUE(ViewSettings::path().endsWith(QStringLiteral("-view.json")));
    // The chosen path is shared by the whole process, not held by an object. It is cleared again
    // below, since tests that run later in the same program would otherwise use it.
    ViewSettings::setPath(QStringLiteral("/tmp/x.json"));
    EXPECT_EQ(ViewSettings::path(), QStringLiteral("/tmp/x.json"));
    ViewSettings::setPath(QString());
    EXPECT_NE(ViewSettings::path(), QStringLiteral("/tmp/x.json"));
}

} // namespace
