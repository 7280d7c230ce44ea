// SPDX-License-Identifier: MIT
// The command strings of every PlaySnd path, and real playback through GStreamer.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gst/gst.h>

#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "AudioProbe.h"
#include "RecordingBackend.h"
#include "common/TableRows.h"
#include "common/TestSupport.h"
#include "sound/ApiLib.h"
#include "sound/SoundFileCheck.h"
#include "sound/mdlSndAPI.h"

using TestSupport::fixture;

namespace {

// GStreamer builds its plug-in registry at first use (seconds in a fresh home): before any test.
class GStreamerReady : public ::testing::Environment
{
public:
    // A fatal failure in a global SetUp keeps the tests from running at all, so a broken GStreamer
    // shows up as this one failure instead of a run of misleading ones.
    void SetUp() override { ASSERT_TRUE(ApiLib::ensureGStreamer()); }
};
// GoogleTest takes ownership of the environment and deletes it. The pointer is kept only so that
// the registration runs during static initialisation, before the tests start.
const auto *const kGStreamerReady = ::testing::AddGlobalTestEnvironment(new GStreamerReady);

using TestSupport::PrintTo;

// One call of PlaySnd and the commands it must send. A row describes the file on disk, the
// arguments, the answer the backend gives to an open, and the expected log.
struct CommandCase
{
    const char *name;
    const char *file; // created in a temporary folder; nullptr = empty name
    bool create;      // false: the file does not exist
    const char *channel;
    // Zero plays in the background, any other value waits. The rows use both -1 and 1 to show that
    // nonzero is the whole test.
    qint16 sync;
    // What the backend answers to the open. With ApiLib::MciOpenFailed the expected list ends at
    // the open, because no stop or play may follow a failed one.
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
    // Stays empty when the row has no file, so PlaySnd is then called with an empty name.
    QString path;
    if (c.file) {
        path = dir.filePath(QString::fromUtf8(c.file));
        if (c.create) {
            // Four bytes are enough content here, since the commands end in the recorder and
            // nothing is decoded. The file only has to exist under its name.
            ASSERT_TRUE(TestSupport::writeAll(path, "RIFF"));
        }
    }
    // Constructed before the call so that it receives the commands. It is local, so each row
    // starts with an empty log.
    RecordingBackend backend;
    backend.openResult = c.openResult;
    // With "chime.WAV" on disk and "Chime.wav" asked for, the open must still name "chime.WAV":
    // the expected lines are filled in from path, not from asked.
    const QString asked = c.asked ? dir.filePath(QString::fromUtf8(c.asked)) : path;
    // The last argument is the pause after the sound, in milliseconds. Zero keeps these rows
    // quick.
    mdlSndAPI::PlaySnd(asked, QString::fromLatin1(c.channel), c.sync, 0);

    QStringList expected;
    // Plain replacement rather than arg(), because the close, stop and play lines contain no %1
    // and must pass through unchanged.
    for (const QString &line : c.expected)
        expected << QString(line).replace(QLatin1String("%1"), path);
    // Whole lists are compared, so an extra command, a missing one or a changed order fails the
    // row.
    EXPECT_EQ(backend.log, expected);
}

// Channel "S1" is addressed by the alias "ved4S1", and the others likewise. A close opens the
// sequence of each row whose file exists, which frees the alias before it is opened again.
const QString kClose1 = QStringLiteral("close ved4S1");
const QString kClose2 = QStringLiteral("close ved4S2");
const QString kClose3 = QStringLiteral("close ved4S3");

// The extension, in any case, picks the type: wav gives waveaudio, mp3 mpegvideo, mid sequencer.
// Other extensions, even wave and midi, stop after the close. A background play sends a stop and
// then a play without wait, while a waiting one sends only the play with wait. So "bell.mp3" on S3
// with sync 0 gives close, open as mpegvideo, stop, play from 0. The lambda turns each row's name
// into the test name, which therefore may hold only letters, digits and underscores.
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

// The closes are sent although nothing has been played through this recorder, so closing does not
// depend on a channel being in use. S4 is included even though the PlaySnd rows above use only S1
// to S3.
TEST(PlaySnd, CloseAllClosesTheFourChannelsInOrder)
{
    RecordingBackend backend;
    mdlSndAPI::CloseAllSnd();
    EXPECT_EQ(backend.log, (QStringList{"close ved4S1", "close ved4S2", "close ved4S3", "close ved4S4"}));
}

// The recorder plays nothing, so the time measured here comes from the pause argument and not from
// a sound.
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
    // Close, open and play make three: the pause is a wait inside PlaySnd and adds no command of
    // its own.
    EXPECT_EQ(backend.log.size(), 3);
}

