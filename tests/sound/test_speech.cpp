// SPDX-License-Identifier: MIT
// The Japanese speech engine: readings, its settings file, real synthesis and playback.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gst/gst.h>

#include "AudioProbe.h"
#include "common/TestSupport.h"
#include "sound/ApiLib.h"
#include "sound/JaReading.h"
#include "sound/JaSpeechEngine.h"
#include "sound/SpeechSettings.h"
#include "sound/SpeechSettingsDialog.h"

namespace {

JaReading &reader()
{
    static std::unique_ptr<JaReading> r = JaReading::create();
    if (!r)
        ADD_FAILURE() << "MeCab's IPA dictionary is missing: install mecab-ipadic-utf8";
    return *r;
}

struct ReadingCase
{
    const char *name;
    const char *text;
    const char *reading;
};

class Reading : public ::testing::TestWithParam<ReadingCase>
{
};

TEST_P(Reading, IsWhatTheVoiceSpeaks)
{
    const ReadingCase &c = GetParam();
    EXPECT_EQ(reader().reading(QString::fromUtf8(c.text), SpeechSettings::defaultOverrides()),
              QString::fromUtf8(c.reading));
}

INSTANTIATE_TEST_SUITE_P(
    Sentences, Reading,
    ::testing::Values(
        ReadingCase{"particle_ha_reads_wa_and_punctuation_kept", "次は、市役所前です。",
                    "ツギワ、シヤクショマエデス。"},
        ReadingCase{"particle_he_reads_e_long_vowel_kept", "東京へ行く", "トーキョーエイク"},
        ReadingCase{"ha_inside_a_word_stays_ha", "母は花を見る", "ハハワハナヲミル"},
        ReadingCase{"full_width_digits_read_as_a_number", "１２番のりば", "12バンノリバ"},
        ReadingCase{"unknown_word_by_its_surface", "ABC駅へ", "ABCエキエ"},
        ReadingCase{"half_width_katakana_widened", "次はｼﾞｪｲｱｰﾙｴｷです", "ツギワジェイアールエキデス"},
        ReadingCase{"small_ke_of_an_unknown_name_reads_ga", "梅ヶ枝", "ウメガエダ"},
        ReadingCase{"stop_name_override_of_the_samples", "次は、松原橋です。", "ツギワ、マツバラバシデス。"},
        ReadingCase{"override_before_mecab", "お降りの方はお知らせください", "オオリノカタワオシラセクダサイ"},
        ReadingCase{"shorter_override_where_the_longer_does_not_match", "お降りの際は", "オオリノサイワ"},
        ReadingCase{"empty_text", "", ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ReadingOverrides, LongestFormWinsAndReadingsAreNotRewritten)
{
    const QList<ReadingOverride> o{{"前", "マエ"}, {"前扉", "マエトビラ"}, {"マエ", "X"}};
    EXPECT_EQ(JaReading::applyOverrides("前扉と前", o), QStringLiteral("マエトビラとマエ"));
    EXPECT_EQ(JaReading::applyOverrides("前", {{"", "x"}}), QStringLiteral("前"));
    EXPECT_EQ(JaReading::foldDigits("０１９　Ａ"), QStringLiteral("019 Ａ"));
    EXPECT_EQ(JaReading::foldDigits("ｶﾞｲﾄﾞ"), QStringLiteral("ガイド"));
}

TEST(SpeechSettingsFile, MissingDamagedAndPartialFilesGiveDefaults)
{
    QTemporaryDir dir;
    const SpeechSettings defaults;
    struct Case
    {
        const char *name;
        QByteArray bytes; // empty: no file
        SpeechSettings expected;
    };
    SpeechSettings partial;
    partial.rate = 200;
    SpeechSettings noOverrides;
    noOverrides.overrides.clear();
    const Case cases[] = {
        {"missing", {}, defaults},
        {"not json", "\x82\xa0 garbage {", defaults},
        {"json array", "[1,2]", defaults},
        {"out of range values", R"({"rate": 9999, "pitch": -3, "volume": "loud", "voice": "en"})", defaults},
        {"partial", R"({"rate": 200})", partial},
        {"empty override list", R"({"overrides": []})", noOverrides},
    };
    for (const Case &c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name) + ".json");
        if (!c.bytes.isEmpty()) {
            ASSERT_TRUE(TestSupport::writeAll(path, c.bytes));
        }
        EXPECT_TRUE(SpeechSettings::load(path) == c.expected) << c.name;
    }
}

TEST(SpeechSettingsFile, RoundTrip)
{
    QTemporaryDir dir;
    SpeechSettings s;
    s.voice = "ja+f4";
    s.rate = 120;
    s.pitch = 70;
    s.volume = 150;
    s.overrides = {{"鴫野", "シギノ"}, {"放出", "ハナテン"}};
    ASSERT_TRUE(s.save(dir.filePath("s.json")));
    EXPECT_TRUE(SpeechSettings::load(dir.filePath("s.json")) == s);
}

TEST(SpeechEngineCreation, FailsWithoutDictionaryOrVoiceButNotWithoutSettings)
{
    QTemporaryDir dir;
    ASSERT_TRUE(TestSupport::writeAll(dir.filePath("damaged.json"), "{{{{"));
    JaSpeechEngine::Paths good;
    good.settingsFile = dir.filePath("damaged.json");
    EXPECT_NE(JaSpeechEngine::create(good), nullptr) << "a damaged settings file means defaults";

    JaSpeechEngine::Paths noDictionary = good;
    noDictionary.dictionaryDir = dir.path();
    EXPECT_EQ(JaSpeechEngine::create(noDictionary), nullptr);

    JaSpeechEngine::Paths noVoice = good;
    noVoice.baseVoice = "xx-no-such-voice";
    EXPECT_EQ(JaSpeechEngine::create(noVoice), nullptr);
}

class Engine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        JaSpeechEngine::Paths paths;
        paths.settingsFile = dir.filePath("speech.json");
        engine = JaSpeechEngine::create(paths);
        ASSERT_NE(engine, nullptr) << "install espeak-ng-data and mecab-ipadic-utf8";
    }
    void TearDown() override { engine.reset(); }

    // Waits (without window events) until the engine is no longer speaking.
    qint32 waitIdle(int timeoutMs)
    {
        QElapsedTimer t;
        t.start();
        qint32 state;
        while ((state = engine->State()) == SpeechEngine::SpeechSpeaking && t.elapsed() < timeoutMs)
            sleepMs(20);
        return state;
    }

    QTemporaryDir dir;
    AudioProbe probe;
    std::unique_ptr<JaSpeechEngine> engine;
};

