// SPDX-License-Identifier: MIT
// The command strings of every PlaySnd path, and real playback through GStreamer.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gst/gst.h>

#include "AudioProbe.h"
#include "RecordingBackend.h"
#include "common/TestSupport.h"
#include "sound/ApiLib.h"
#include "sound/mdlSndAPI.h"

using TestSupport::fixture;

namespace {

struct CommandCase
{
    const char *name;
    const char *file; // created in a temporary folder; nullptr = empty name
    bool create;      // false: the file does not exist
    const char *channel;
    qint16 sync;
    qint32 openResult;
    QStringList expected;        // %1 = the full path of the file
    const char *asked = nullptr; // the name PlaySnd is given, when not that of the file
};

class PlaySndCommands : public ::testing::TestWithParam<CommandCase>
{
};

TEST_P(PlaySndCommands, SendsExactlyTheseCommands)
{
    const CommandCase &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString path;
    if (c.file) {
        path = dir.filePath(QString::fromUtf8(c.file));
        if (c.create) {
            ASSERT_TRUE(TestSupport::writeAll(path, "RIFF"));
        }
    }
    RecordingBackend backend;
    backend.openResult = c.openResult;
    const QString asked = c.asked ? dir.filePath(QString::fromUtf8(c.asked)) : path;
    mdlSndAPI::PlaySnd(asked, QString::fromLatin1(c.channel), c.sync, 0);

    QStringList expected;
    for (const QString &line : c.expected)
        expected << QString(line).replace(QLatin1String("%1"), path);
    EXPECT_EQ(backend.log, expected);
}

const QString kClose1 = QStringLiteral("close ved4S1");
const QString kClose2 = QStringLiteral("close ved4S2");
const QString kClose3 = QStringLiteral("close ved4S3");

INSTANTIATE_TEST_SUITE_P(
    Paths, PlaySndCommands,
    ::testing::Values(
        CommandCase{"upper_WAV_sync",
                    "chime.WAV",
                    true,
                    "S2",
                    -1,
                    0,
                    {kClose2, "open \"%1\" type waveaudio alias ved4S2 wait", "play ved4S2 from 0 wait"}},
        CommandCase{"lower_wav_async",
                    "chime.wav",
                    true,
                    "S1",
                    0,
                    0,
                    {kClose1, "open \"%1\" type waveaudio alias ved4S1 wait", "stop ved4S1", "play ved4S1 from 0"}},
        CommandCase{"mixed_Wav_async",
                    "Chime.Wav",
                    true,
                    "S3",
                    0,
                    0,
                    {kClose3, "open \"%1\" type waveaudio alias ved4S3 wait", "stop ved4S3", "play ved4S3 from 0"}},
        CommandCase{"sync_flag_any_nonzero",
                    "chime.wav",
                    true,
                    "S2",
                    1,
                    0,
                    {kClose2, "open \"%1\" type waveaudio alias ved4S2 wait", "play ved4S2 from 0 wait"}},
        CommandCase{"mp3_is_mpegvideo",
                    "bell.mp3",
                    true,
                    "S3",
                    0,
                    0,
                    {kClose3, "open \"%1\" type mpegvideo alias ved4S3 wait", "stop ved4S3", "play ved4S3 from 0"}},
        CommandCase{"MID_is_sequencer",
                    "tune.MID",
                    true,
                    "S2",
                    -1,
                    0,
                    {kClose2, "open \"%1\" type sequencer alias ved4S2 wait", "play ved4S2 from 0 wait"}},
        CommandCase{"blank_in_name_is_quoted",
                    "my chime.wav",
                    true,
                    "S1",
                    0,
                    0,
                    {kClose1, "open \"%1\" type waveaudio alias ved4S1 wait", "stop ved4S1", "play ved4S1 from 0"}},
        CommandCase{"name_found_in_any_case",
                    "chime.WAV",
                    true,
                    "S1",
                    0,
                    0,
                    {kClose1, "open \"%1\" type waveaudio alias ved4S1 wait", "stop ved4S1", "play ved4S1 from 0"},
                    "Chime.wav"},
        CommandCase{"wave_extension_only_closes", "chime.wave", true, "S2", -1, 0, {kClose2}},
        CommandCase{"midi_extension_only_closes", "chime.midi", true, "S3", 0, 0, {kClose3}},
        CommandCase{"no_extension_only_closes", "chime", true, "S1", 0, 0, {kClose1}},
        CommandCase{"missing_file_sends_nothing", "gone.wav", false, "S1", -1, 0, {}},
        CommandCase{"empty_name_sends_nothing", nullptr, false, "S1", 0, 0, {}},
        CommandCase{"failed_open_plays_nothing_sync",
                    "chime.wav",
                    true,
                    "S2",
                    -1,
                    ApiLib::MciOpenFailed,
                    {kClose2, "open \"%1\" type waveaudio alias ved4S2 wait"}},
        CommandCase{"failed_open_plays_nothing_async",
                    "chime.mp3",
                    true,
                    "S3",
                    0,
                    ApiLib::MciOpenFailed,
                    {kClose3, "open \"%1\" type mpegvideo alias ved4S3 wait"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PlaySnd, CloseAllClosesTheFourChannelsInOrder)
{
    RecordingBackend backend;
    mdlSndAPI::CloseAllSnd();
    EXPECT_EQ(backend.log, (QStringList{"close ved4S1", "close ved4S2", "close ved4S3", "close ved4S4"}));
}

TEST(PlaySnd, SynchronousPauseFollowsThePlay)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("chime.wav");
    ASSERT_TRUE(TestSupport::writeAll(path, "RIFF"));
    RecordingBackend backend;
    QElapsedTimer t;
    t.start();
    mdlSndAPI::PlaySnd(path, "S2", -1, 120);
    EXPECT_GE(t.elapsed(), 120);
    EXPECT_EQ(backend.log.size(), 3);
}

// Real GStreamer, played into a real-time fake sink.
class Playback : public ::testing::Test
{
protected:
    void TearDown() override
    {
        mdlSndAPI::CloseAllSnd();
        EXPECT_EQ(ApiLib::openAliasCount(), 0);
    }
    AudioProbe probe;
};

TEST_F(Playback, SynchronousWaitsForTheEndOfTheSound)
{
    QElapsedTimer t;
    t.start();
    mdlSndAPI::PlaySnd(fixture("fixtures/tone250.wav"), "S2", -1, 0);
    const qint64 ms = t.elapsed();
    EXPECT_GE(ms, 240);
    EXPECT_LT(ms, 2000);
    EXPECT_GT(probe.peak(), 8000) << "the tone reached the sink";
}

TEST_F(Playback, AsynchronousReturnsAtOnceAndKeepsPlaying)
{
    QElapsedTimer t;
    t.start();
    mdlSndAPI::PlaySnd(fixture("fixtures/tone1s.wav"), "S3", 0, 0);
    EXPECT_LT(t.elapsed(), 250) << "a one-second sound returned after a quarter of it";
    ASSERT_EQ(probe.sinkCount(), 1);
    const qint64 early = probe.last().bytes;
    sleepMs(400);
    EXPECT_GT(probe.last().bytes, early) << "the sound went on after the call returned";
}

TEST_F(Playback, SecondSoundOnAChannelCutsTheFirstWhileAnotherChannelPlays)
{
    mdlSndAPI::PlaySnd(fixture("fixtures/tone1s.wav"), "S3", 0, 0);
    mdlSndAPI::PlaySnd(fixture("fixtures/tone1s.wav"), "S2", 0, 0);
    sleepMs(150);
    mdlSndAPI::PlaySnd(fixture("fixtures/tone1s.wav"), "S2", 0, 0);
    ASSERT_EQ(probe.sinkCount(), 3);
    const qint64 s3 = probe.sink(0).bytes, firstS2 = probe.sink(1).bytes, secondS2 = probe.sink(2).bytes;
    sleepMs(300);
    EXPECT_GT(probe.sink(0).bytes, s3) << "S3 plays on";
    EXPECT_EQ(probe.sink(1).bytes, firstS2) << "the first S2 sound was cut off";
    EXPECT_GT(probe.sink(2).bytes, secondS2) << "the second S2 sound plays";
    EXPECT_EQ(ApiLib::openAliasCount(), 2);
}

struct DecodeCase
{
    const char *name;
    const char *file;
    const char *type;
    int minPeak;
};

class Decodes : public Playback, public ::testing::WithParamInterface<DecodeCase>
{
};

TEST_P(Decodes, PlaysToTheEndAudibly)
{
    const DecodeCase &c = GetParam();
    const QString open = QStringLiteral("open \"%1\" type %2 alias t wait")
                             .arg(fixture(QString::fromLatin1(c.file)), QString::fromLatin1(c.type));
    ASSERT_EQ(ApiLib::mciSendString(open), ApiLib::MciOk);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(ApiLib::mciSendString("play t from 0 wait"), ApiLib::MciOk);
    EXPECT_GE(t.elapsed(), 200);
    EXPECT_GT(probe.peak(), c.minPeak);
    // Played again from the start: the stale end of the first play must not end this wait at once.
    t.restart();
    EXPECT_EQ(ApiLib::mciSendString("play t from 0 wait"), ApiLib::MciOk);
    EXPECT_GE(t.elapsed(), 200);
    EXPECT_EQ(ApiLib::mciSendString("close t"), ApiLib::MciOk);
}

INSTANTIATE_TEST_SUITE_P(Files, Decodes,
                         ::testing::Values(DecodeCase{"wav", "fixtures/tone250.wav", "waveaudio", 8000},
                                           DecodeCase{"mp3", "fixtures/tone250.mp3", "mpegvideo", 8000},
                                           // With fluiddec's own gain of 0.2 this note peaks far lower.
                                           DecodeCase{"midi", "fixtures/tone250.mid", "sequencer", 3000}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Playback, FailuresAreResultsNotHangs)
{
    struct Case
    {
        const char *name;
        QString command;
    } cases[] = {
        {"undecodable file",
         QStringLiteral("open \"%1\" type waveaudio alias t wait").arg(fixture("fixtures/broken.wav"))},
        {"missing file", QStringLiteral("open \"/nonexistent/x.wav\" type waveaudio alias t wait")},
        {"unknown type", QStringLiteral("open \"%1\" type cdaudio alias t wait").arg(fixture("fixtures/tone250.wav"))},
        {"unclosed quote",
         QStringLiteral("open \"%1 type waveaudio alias t wait").arg(fixture("fixtures/tone250.wav"))},
        {"no alias", QStringLiteral("open \"%1\" type waveaudio wait").arg(fixture("fixtures/tone250.wav"))},
        {"play unknown alias", QStringLiteral("play nosuch from 0 wait")},
        {"stop unknown alias", QStringLiteral("stop nosuch")},
        {"unknown verb", QStringLiteral("eject t")},
        {"empty command", QString()},
    };
    for (const Case &c : cases) {
        QElapsedTimer t;
        t.start();
        EXPECT_NE(ApiLib::mciSendString(c.command), ApiLib::MciOk) << c.name;
        EXPECT_LT(t.elapsed(), 3000) << c.name;
        EXPECT_EQ(ApiLib::openAliasCount(), 0) << c.name;
    }
    // PlaySnd on an undecodable file is silence, and leaves the channel closed.
    mdlSndAPI::PlaySnd(fixture("fixtures/broken.wav"), "S1", -1, 0);
    EXPECT_EQ(ApiLib::openAliasCount(), 0);
}

TEST(StalledOutput, WaitingPlayGivesUpInsteadOfHanging)
{
    // A sink held in PAUSED never renders: no end of stream ever comes and the position stands.
    GstElement *held = nullptr;
    ApiLib::setAudioSinkFactory([&held] {
        held = gst_element_factory_make("fakesink", nullptr);
        g_object_set(held, "sync", TRUE, nullptr);
        return held;
    });
    ASSERT_EQ(ApiLib::mciSendString(
                  QStringLiteral("open \"%1\" type waveaudio alias t wait").arg(fixture("fixtures/tone1s.wav"))),
              ApiLib::MciOk);
    ASSERT_NE(held, nullptr);
    gst_element_set_locked_state(held, TRUE);
    QElapsedTimer t;
    t.start();
    EXPECT_NE(ApiLib::mciSendString("play t from 0 wait"), ApiLib::MciOk);
    EXPECT_LT(t.elapsed(), 8000);
    gst_element_set_locked_state(held, FALSE);
    EXPECT_EQ(ApiLib::mciSendString("close t"), ApiLib::MciOk);
    ApiLib::setAudioSinkFactory({});
}

TEST(DefaultOutput, SynchronousPlayWaitsItsLengthWithoutASoundCard)
{
    // No sink factory: playbin's own output, which falls back to a real-time fake sink here.
    QElapsedTimer t;
    t.start();
    mdlSndAPI::PlaySnd(fixture("fixtures/tone250.wav"), "S1", -1, 0);
    const qint64 ms = t.elapsed();
    mdlSndAPI::CloseAllSnd();
    EXPECT_GE(ms, 240);
    EXPECT_LT(ms, 5000);
}

} // namespace