// A command string is read once, into the operation it names with its arguments; one that is not of
// the list reaches no backend.
TEST(MediaCommands, EachStringBecomesItsOperationOrNone)
{
    // Keywords match in any case, while aliases and paths keep theirs. Options may come in any
    // order and are written back in a fixed one: "Play x WAIT from 0" is logged as "play x from 0
    // wait". The path may be unquoted and the type left out, but an alias is required for open,
    // and 0 is the only start position accepted.
    const struct
    {
        const char *command;
        const char *operation; // as RecordingBackend writes it; nullptr: malformed
    } cases[] = {
        {R"(OPEN "/a b/c.mid" TYPE Sequencer ALIAS Chan1 WAIT)",
         R"(open "/a b/c.mid" type sequencer alias Chan1 wait)"},
        {R"(open "/c.mp3" alias x type mpegvideo)", R"(open "/c.mp3" type mpegvideo alias x)"},
        {R"(open /c.wav alias x)", R"(open "/c.wav" alias x)"},
        {"play x", "play x"},
        {"Play x WAIT from 0", "play x from 0 wait"},
        {"stop x", "stop x"},
        {"close X", "close X"},
        {R"(open "/c.wav" type cdaudio alias x)", nullptr},
        {R"(open "/c.wav" type waveaudio)", nullptr},
        {R"(open "/c.wav alias x)", nullptr},
        {R"(open "/c.wav" alias x shareable)", nullptr},
        {"open", nullptr},
        {"play x from 5", nullptr},
        {"play x from", nullptr},
        {"play x loudly", nullptr},
        {"stop x y", nullptr},
        {"close", nullptr},
        {"eject x", nullptr},
        {"", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        // A fresh recorder for each row, so that an operation logged by one row cannot satisfy or
        // spoil the next.
        RecordingBackend backend;
        const qint32 result = ApiLib::mciSendString(QString::fromUtf8(c.command));
        if (c.operation) {
            EXPECT_EQ(result, ApiLib::MciOk);
            EXPECT_EQ(backend.log, QStringList{QString::fromUtf8(c.operation)});
        } else {
            // The result must be the malformed code itself, not just any failure, and the empty
            // log shows that parsing stopped the command before a backend saw it.
            EXPECT_EQ(result, ApiLib::MciMalformed);
            EXPECT_EQ(backend.log, QStringList());
        }
    }
}

// Real GStreamer, played into a real-time fake sink. The fixtures' wave files are 8 kHz mono,
// which the probe renders as 16,000 bytes a second.
constexpr qint64 kBytesPerSecond = 16000;
// 8000 samples of two bytes each make 16,000 bytes for the one-second tone.
constexpr qint64 kTone1sBytes = kBytesPerSecond;
// A quarter of a second: 16,000 / 4 = 4,000 bytes.
constexpr qint64 kTone250Bytes = kBytesPerSecond / 4;

// Waits until a sink has rendered at least `bytes`; false only after half a minute (a guard
// against a hang, not a bound on the time: a loaded machine only makes it wait longer).
bool reaches(const AudioProbe::Sink &sink, qint64 bytes)
{
    // The byte count is raised by playback going on elsewhere, so this thread just polls it.
    // Waiting on bytes rather than on a fixed sleep keeps the tests steady on a slow machine.
    QElapsedTimer guard;
    guard.start();
    while (sink.bytes < bytes) {
        if (guard.elapsed() > 30000)
            return false;
        sleepMs(5);
    }
    return true;
}

// Base of the tests that play for real. The probe supplies the sinks and counts what they render,
// and each test must end with no alias open.
class Playback : public ::testing::Test
{
protected:
    // Runs while the probe still exists, so the pipelines are closed before their observer goes.
    // CloseAllSnd covers only the four channel aliases: a test that opens another one, such as
    // "t", has to close it itself or the count fails here.
    void TearDown() override
    {
        mdlSndAPI::CloseAllSnd();
        EXPECT_EQ(ApiLib::openAliasCount(), 0);
    }
    AudioProbe probe;
};

TEST_F(Playback, SynchronousWaitsForTheEndOfTheSound)
{
    // The sound lasts 250 ms and sync is -1, so once the call returns all 4,000 bytes must already
    // have been rendered.
    mdlSndAPI::PlaySnd(fixture("fixtures/tone250.wav"), "S2", -1, 0);
    // Checked with ASSERT because last() needs a sink to refer to.
    ASSERT_EQ(probe.sinkCount(), 1);
    EXPECT_GE(probe.last().bytes, kTone250Bytes) << "the call returned before the whole sound reached the sink";
    EXPECT_GT(probe.peak(), 8000) << "the tone reached the sink";
}

TEST_F(Playback, AsynchronousReturnsAtOnceAndKeepsPlaying)
{
    mdlSndAPI::PlaySnd(fixture("fixtures/tone1s.wav"), "S3", 0, 0);
    ASSERT_EQ(probe.sinkCount(), 1);
    // A snapshot of the count just after the call: below 16,000 shows that the call did not wait,
    // and one byte more later shows that the sound continues.
    const qint64 early = probe.last().bytes;
    EXPECT_LT(early, kTone1sBytes) << "the call waited for the end of the sound";
    EXPECT_TRUE(reaches(probe.last(), early + 1)) << "the sound went on after the call returned";
}

TEST_F(Playback, SecondSoundOnAChannelCutsTheFirstWhileAnotherChannelPlays)
{
    QTemporaryDir dir;
    // The copy gives the second sound a different path. The same path on the same channel would be
    // replayed in its existing pipeline, and no third sink would appear.
    const QString other = dir.filePath("other.wav");
    ASSERT_TRUE(QFile::copy(fixture("fixtures/tone1s.wav"), other));
    mdlSndAPI::PlaySnd(fixture("fixtures/tone1s.wav"), "S3", 0, 0);
    mdlSndAPI::PlaySnd(fixture("fixtures/tone1s.wav"), "S2", 0, 0);
    // Lets the first S2 sound get going while leaving most of its second unplayed, so that there
    // is something to cut.
    sleepMs(150);
    mdlSndAPI::PlaySnd(other, "S2", 0, 0);
    // Sinks are numbered in the order they were made: 0 is S3, 1 the first sound on S2, 2 the
    // second.
    ASSERT_EQ(probe.sinkCount(), 3);
    const qint64 s3 = probe.sink(0).bytes, firstS2 = probe.sink(1).bytes, secondS2 = probe.sink(2).bytes;
    EXPECT_TRUE(reaches(probe.sink(0), s3 + 1)) << "S3 plays on";
    // A fifth of a second is 3,200 bytes. This wait also gives the first S2 sound time to betray
    // itself if it were still running.
    EXPECT_TRUE(reaches(probe.sink(2), secondS2 + kBytesPerSecond / 5)) << "the second S2 sound plays";
    // Compared only after the two waits above. Checked straight after the snapshot, it would hold
    // even for a sound that had not been cut.
    EXPECT_EQ(probe.sink(1).bytes, firstS2) << "the first S2 sound was cut off";
    // One alias for S3 and one for S2: the second sound took over the alias of the first instead
    // of adding another.
    EXPECT_EQ(ApiLib::openAliasCount(), 2);
}

TEST_F(Playback, CloseSilencesTheChannelAtOnce)
{
    mdlSndAPI::PlaySnd(fixture("fixtures/tone1s.wav"), "S3", 0, 0);
    sleepMs(150);
    // Sent as a command string, so only this alias is closed and the result can be checked.
    ASSERT_EQ(ApiLib::mciSendString("close ved4S3"), ApiLib::MciOk);
    const qint64 closed = probe.last().bytes;
    EXPECT_LT(closed, kTone1sBytes);
    // Long enough for about 4,800 more bytes if the sound were still running, so an unchanged
    // count is real evidence.
    sleepMs(300);
    EXPECT_EQ(probe.last().bytes, closed) << "the closed alias went on sounding";
    EXPECT_EQ(ApiLib::openAliasCount(), 0);
}

TEST_F(Playback, TheSameSoundAgainOnAChannelReplaysFromTheStartWithoutReopening)
{
    mdlSndAPI::PlaySnd(fixture("fixtures/tone1s.wav"), "S2", 0, 0);
    ASSERT_EQ(probe.sinkCount(), 1);
    // Waits for 3,200 bytes, a fifth of a second, so that the sound is surely under way when the
    // next call cuts it off.
    ASSERT_TRUE(reaches(probe.last(), kBytesPerSecond / 5));
    // Cut off after a fifth or more and played again to its end: that part and a whole sound.
    const qint64 cut = probe.last().bytes;
    // The sink goes on counting across both plays. If 3,200 bytes were rendered before the cut,
    // the total must reach at least 3,200 + 16,000 = 19,200. Resuming where the first play stopped
    // would end near 16,000.
    mdlSndAPI::PlaySnd(fixture("fixtures/tone1s.wav"), "S2", -1, 0);
    ASSERT_EQ(probe.sinkCount(), 1) << "the second play decoded the file anew";
    EXPECT_GE(probe.last().bytes, cut + kTone1sBytes) << "the replay did not start from 0";
    mdlSndAPI::CloseAllSnd();
    // Closing the channel ends the alias but not the pipeline: openAliasCount and
    // keptPipelineCount measure different things.
    EXPECT_EQ(ApiLib::keptPipelineCount(), 1) << "the closed channel's pipeline is kept for the next play";
}

TEST_F(Playback, KeepsTheSixteenLatestFilesAndReopensAChangedOne)
{
    QTemporaryDir dir;
    QStringList files;
    // Seventeen files, s0 to s16, one more than are kept. They share a channel, so each play cuts
    // the one before, and s0 ends up as the least recently used.
    for (int i = 0; i < 17; ++i) {
        files << dir.filePath(QStringLiteral("s%1.wav").arg(i));
        ASSERT_TRUE(QFile::copy(fixture("fixtures/tone250.wav"), files.last()));
        mdlSndAPI::PlaySnd(files.last(), "S1", 0, 0);
    }
    mdlSndAPI::CloseAllSnd();
    EXPECT_EQ(ApiLib::keptPipelineCount(), 16);
    // The baseline for the counts below. A replay from a kept pipeline leaves it at 17, and each
    // fresh decoding adds one.
    const int made = probe.sinkCount();
    ASSERT_EQ(made, 17);
    // s16 was played last on S1 and is still kept there, so no sink is added.
    mdlSndAPI::PlaySnd(files.at(16), "S1", 0, 0);
    EXPECT_EQ(probe.sinkCount(), made) << "the latest file was not kept";
    // s1 is among the sixteen kept, but for S1. Asking for it on S2 builds a new pipeline, which
    // brings the count to 18.
    mdlSndAPI::PlaySnd(files.at(1), "S2", 0, 0);
    EXPECT_EQ(probe.sinkCount(), made + 1) << "a file is kept per channel, not across channels";
    // s0 was pushed out by the seventeenth file, so it is decoded again and the count becomes 19.
    mdlSndAPI::PlaySnd(files.at(0), "S1", 0, 0);
    EXPECT_EQ(probe.sinkCount(), made + 2) << "the least recently used file was kept beyond sixteen";

    // A file written anew since it was opened is decoded anew.
    ASSERT_TRUE(QFile::remove(files.at(16)));
    // Same path, different content: a pipeline kept by name alone would play the old quarter
    // second.
    ASSERT_TRUE(QFile::copy(fixture("fixtures/tone1s.wav"), files.at(16)));
    mdlSndAPI::PlaySnd(files.at(16), "S1", -1, 0);
    EXPECT_EQ(probe.sinkCount(), made + 3);
    // The new tone renders 16,000 bytes and the old one only 4,000, so the count tells which was
    // played. The play waits, so the number is final.
    EXPECT_GE(probe.last().bytes, kTone1sBytes) << "the old sound played";
}

TEST_F(Playback, AShortMidiFileIsSynthesisedOnceForEveryChannel)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("chime.mid");
    ASSERT_TRUE(QFile::copy(fixture("fixtures/tone250.mid"), file));
    // The counter runs on from earlier tests, so only its growth is compared.
    const int before = ApiLib::synthesiserCount();
    // S1 comes twice on purpose. Four plays need three sinks, because the second S1 play reuses
    // its pipeline, and one synthesiser, because the channels share the decoded sound.
    for (const char *channel : {"S1", "S2", "S3", "S1"})
        mdlSndAPI::PlaySnd(file, QLatin1String(channel), -1, 0);
    EXPECT_EQ(ApiLib::synthesiserCount(), before + 1);
    ASSERT_EQ(probe.sinkCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_GT(probe.sink(i).peak, 3000) << "channel " << i << " did not sound";
}

TEST_F(Playback, SynchronousPlayReturnsAtTheLimitAndTheSoundPlaysOn)
{
    // 300 ms is well short of the one-second tone, so the limit and not the end of the sound has
    // to end the wait.
    ApiLib::setSynchronousPlayLimit(300);
    mdlSndAPI::PlaySnd(fixture("fixtures/tone1s.wav"), "S2", -1, 0);
    // The limit outlasts the call, so it is put back before the assertions: a failing ASSERT
    // leaves the test at once and would pass the short limit on to later tests.
    ApiLib::setSynchronousPlayLimit(0);
    ASSERT_EQ(probe.sinkCount(), 1);
    const qint64 returned = probe.last().bytes;
    EXPECT_LT(returned, kTone1sBytes) << "the call waited past its limit for the end of the sound";
    EXPECT_TRUE(reaches(probe.last(), returned + 1)) << "the sound stopped at the limit";
}

// One sound format: the fixture file, the type named in the open command, and the loudness it must
// exceed.
struct DecodeCase
{
    const char *name;
    const char *file;
    const char *type;
    int minPeak;
};

// Playback already derives from ::testing::Test, so the parameter comes through
// WithParamInterface. TestWithParam would bring in a second Test base.
class Decodes : public Playback, public ::testing::WithParamInterface<DecodeCase>
{
};

TEST_P(Decodes, PlaysToTheEndAudibly)
{
    const DecodeCase &c = GetParam();
    // Both values go into one arg() call, which fills the places in a single pass. A percent sign
    // in the path is then not taken for a place marker.
    const QString open = QStringLiteral("open \"%1\" type %2 alias t wait")
                             .arg(fixture(QString::fromLatin1(c.file)), QString::fromLatin1(c.type));
    ASSERT_EQ(ApiLib::mciSendString(open), ApiLib::MciOk);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(ApiLib::mciSendString("play t from 0 wait"), ApiLib::MciOk);
    // The fixtures last about 250 ms. The bound of 200 leaves room for timing and encoding
    // differences but still catches a play that returns at once.
    EXPECT_GE(t.elapsed(), 200);
    EXPECT_GT(probe.peak(), c.minPeak);
    // Played again from the start: the stale end of the first play must not end this wait at once.
    t.restart();
    EXPECT_EQ(ApiLib::mciSendString("play t from 0 wait"), ApiLib::MciOk);
    EXPECT_GE(t.elapsed(), 200);
    // "t" is not one of the channel aliases, so TearDown would find it open if it were not closed
    // here.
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
    // Commands that fail at different stages: while being parsed, when looking up an alias, or
    // when opening the file. The test asks only for a failure and leaves the exact code open.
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
        EXPECT_NE(ApiLib::mciSendString(c.command), ApiLib::MciOk) << c.name;
        // Checked after each command, so an open that fails halfway and leaves its alias behind is
        // pinned to the right row.
        EXPECT_EQ(ApiLib::openAliasCount(), 0) << c.name;
    }
    // PlaySnd on an undecodable file is silence, and leaves the channel closed.
    mdlSndAPI::PlaySnd(fixture("fixtures/broken.wav"), "S1", -1, 0);
    EXPECT_EQ(ApiLib::openAliasCount(), 0);
}