const QString kSentence = QStringLiteral("次は、市役所前です。お降りの方はお知らせください。");

TEST_F(Engine, SpeaksAudibleJapaneseWithoutBlocking)
{
    const QByteArray pcm = engine->synthesize(kSentence);
    const double seconds = double(pcm.size()) / 2 / engine->sampleRate();
    ASSERT_GT(seconds, 1.0) << "a Japanese sentence gives speech, not silence or 'Chinese letter'";

    QElapsedTimer t;
    t.start();
    engine->Speak(kSentence);
    EXPECT_LT(probe.totalBytes(), pcm.size()) << "speak waited for the end of the speech";
    EXPECT_EQ(engine->State(), SpeechEngine::SpeechSpeaking);
    EXPECT_EQ(waitIdle(int(seconds * 1000) + 30000), SpeechEngine::SpeechIdle);
    EXPECT_GE(t.elapsed(), qint64(seconds * 1000) - 100) << "played in real time";
    EXPECT_GT(probe.peak(), 4000);
    EXPECT_GE(probe.totalBytes(), pcm.size() * 9 / 10);
}

TEST_F(Engine, StopCutsTheSpeechShort)
{
    const qint64 full = engine->synthesize(kSentence).size();
    engine->Speak(kSentence);
    sleepMs(400);
    engine->Stop();
    EXPECT_EQ(engine->State(), SpeechEngine::SpeechIdle);
    const qint64 atStop = probe.totalBytes();
    sleepMs(300);
    EXPECT_EQ(probe.totalBytes(), atStop) << "nothing reaches the output after the stop";
    EXPECT_LT(atStop, full) << "the whole speech was played";
}

TEST_F(Engine, VolumeSettingChangesTheAudio)
{
    SpeechSettings quiet = engine->settings();
    quiet.volume = 20;
    const QByteArray loud = engine->synthesize(kSentence);
    engine->setSettings(quiet, false);
    const QByteArray soft = engine->synthesize(kSentence);
    auto peak = [](const QByteArray &pcm) {
        int p = 0;
        for (qsizetype i = 0; i + 1 < pcm.size(); i += 2)
            p = std::max(p, std::abs(int(qint16(quint8(pcm[i]) | (quint8(pcm[i + 1]) << 8)))));
        return p;
    };
    EXPECT_LT(peak(soft) * 2, peak(loud));
}

TEST_F(Engine, AnOutputThatFailsReportsMinusOne)
{
    ApiLib::setAudioSinkFactory([] {
        GstElement *sink = gst_element_factory_make("filesink", nullptr);
        g_object_set(sink, "location", "/nonexistent-folder/out.raw", nullptr);
        return sink;
    });
    engine->Speak(kSentence);
    EXPECT_EQ(engine->State(), SpeechEngine::SpeechFailed);
    engine->Stop();
    EXPECT_EQ(engine->State(), SpeechEngine::SpeechIdle) << "stopping ends the failed speech";
    engine->Speak(kSentence);
    EXPECT_EQ(engine->State(), SpeechEngine::SpeechFailed);
    engine->Speak(QString());
    EXPECT_EQ(engine->State(), SpeechEngine::SpeechIdle) << "nothing to say is no failure";
}