// Bytes of small MIDI files, built here so that each case shows one fault.
QByteArray be(quint32 v, int bytes)
{
    QByteArray out;
    for (int i = bytes - 1; i >= 0; --i)
        out += char((v >> (8 * i)) & 0xff);
    return out;
}

// Writes the 14 bytes of a standard header: tag, length and three 16-bit fields. A length above 6
// is padded with zeros to match. A length below 6 changes only the stated value, and the caller
// has to trim the bytes.
QByteArray midiHeader(quint16 format, quint16 tracks, quint16 division, quint32 length = 6)
{
    QByteArray h = "MThd" + be(length, 4) + be(format, 2) + be(tracks, 2) + be(division, 2);
    return h + QByteArray(int(length > 6 ? length - 6 : 0), '\0');
}

// A negative length means the true size of the events. Any other value is written as it stands,
// which is how the cases below state a length that does not fit. The parameter has 64 bits so that
// 0xfffffff8 stays positive.
QByteArray midiTrack(const QByteArray &events, qint64 length = -1)
{
    return "MTrk" + be(quint32(length < 0 ? events.size() : length), 4) + events;
}

// Note on, a quarter later note off (running status), end of track.
const QByteArray kNote = QByteArray::fromHex("00904570"
                                             "604540"
                                             "00ff2f00");

QByteArray rmid(const QByteArray &smf)
{
    // RIFF stores its lengths little-endian, the reverse of MIDI, so the big-endian bytes are
    // turned round.
    auto le = [](qsizetype v) {
        QByteArray out = be(quint32(v), 4);
        std::reverse(out.begin(), out.end());
        return out;
    };
    const QByteArray data = "data" + le(smf.size()) + smf;
    // The outer length counts the four bytes of "RMID" and the whole data chunk. For kNote the
    // MIDI file is 14 + 8 + 11 = 33 bytes, the data chunk 41, the stated length 45 and the result
    // 53.
    return "RIFF" + le(4 + data.size()) + "RMID" + data;
}

struct MidiCase
{
    const char *name;
    QByteArray bytes;
    bool playable;
};

TEST(MidiCheck, AcceptsWhatTheParserReadsSafelyAndNothingElse)
{
    const QByteArray fixtureMidi = TestSupport::readAll(fixture("fixtures/tone250.mid"));
    // Without this a fixture that could not be read would appear as a verdict on its content.
    ASSERT_FALSE(fixtureMidi.isEmpty());
    // The usual header of the cases: format 0, one track, 96 ticks to the quarter note.
    const QByteArray one = midiHeader(0, 1, 96);
    // Each refused row departs from a playable file in one respect. A track length of 0xfffffff8
    // plus the 8 bytes of chunk header is 0 in 32 bits, so a check in that width would let it
    // pass. Division 0xe728 has its top bit set, which marks time code instead of ticks per
    // quarter. The short header is cut at 13 bytes, 8 of chunk header and 5 of content. The RMID
    // of 53 bytes is cut to 40, so its stated lengths no longer fit.
    const MidiCase cases[] = {
        {"the fixture", fixtureMidi, true},
        {"a note with running status", one + midiTrack(kNote), true},
        {"the same inside RIFF RMID", rmid(one + midiTrack(kNote)), true},
        {"an empty track", one + midiTrack(QByteArray()), true},
        {"an unknown chunk beside the track", one + "XFIH" + be(2, 4) + "ab" + midiTrack(kNote), true},
        {"a longer header", midiHeader(1, 2, 96, 8) + midiTrack(kNote) + midiTrack(kNote), true},
        {"track length past the file (wraps in 32 bits)", one + midiTrack(kNote, 0xfffffff8), false},
        {"track length one past the file", one + midiTrack(kNote, kNote.size() + 1), false},
        {"a system message the parser cannot size", one + midiTrack(QByteArray::fromHex("00f10000")), false},
        {"zero division", midiHeader(0, 1, 0) + midiTrack(kNote), false},
        {"time code division", midiHeader(0, 1, 0xe728) + midiTrack(kNote), false},
        {"format 2", midiHeader(2, 1, 96) + midiTrack(kNote), false},
        {"format 0 with two tracks", midiHeader(0, 2, 96) + midiTrack(kNote) + midiTrack(kNote), false},
        {"no tracks", midiHeader(1, 0, 96), false},
        {"short header", midiHeader(0, 1, 96, 5).left(13) + midiTrack(kNote), false},
        {"two headers", one + one + midiTrack(kNote), false},
        {"a track before the header", midiTrack(kNote) + one, false},
        {"trailing bytes shorter than a chunk", one + midiTrack(kNote) + "MTr", false},
        {"a delta time that runs off the track", one + midiTrack(QByteArray::fromHex("00904570ff")), false},
        {"a delta time of five bytes", one + midiTrack(QByteArray::fromHex("8080808000904570")), false},
        {"a delta time with no event after it", one + midiTrack(QByteArray::fromHex("0090457000")), false},
        {"a note cut short", one + midiTrack(QByteArray::fromHex("009045")), false},
        {"a running-status note at the very end", one + midiTrack(QByteArray::fromHex("009045700045")), false},
        {"a meta event longer than the track", one + midiTrack(QByteArray::fromHex("00ff0110414243")), false},
        {"a tempo of two bytes", one + midiTrack(QByteArray::fromHex("00ff5102071000ff2f00")), false},
        {"a sysex longer than the track", one + midiTrack(QByteArray::fromHex("00f00a7e7f")), false},
        {"RMID whose length runs past the file", rmid(one + midiTrack(kNote)).left(40), false},
        {"RMID without a data chunk", "RIFF" + QByteArray::fromHex("04000000") + "RMID", false},
        {"not MIDI at all", QByteArray("MThx") + QByteArray(40, '\0'), false},
    };
    for (const MidiCase &c : cases) {
        EXPECT_EQ(SoundFileCheck::isPlayableMidi(c.bytes), c.playable) << c.name;
        // sniff has to agree with the full check: bytes that begin like MIDI but fail it are not
        // reported as Midi.
        EXPECT_EQ(SoundFileCheck::sniff(c.bytes) == SoundFileCheck::Kind::Midi, c.playable) << c.name;
    }
}