TEST_F(Engine, SettingsDialogEditsAndSavesTheSettings)
{
    QString title;
    TestSupport::whenModalAppears([&](QWidget *w) {
        title = w->windowTitle();
        w->findChild<QSlider *>("sldRate")->setValue(300);
        auto *voice = w->findChild<QComboBox *>("cboVoice");
        voice->setCurrentIndex(voice->findData("ja+m3"));
        w->findChild<QPushButton *>("cmdAddOverride")->click();
        auto *table = w->findChild<QTableWidget *>("tblOverrides");
        const int row = table->rowCount() - 1;
        table->item(row, 0)->setText("放出");
        table->item(row, 1)->setText("ハナテン");
        w->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    engine->ShowSettingsDialog(nullptr, QStringLiteral("音声の調節"));
    EXPECT_EQ(title, QStringLiteral("音声の調節"));
    EXPECT_EQ(engine->settings().rate, 300);
    EXPECT_EQ(engine->settings().voice, QStringLiteral("ja+m3"));
    EXPECT_EQ(engine->reading("放出駅"), QStringLiteral("ハナテンエキ"));
    EXPECT_TRUE(SpeechSettings::load(dir.filePath("speech.json")) == engine->settings()) << "saved beside";
}

TEST_F(Engine, DialogDefaultsButtonRestoresEveryDefault)
{
    SpeechSettings changed;
    changed.voice = "ja+f2";
    changed.rate = 90;
    changed.overrides = {{"a", "b"}};
    engine->setSettings(changed, false);
    TestSupport::whenModalAppears([&](QWidget *w) {
        w->findChild<QPushButton *>("cmdDefaults")->click();
        w->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    engine->ShowSettingsDialog(nullptr, QStringLiteral("音声の調節"));
    EXPECT_TRUE(engine->settings() == SpeechSettings{});
}

TEST_F(Engine, DialogPreviewSpeaksTheSampleWithTheDialogsSettings)
{
    qint64 heard = 0;
    TestSupport::whenModalAppears([&](QWidget *w) {
        w->findChild<QSlider *>("sldVolume")->setValue(200);
        w->findChild<QPushButton *>("cmdPreview")->click();
        sleepMs(300);
        heard = probe.totalBytes();
        w->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
    });
    engine->ShowSettingsDialog(nullptr, QStringLiteral("音声の調節"));
    EXPECT_GT(heard, 0) << "the sample was heard while the dialog was open";
    EXPECT_EQ(engine->settings().volume, SpeechSettings{}.volume) << "a preview keeps nothing";
    EXPECT_EQ(engine->State(), SpeechEngine::SpeechIdle) << "closing the dialog ends the preview";
}

TEST_F(Engine, DialogImportsRouteReadingsIntoTheList)
{
    // The form ved4-hy3 writes the stop readings of a route in.
    ASSERT_TRUE(TestSupport::writeAll(dir.filePath("310readings.json"),
                                      R"({"overrides": [["室蘭観光協会前", "ムロランカンコウキョウカイマエ"], )"
                                      R"(["お降り", "オリ"], ["", "x"], [1, 2]]})"));
    ASSERT_TRUE(TestSupport::writeAll(dir.filePath("none.json"), R"({"rate": 100})"));
    int imported = -1, none = -1;
    TestSupport::whenModalAppears([&](QWidget *w) {
        auto *dialog = qobject_cast<SpeechSettingsDialog *>(w);
        ASSERT_NE(dialog, nullptr);
        imported = dialog->importOverrides(dir.filePath("310readings.json"));
        none = dialog->importOverrides(dir.filePath("none.json"));
        w->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    engine->ShowSettingsDialog(nullptr, QStringLiteral("音声の調節"));
    EXPECT_EQ(imported, 2);
    EXPECT_EQ(none, 0);
    const QList<ReadingOverride> &o = engine->settings().overrides;
    EXPECT_TRUE(o.contains(ReadingOverride{"室蘭観光協会前", "ムロランカンコウキョウカイマエ"}));
    EXPECT_TRUE(o.contains(ReadingOverride{"お降り", "オリ"})) << "the file's reading replaces the listed one";
    EXPECT_EQ(o.size(), SpeechSettings::defaultOverrides().size() + 1);
}

TEST_F(Engine, CancelledDialogKeepsTheSettings)
{
    const SpeechSettings before = engine->settings();
    TestSupport::whenModalAppears([&](QWidget *w) {
        w->findChild<QSlider *>("sldPitch")->setValue(5);
        w->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
    });
    engine->ShowSettingsDialog(nullptr, QStringLiteral("音声の調節"));
    EXPECT_TRUE(engine->settings() == before);
    EXPECT_FALSE(QFile::exists(dir.filePath("speech.json")));
}

} // namespace