// In the track below the tempo 03d090 is 250,000 microseconds a quarter. The delta time f8 00 is
// 120 * 128 = 15,360 ticks, and at 96 ticks a quarter that makes 160 quarters, or 40 seconds.
TEST_F(Playback, ALongMidiPiecePlaysThroughItsOwnSynthesiserAndFewAreKept)
{
    // A note held for 40 s: longer than what is decoded ahead.
    const QByteArray track = QByteArray::fromHex("00ff510303d090"
                                                 "00904570"
                                                 "f800804540"
                                                 "00ff2f00");
    QTemporaryDir dir;
    QStringList files;
    for (int i = 0; i < 3; ++i) {
        files << dir.filePath(QStringLiteral("long%1.mid").arg(i));
        // The content is the same each time, but the three names make them three sounds to keep or
        // drop.
        ASSERT_TRUE(TestSupport::writeAll(files.last(), midiHeader(0, 1, 96) + midiTrack(track)));
    }
    const int before = ApiLib::synthesiserCount();
    mdlSndAPI::PlaySnd(files.at(0), "S2", 0, 0);
    ASSERT_EQ(ApiLib::openAliasCount(), 1);
    // Playing in the background, so one rendered byte is proof enough and the test need not sit
    // through 40 seconds.
    EXPECT_TRUE(reaches(probe.last(), 1)) << "the long piece does not play";
    // Read before the other files are played, since those start synthesisers of their own.
    const int decodedAndPlaying = ApiLib::synthesiserCount() - before;
    EXPECT_EQ(decodedAndPlaying, 2) << "one for the decoding given up, one that plays";
    mdlSndAPI::PlaySnd(files.at(1), "S2", 0, 0);
    mdlSndAPI::PlaySnd(files.at(2), "S2", 0, 0);
    mdlSndAPI::CloseAllSnd();
    // Three long pieces were played on the channel but only two stay, far below the sixteen
    // allowed for ordinary files.
    EXPECT_EQ(ApiLib::keptPipelineCount(), 2) << "unused long MIDI pipelines hold a synthesiser each";
}

TEST(SoundSniff, TellsTheThreeKindsByTheirBytes)
{
    using SoundFileCheck::Kind;
    // The size in an ID3 tag has seven bits to a byte. 00 00 00 0a is 10, so the frame header ff
    // fb is looked for after 10 bytes of tag header and 10 of content. 00 0f 7f 7f is 262,143, far
    // past the 10 bytes that follow, so no frame can be found.
    const struct
    {
        const char *name;
        QByteArray head;
        Kind kind;
    } cases[] = {
        {"wave", TestSupport::readAll(fixture("fixtures/tone250.wav")), Kind::Wave},
        {"mp3", TestSupport::readAll(fixture("fixtures/tone250.mp3")), Kind::Mpeg},
        {"midi", TestSupport::readAll(fixture("fixtures/tone250.mid")), Kind::Midi},
        {"an ID3 tag, then a frame",
         "ID3" + QByteArray::fromHex("0400000000000a") + QByteArray(10, 'x') + QByteArray::fromHex("fffb9064"),
         Kind::Mpeg},
        {"an ID3 tag longer than the bytes", "ID3" + QByteArray::fromHex("040000000f7f7f") + QByteArray(10, 'x'),
         Kind::None},
        {"zeros", QByteArray(4096, '\0'), Kind::None},
        {"text", "#EXTM3U\n#EXT-X-TARGETDURATION:10\n", Kind::None},
        {"RIFF that is not wave", "RIFF" + QByteArray(4, '\0') + "AVI LIST", Kind::None},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SoundFileCheck::sniff(c.head), c.kind) << c.name;
}

// Everything a user may name as a sound that is not one: each open fails at once, nothing reaches
// a sink, and the channel stays closed.
TEST_F(Playback, SpecialAndHostileFilesAreRefusedBeforeGStreamer)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath("fifo.wav");
    // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here.
    // A check that simply opened the file would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = dir.filePath("zero.wav");
    // Creates a link called zero.wav to a device that never reaches an end of file, so reading to
    // the end would not finish.
    ASSERT_TRUE(QFile::link("/dev/zero", zero));
    const QString folder = dir.filePath("folder.wav");
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.wav"));
    const QString sparse = dir.filePath("sparse.wav");
    {
        // The inner block closes the file before it is used as a sound.
        QFile f(sparse);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Sets the length without writing data, so the file takes hardly any disk space. The shift
        // is done in 64 bits because 2 GiB does not fit a 32-bit int.
        ASSERT_TRUE(f.resize(qint64(2) << 30));
    }
    const QString unreadable = dir.filePath("unreadable.wav");
    ASSERT_TRUE(QFile::copy(fixture("fixtures/tone250.wav"), unreadable));
    // Leaves the owner write permission only. The copy is a good wave file, so the refusal further
    // down can only come from the missing right to read.
    ASSERT_TRUE(QFile::setPermissions(unreadable, QFileDevice::WriteOwner));
    const QByteArray one = midiHeader(0, 1, 96);
    // The first four paths were prepared above and have no bytes here. The largest MIDI row holds
    // kMaxMidiBytes of events plus 22 bytes of headers, so the file as a whole is over the limit.
    const struct
    {
        const char *name;
        QString path;
        QByteArray bytes; // written to path when not empty
    } cases[] = {
        {"a FIFO", fifo, {}},
        {"a link to /dev/zero", zero, {}},
        {"a folder", folder, {}},
        {"a 2 GiB sparse file", sparse, {}},
        {"a playlist", dir.filePath("s.wav"), "#EXTM3U\n#EXTINF:10,\nhttp://127.0.0.1:9/seg0.ts\n#EXT-X-ENDLIST\n"},
        {"a MIDI track whose length wraps", dir.filePath("wrap.mid"), one + midiTrack(kNote, 0xfffffff8)},
        {"a MIDI event the parser would loop on", dir.filePath("loop.mid"),
         one + midiTrack(QByteArray::fromHex("00f10000"))},
        {"a MIDI file of zero division", dir.filePath("div.mid"), midiHeader(0, 1, 0) + midiTrack(kNote)},
        {"a MIDI file larger than any sound", dir.filePath("huge.mid"),
         midiHeader(0, 1, 96) + midiTrack(QByteArray(SoundFileCheck::kMaxMidiBytes, '\0'))},
    };
    for (const auto &c : cases) {
        // Keeps the prepared special files from being written to: that would block on the FIFO and
        // fail on the folder.
        if (!c.bytes.isEmpty()) {
            ASSERT_TRUE(TestSupport::writeAll(c.path, c.bytes)) << c.name;
        }
        // Sent as waveaudio for each row, the .mid files included. PlaySnd below then takes the
        // same file through the type chosen from its extension.
        const QString open = QStringLiteral("open \"%1\" type waveaudio alias t wait").arg(c.path);
        EXPECT_EQ(ApiLib::mciSendString(open), ApiLib::MciOpenFailed) << c.name;
        EXPECT_EQ(ApiLib::openAliasCount(), 0) << c.name;
        mdlSndAPI::PlaySnd(c.path, "S2", -1, 0);
        EXPECT_EQ(ApiLib::openAliasCount(), 0) << c.name;
    }
    if (::getuid() != 0) { // root reads whatever the permissions say
        EXPECT_EQ(SoundFileCheck::check(unreadable), SoundFileCheck::Kind::None);
    }
    // Counted once after the loop, so it covers both ways of opening for each of the rows.
    EXPECT_EQ(probe.sinkCount(), 0) << "a refused file reached GStreamer";
}

// A listening socket on the loopback; says whether anyone connected.
class LoopbackListener
{
public:
    LoopbackListener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The zeroed address leaves the port at 0, which asks the kernel for a free one.
        // getsockname then reports which it chose.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        // If one of the steps fails the constructor returns with m_port still 0, and the test
        // checks for that before relying on the listener.
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr *>(&addr), len) != 0 || ::listen(m_fd, 4) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&addr), &len) != 0)
            return;
        m_port = ntohs(addr.sin_port);
    }
    ~LoopbackListener()
    {
        // The socket may exist even when bind or listen failed, so the descriptor decides here and
        // not the port.
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int port() const { return m_port; }
    // A listening socket becomes readable when a connection is waiting, so poll answers without an
    // accept. It returns as soon as one arrives and gives false after ms milliseconds without any.
    bool connectedWithin(int ms) const
    {
        pollfd p{m_fd, POLLIN, 0};
        return ::poll(&p, 1, ms) > 0;
    }

private:
    int m_fd = -1;
    int m_port = 0;
};

TEST_F(Playback, AStreamingManifestThatLooksLikeMpegNeverReachesTheNetwork)
{
    // A DASH manifest in Latin-1 may hold an MPEG frame header in a comment and so pass the check of
    // the file's head; GStreamer's type finding then sees the manifest, whose demuxer would fetch it.
    LoopbackListener server;
    // Without a working listener the final check would pass for the wrong reason.
    ASSERT_NE(server.port(), 0);
    const QByteArray manifest =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<!-- " + QByteArray::fromHex("fffb9064") +
        " -->\n<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" type=\"static\" mediaPresentationDuration=\"PT10S\" "
        "minBufferTime=\"PT1S\" profiles=\"urn:mpeg:dash:profile:isoff-on-demand:2011\"><Period>"
        "<AdaptationSet mimeType=\"audio/mp4\" codecs=\"mp4a.40.2\"><Representation id=\"a\" bandwidth=\"64000\">"
        "<BaseURL>http://127.0.0.1:" +
        QByteArray::number(server.port()) + "/seg.mp4</BaseURL></Representation></AdaptationSet></Period></MPD>\n";
    QTemporaryDir dir;
    const QString path = dir.filePath("s.mp3");
    ASSERT_TRUE(TestSupport::writeAll(path, manifest));
    // Makes sure the file passes the first check. Otherwise the open would fail there and the test
    // would say nothing about the later stage.
    ASSERT_EQ(SoundFileCheck::check(path), SoundFileCheck::Kind::Mpeg);
    EXPECT_EQ(ApiLib::mciSendString(QStringLiteral("open \"%1\" type mpegvideo alias t wait").arg(path)),
              ApiLib::MciOpenFailed);
    EXPECT_EQ(ApiLib::openAliasCount(), 0);
    // The wait allows for a fetch begun on another thread, which could arrive after the open has
    // already failed.
    EXPECT_FALSE(server.connectedWithin(500)) << "the sound fetched something over the network";
}

TEST(StalledOutput, WaitingPlayGivesUpInsteadOfHanging)
{
    // A sink held in PAUSED never renders: no end of stream ever comes and the position stands.
    GstElement *held = nullptr;
    // The lambda writes to the local variable by reference, so the factory has to be removed
    // before this function returns.
    ApiLib::setAudioSinkFactory([&held] {
        held = gst_element_factory_make("fakesink", nullptr);
        g_object_set(held, "sync", TRUE, nullptr);
        return held;
    });
    ASSERT_EQ(ApiLib::mciSendString(
                  QStringLiteral("open \"%1\" type waveaudio alias t wait").arg(fixture("fixtures/tone1s.wav"))),
              ApiLib::MciOk);
    // Shows that the open asked the factory for its sink, so the lock below acts on the sink of
    // this very pipeline.
    ASSERT_NE(held, nullptr);
    // A locked element no longer follows the state changes of its pipeline, so the play starts the
    // pipeline but leaves the sink paused.
    gst_element_set_locked_state(held, TRUE);
    EXPECT_NE(ApiLib::mciSendString("play t from 0 wait"), ApiLib::MciOk);
    // Unlocked before the close so that the sink follows the pipeline again when it is shut down.
    gst_element_set_locked_state(held, FALSE);
    EXPECT_EQ(ApiLib::mciSendString("close t"), ApiLib::MciOk);
    // Removes the factory together with its reference to held, so later tests get the automatic
    // output.
    ApiLib::setAudioSinkFactory({});
}

// Collects which sinks the automatic output tries (its debug lines "Testing <factory>").
class SinkTrials
{
public:
    // The default log function goes first, so the extra debug lines reach only this collector and
    // not the test output. The threshold is raised for the one category that is read.
    SinkTrials()
    {
        gst_debug_set_active(TRUE);
        gst_debug_remove_log_function(gst_debug_log_default);
        gst_debug_set_threshold_for_name("autodetect", GST_LEVEL_DEBUG);
        gst_debug_add_log_function(&SinkTrials::log, this, nullptr);
    }
    // Removes the callback by the same pointer it was registered with, before the members it
    // writes to are destroyed, and then puts the default logging back.
    ~SinkTrials()
    {
        gst_debug_remove_log_function_by_data(this);
        gst_debug_unset_threshold_for_name("autodetect");
        gst_debug_add_log_function(gst_debug_log_default, nullptr, nullptr);
    }
    QStringList tried() const
    {
        // GStreamer may log from its own threads, so reading takes the same lock as writing and
        // returns a copy.
        std::lock_guard lock(m_mutex);
        return m_tried;
    }

private:
    // Static because GStreamer calls it as a plain C function. The object comes back through data,
    // the pointer given at registration.
    static void log(GstDebugCategory *category, GstDebugLevel, const gchar *, const gchar *, gint, GObject *,
                    GstDebugMessage *message, gpointer data)
    {
        // A log function receives the lines of the other categories too, so they are filtered out
        // here.
        if (g_strcmp0(gst_debug_category_get_name(category), "autodetect") != 0)
            return;
        const QString text = QString::fromUtf8(gst_debug_message_get(message));
        if (!text.startsWith(QLatin1String("Testing ")))
            return;
        auto *self = static_cast<SinkTrials *>(data);
        std::lock_guard lock(self->m_mutex);
        // "Testing " has eight characters, so what remains is the factory name, such as
        // "openalsink".
        self->m_tried << text.mid(8);
    }
    // Mutable so that the const tried() can lock it.
    mutable std::mutex m_mutex;
    QStringList m_tried;
};

TEST(DefaultOutput, SynchronousPlayWaitsItsLengthWithoutASoundCardAndNeverTriesOpenAL)
{
    // No sink factory: the automatic output, which falls back to a real-time fake sink here.
    SinkTrials trials;
    QElapsedTimer t;
    t.start();
    mdlSndAPI::PlaySnd(fixture("fixtures/tone250.wav"), "S1", -1, 0);
    const qint64 ms = t.elapsed();
    mdlSndAPI::CloseAllSnd();
    // Just under the 250 ms of the tone, to allow for rounding. A sink that did not keep real time
    // would finish far sooner.
    EXPECT_GE(ms, 240);
    const QStringList tried = trials.tried();
    // Guards the check below, which an empty list would satisfy without proving anything.
    EXPECT_FALSE(tried.isEmpty()) << "the automatic output chose no sink";
    EXPECT_FALSE(tried.contains(QStringLiteral("openalsink"))) << tried.join(u' ').toStdString();
}

} // namespace
