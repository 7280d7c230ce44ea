// SPDX-License-Identifier: MIT
// The announcement tape: loading, index movement, sound choice, speech and display steps.
#include <gtest/gtest.h>

#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include "AudioProbe.h"
#include "FakeEngine.h"
#include "RecordingBackend.h"
#include "base/Sjis.h"
#include "common/TableRows.h"
#include "common/TestSupport.h"
#include "sound/JaSpeechEngine.h"
#include "sound/mdlM_Tape.h"

namespace {

// Qt 6.4 compares empty QList<int>s with memcmp on a null pointer; compare as vectors.
std::vector<int> vec(const QList<int> &list)
{
    return std::vector<int>(list.begin(), list.end());
}

// Tape files are read as Shift-JIS, so Japanese tape text passes through here before it is
// written. Tapes of plain letters, digits and commas have the same bytes either way and go to load
// directly.
QByteArray sjis(const char *utf8)
{
    return Sjis::encode(QString::fromUtf8(utf8)).bytes;
}

// Everything the tape asks of the windows, recorded.
class FakeHost : public mdlM_Tape::TapeHost
{
public:
    bool isVista() override { return vista; }
    // An index with no entry gives an empty string. SetUp fills 3 to 6, the range the sound choice
    // can reach.
    QString soundFile(int index) override { return sounds.value(index); }
    bool alwaysSound() override { return always; }
    bool soundSynchronous() override { return sync; }
    bool routeLoaded() override { return route; }
    // Steps are appended, so a test that checks one press clears the list first. The value 1 is a
    // step forward and 0 a step back.
    void stepDisplay(int index) override { steps << index; }
    void setGroupEnabled(bool enabled) override { groupEnabled = enabled; }
    void setGroupCaption(const QString &c) override { caption = c; }
    void setButtonsEnabled(bool enabled) override { buttonsEnabled = enabled; }
    QWidget *owner() override { return nullptr; }
    QString fareFolder() override { return folder; }
    QStringList routeStopNames() override { return rows; }

    // A route counts as loaded unless a test says otherwise; without it the tape asks for no
    // display step at all.
    bool vista = false, always = false, sync = false, route = true;
    QString folder;
    QStringList rows;
    QMap<int, QString> sounds;
    QList<int> steps;
    bool groupEnabled = false, buttonsEnabled = false;
    // Starts with the text for unusable speech, so finding the usable one after InitSpeech shows
    // that the caption was really set.
    QString caption = QStringLiteral("音合使用不可");
};

// Shared fixture: a fake host, a tape bound to it and a fake engine that logs into speech and
// ahead. The fixture's name hides the class under test, which is why the member is written
// mdlM_Tape::Tape. Host must stay declared before tape, which takes a reference to it.
class Tape : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        useEngine(SpeechEngine::SpeechSpeaking);
        // The four files hold just the bytes "RIFF", with no audio in them. They serve tests that
        // look at the file name and the commands, not at the sound; a test that listens to a chime
        // has to put a real file in host.sounds.
        for (int i = 3; i <= 6; ++i) {
            const QString path = dir.filePath(QStringLiteral("sound%1.wav").arg(i));
            TestSupport::writeAll(path, "RIFF");
            host.sounds[i] = path;
        }
    }
    void TearDown() override
    {
        // Members are destroyed in reverse order, so speech and ahead go before tape. Releasing
        // here happens while the lists the fake engine points to still exist.
        tape.ReleaseSpeech();
        // The factory is set outside the fixture and outlives it, and the lambda in it holds this
        // fixture's this pointer. Left in place, the next InitSpeech elsewhere would call into a
        // destroyed object.
        mdlM_Tape::setSpeechEngineFactory({});
    }
    // Installs a factory and runs InitSpeech at once, so the tape gets a new engine even in the
    // middle of a test. The state is what the engine will report when asked; create = false stands
    // for a machine where no engine can be made.
    void useEngine(qint32 state, bool create = true)
    {
        mdlM_Tape::setSpeechEngineFactory([this, state, create]() -> std::unique_ptr<SpeechEngine> {
            if (!create)
                return nullptr;
            auto engine = std::make_unique<FakeEngine>(&speech, state);
            engine->m_ahead = &ahead;
            return engine;
        });
        tape.InitSpeech();
    }
    void load(const QByteArray &bytes, const QString &name = QStringLiteral("12tp.csv"))
    {
        // The load below asks for route 12, so the file is found under the default name 12tp.csv.
        // A failed ASSERT here leaves just this helper; the calling test goes on.
        ASSERT_TRUE(TestSupport::writeAll(dir.filePath(name), bytes));
        tape.LoadAnnounce(dir.path() + "/", "12");
    }
    // Takes the text between the first and second double quote and drops the folder: open
    // "/tmp/x/sound4.wav" gives sound4.wav.
    QString soundName(const QString &command) const { return QFileInfo(command.section(u'"', 1, 1)).fileName(); }

    QTemporaryDir dir;
    FakeHost host;
    mdlM_Tape::Tape tape{host};
    QStringList speech;
    QStringList ahead; // what the engine was last asked to make ahead
};

// Usable speech and a loaded tape are separate conditions: the group follows InitSpeech, while the
// buttons need both. SetUp has already run InitSpeech with a working engine.
TEST_F(Tape, InitSpeechSetsCaptionAndEnabling)
{
    EXPECT_TRUE(tape.SpeechUsable());
    EXPECT_EQ(host.caption, QStringLiteral("音合使用可"));
    EXPECT_TRUE(host.groupEnabled);
    EXPECT_FALSE(host.buttonsEnabled) << "only a load enables the buttons";

    useEngine(0, false);
    EXPECT_FALSE(tape.SpeechUsable());
    EXPECT_EQ(host.caption, QStringLiteral("音合使用不可"));
    EXPECT_FALSE(host.groupEnabled);
    // The file is read even without speech, so the count becomes 1 although the buttons stay
    // disabled.
    load("a,0,0\n");
    EXPECT_FALSE(host.buttonsEnabled) << "no speech, no buttons";
    EXPECT_EQ(tape.AnnounceCount(), 1);

    host.vista = true;
    // The factory would deliver an engine here, unlike in the step above, so the result comes from
    // the Vista flag alone.
    useEngine(0);
    EXPECT_FALSE(tape.SpeechUsable()) << "the Vista path never creates the engine";
    EXPECT_EQ(host.caption, QStringLiteral("音合使用不可"));
}

using TestSupport::PrintTo;

struct LoadCase
{
    const char *name;
    QByteArray bytes; // empty with noFile: no file at all
    bool noFile;
    bool ok;
    // What the tape holds afterwards, also when the load fails. The list is sized by the number of
    // records, and the record that fails and those after it keep default values: a bad second line
    // of three gives the first entry and two blank ones.
    QList<AnnounceEntry> entries;
};

class Load : public Tape, public ::testing::WithParamInterface<LoadCase>
{
};

TEST_P(Load, ReadsTheFileOrDisablesTheGroup)
{
    const LoadCase &c = GetParam();
    // Loading a good tape first makes the group enabled and the list non-empty, so a failing case
    // has to change the former, and what happens to the old entries becomes visible.
    load("old,0,0\nold2,1,1\n"); // a good tape before
    ASSERT_TRUE(host.groupEnabled);
    if (c.noFile) {
        // load would write the file again, so this case removes it and calls LoadAnnounce itself.
        QFile::remove(dir.filePath("12tp.csv"));
        tape.LoadAnnounce(dir.path() + "/", "12");
    } else {
        load(c.bytes);
    }
    EXPECT_EQ(host.groupEnabled, c.ok);
    EXPECT_EQ(tape.AnnounceList(), c.entries);
    if (c.ok) {
        // Index 0 is the position before the first entry; entries count from 1.
        EXPECT_EQ(tape.AnnounceIndex(), 0);
    }
}

QList<AnnounceEntry> oldTape()
{
    return {{"old", 0, 0}, {"old2", 1, 1}};
}

// No file and an empty file both disable the group, but the first keeps the old entries and the
// second clears them. An empty line is ignored at the end, yet counts as a failing record when
// another line follows. Numbers must fit 16 bits: 32767 is accepted, 32768 is not.
INSTANTIATE_TEST_SUITE_P(
    Files, Load,
    ::testing::Values(
        LoadCase{"missing_file_keeps_the_old_tape", {}, true, false, oldTape()},
        LoadCase{"empty_file_gives_no_entries", "", false, false, {}},
        LoadCase{"three_records_crlf",
                 sjis("次は、駅前です。,1,0\r\n発車します,0,2\r\n終点です,1,3\r\n"),
                 false,
                 true,
                 {{QString::fromUtf8("次は、駅前です。"), 1, 0},
                  {QString::fromUtf8("発車します"), 0, 2},
                  {QString::fromUtf8("終点です"), 1, 3}}},
        LoadCase{"quoted_text_holds_commas",
                 sjis("\"次は,駅前, です\",1,2\n"),
                 false,
                 true,
                 {{QString::fromUtf8("次は,駅前, です"), 1, 2}}},
        LoadCase{"blanks_before_fields_skipped", "  \"a b\",  1,\t-2\n", false, true, {{"a b", 1, -2}}},
        LoadCase{"last_line_without_newline", "a,0,0\nb,1,1", false, true, {{"a", 0, 0}, {"b", 1, 1}}},
        LoadCase{"final_empty_lines_ignored", "a,0,0\n\n", false, true, {{"a", 0, 0}}},
        LoadCase{"bounds_of_16_bits", "a,-32768,32767\n", false, true, {{"a", -32768, 32767}}},
        LoadCase{"bad_number_fails_at_its_record", "a,1,1\nb,x,1\nc,0,0\n", false, false, {{"a", 1, 1}, {}, {}}},
        LoadCase{"number_out_of_range", "a,32768,0\n", false, false, {{}}},
        LoadCase{"fraction_is_not_a_whole_number", "a,1.5,0\n", false, false, {{}}},
        LoadCase{"line_without_three_fields", "a,1,1\nb,1\n", false, false, {{"a", 1, 1}, {}}},
        LoadCase{"empty_line_in_the_middle", "a,1,1\n\nb,1,1\n", false, false, {{"a", 1, 1}, {}, {}}},
        LoadCase{"fourth_field", "a,1,1,9\n", false, false, {{}}},
        LoadCase{"unclosed_quote", "\"a,1,1\n", false, false, {{}}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Tape, FileNameFoundInAnyCaseAndFolderWithoutSeparator)
{
    // The upper-case name has to be found for route 12, and the folder is passed without its
    // closing separator, so the tape must join the two itself.
    ASSERT_TRUE(TestSupport::writeAll(dir.filePath("12TP.CSV"), "x,0,0\n"));
    tape.LoadAnnounce(dir.path(), "12");
    EXPECT_TRUE(host.groupEnabled);
    EXPECT_EQ(tape.AnnounceCount(), 1);
    // The same route twice gives the same length.
    tape.LoadAnnounce(dir.path(), "12");
    // Still 1: a load replaces the entries and does not append to them.
    EXPECT_EQ(tape.AnnounceCount(), 1);
    // A different route without a file disables the group even with speech working.
    tape.LoadAnnounce(dir.path(), "13");
    EXPECT_FALSE(host.groupEnabled);
}

TEST_F(Tape, VistaPathDoesNotTouchTheFolder)
{
    load("a,0,0\n");
    host.vista = true;
    host.groupEnabled = true;
    // With the file gone, a load that looked for it would disable the group, as the case without a
    // file shows. Group and count staying as they were proves that LoadAnnounce returned early.
    QFile::remove(dir.filePath("12tp.csv"));
    tape.LoadAnnounce(dir.path(), "12");
    EXPECT_TRUE(host.groupEnabled);
    EXPECT_EQ(tape.AnnounceCount(), 1);
}

// Presses on a tape of three: index, what was spoken, which way the display stepped.
TEST_F(Tape, IndexMovementAtBothEndsWithTheDisplaySteps)
{
    // The second field is the step flag and the third the sound flag. Entries one and three step
    // the display and two does not; the sound flags are 0, so no chime is involved.
    load("one,1,0\ntwo,0,0\nthree,1,0\n");
    struct Press
    {
        const char *button;
        int index;
        const char *spoken; // nullptr: nothing
        QList<int> steps;
    } presses[] = {
        {"back", 1, nullptr, {0}}, // right after a load: nothing spoken, entry 1 steps back
        {"next", 2, "two", {}},    {"next", 3, "three", {1}},
        {"next", 3, nullptr, {1}}, // at the end: silent, but the entry steps forward again
        {"back", 2, "two", {}},    {"back", 1, "one", {0}},
        {"back", 1, nullptr, {0}},
    };
    // Both records are cleared before the press, so the comparison covers one press, while the
    // index carries over from row to row.
    for (const Press &p : presses) {
        speech.clear();
        host.steps.clear();
        if (QLatin1String(p.button) == "next")
            tape.cmdTapeNext_Click();
        else
            tape.cmdTapeBack_Click();
        EXPECT_EQ(tape.AnnounceIndex(), p.index) << p.button << " to " << p.index;
        // Speaking is three calls in this order: stop whatever is running, speak, then ask for the
        // state to see whether it failed. A silent press must not touch the engine, not even to
        // stop it.
        const QStringList expected =
            p.spoken ? QStringList{"stop", QStringLiteral("speak ") + p.spoken, "state"} : QStringList{};
        EXPECT_EQ(speech, expected) << p.button << " to " << p.index;
        EXPECT_EQ(vec(host.steps), vec(p.steps)) << p.button << " to " << p.index;
    }
}

// The list holds what the two buttons would say from the current index. At 2 of 3 that is three,
// then one. At 1 the back button is silent, so just two remains; at 3 the next button is silent,
// which again leaves two.
TEST_F(Tape, WhatTheNextAndBackButtonsWouldSayIsMadeAheadAfterTheLoadAndEveryStep)
{
    load("one,1,0\ntwo,0,0\nthree,1,0\n");
    EXPECT_EQ(ahead, QStringList{"one"}) << "after the load: 送り says one, 戻し nothing";
    const struct
    {
        const char *button;
        QStringList ahead; // 送り's, then 戻し's
    } presses[] = {
        {"next", {"two"}}, {"next", {"three", "one"}}, {"next", {"two"}}, {"back", {"three", "one"}}, {"back", {"two"}},
    };
    for (const auto &p : presses) {
        if (QLatin1String(p.button) == "next")
            tape.cmdTapeNext_Click();
        else
            tape.cmdTapeBack_Click();
        EXPECT_EQ(ahead, p.ahead) << p.button << " to " << tape.AnnounceIndex();
    }
}

TEST_F(Tape, FirstPressAfterLoadSpeaksEntryOne)
{
    // The index is 0 after a load, so the first press moves to 1 and does not skip the first
    // entry.
    load("one,0,0\ntwo,0,0\n");
    tape.cmdTapeNext_Click();
    EXPECT_EQ(speech, (QStringList{"stop", "speak one", "state"}));
}

TEST_F(Tape, EnglishNameOfTheStopGoesWithItsAnnouncementWhenTheNamesBelongToTheRoute)
{
    // Beside the fare data, as ved4-hy3 from-gtfs writes it.
    QTemporaryDir fares;
    // The names are looked for in the fare folder, not in the tape's folder, so the two are kept
    // apart here. Folder and rows are set before load.
    host.folder = fares.path() + "/";
    ASSERT_TRUE(TestSupport::writeAll(fares.filePath("12NAMES.json"),
                                      R"({"stops": [{"name": "工大", "en": "Institute of Technology"},
                                                    {"name": "栄町", "en": ""}]})"));
    // These must agree with the stops in the names file, or its English is not used.
    host.rows = QStringList{"工大", "栄町"};
    load(sjis("次は、工大です。,1,0\n次は、栄町です。,1,0\nご乗車ありがとうございます。,0,0\n"));
    EXPECT_EQ(tape.Names().english(1), QStringLiteral("Institute of Technology"));
    // Three presses cover three outcomes: a stop with an English name, a stop whose English is
    // empty and is spoken in Japanese alone, and an announcement that belongs to no stop.
    for (int i = 0; i < 3; ++i)
        tape.cmdTapeNext_Click();
    EXPECT_EQ(speech.filter("speak"), (QStringList{"speak 次は、工大です。 / Institute of Technology",
                                                   "speak 次は、栄町です。", "speak ご乗車ありがとうございます。"}));

    // A names file made for another fare table (an earlier import of the route) names nothing.
    speech.clear();
    // Three rows against two names. The tape is not loaded again, so the check has to use the
    // host's rows as they are now, not as they were at the load.
    host.rows = QStringList{"工大", "栄町", "港町"};
    tape.SpeakAnnounce(1);
    EXPECT_EQ(speech.filter("speak"), QStringList{"speak 次は、工大です。"});

    // The next route has no names file: those of the route before go.
    ASSERT_TRUE(TestSupport::writeAll(dir.filePath("13tp.csv"), sjis("次は、工大です。,1,0\n")));
    tape.LoadAnnounce(dir.path() + "/", "13");
    EXPECT_TRUE(tape.Names().isEmpty());
}

TEST_F(Tape, NoDisplayStepWithoutARoute)
{
    // A tape loaded on its own, with no route set: the fare table has no stops to step to.
    host.route = false;
    load("one,1,0\n");
    // Entry 1 has its step flag set, so with a route these two presses would record a step forward
    // and a step back. The index still moves without one.
    tape.cmdTapeNext_Click();
    tape.cmdTapeBack_Click();
    EXPECT_EQ(tape.AnnounceIndex(), 1);
    EXPECT_TRUE(host.steps.isEmpty());
}

struct SoundCase
{
    const char *name;
    bool forward;
    bool always;
    bool sync;
    qint16 soundFlag;
    QStringList expected; // sound file then the commands; empty = no sound
};

class SoundChoice : public Tape, public ::testing::WithParamInterface<SoundCase>
{
};

TEST_P(SoundChoice, PlaysTheChosenSoundOnItsChannel)
{
    const SoundCase &c = GetParam();
    // Both entries get the same flag, as arg replaces both %1 marks, so the result does not depend
    // on which entry a press lands on.
    load(QStringLiteral("first,0,%1\nsecond,0,%1\n").arg(c.soundFlag).toLatin1());
    host.always = c.always;
    host.sync = c.sync;
    RecordingBackend backend;
    tape.cmdTapeNext_Click();
    if (!c.forward)
        tape.cmdTapeNext_Click();
    // To test the back button the tape is first moved to entry 2, and those presses play sounds
    // too. Clearing the log leaves the commands of the press under test.
    backend.log.clear();
    if (c.forward)
        tape.cmdTapeNext_Click();
    else
        tape.cmdTapeBack_Click();
    QStringList got;
    if (!backend.log.isEmpty()) {
        // The log starts with close and then open, so the file name is taken from the second
        // command. The open command itself is cut to one word below because it contains the
        // temporary folder's path.
        got << soundName(backend.log.value(1));
        for (const QString &cmd : backend.log)
            got << (cmd.startsWith("open") ? QStringLiteral("open") : cmd);
    }
    EXPECT_EQ(got, c.expected);
}

// Flags 1 to 3 choose sound file flag + 3, so 2 gives sound5.wav; 0 and 4 are silent. The always
// setting overrides the flag with sound 3, but for the next button alone. Next plays on ved4S3 and
// back on ved4S2. Synchronous play ends in wait; otherwise a stop comes before the play.
INSTANTIATE_TEST_SUITE_P(
    Flags, SoundChoice,
    ::testing::Values(
        SoundCase{
            "forward_flag1", true, false, true, 1, {"sound4.wav", "close ved4S3", "open", "play ved4S3 from 0 wait"}},
        SoundCase{"forward_flag2_async",
                  true,
                  false,
                  false,
                  2,
                  {"sound5.wav", "close ved4S3", "open", "stop ved4S3", "play ved4S3 from 0"}},
        SoundCase{
            "forward_flag3", true, false, true, 3, {"sound6.wav", "close ved4S3", "open", "play ved4S3 from 0 wait"}},
        SoundCase{"forward_flag0_silent", true, false, true, 0, {}},
        SoundCase{"forward_flag4_silent", true, false, true, 4, {}},
        SoundCase{"forward_always_overrides_flag",
                  true,
                  true,
                  true,
                  2,
                  {"sound3.wav", "close ved4S3", "open", "play ved4S3 from 0 wait"}},
        SoundCase{"forward_always_with_flag0",
                  true,
                  true,
                  true,
                  0,
                  {"sound3.wav", "close ved4S3", "open", "play ved4S3 from 0 wait"}},
        SoundCase{"back_flag1_on_S2",
                  false,
                  false,
                  true,
                  1,
                  {"sound4.wav", "close ved4S2", "open", "play ved4S2 from 0 wait"}},
        SoundCase{"back_ignores_always",
                  false,
                  true,
                  false,
                  3,
                  {"sound6.wav", "close ved4S2", "open", "stop ved4S2", "play ved4S2 from 0"}},
        SoundCase{"back_always_flag0_silent", false, true, true, 0, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Tape, FailedStateAfterSpeakingStopsAgainAndNormalStateDoesNot)
{
    load("one,0,0\n");
    // A new engine does not disturb the loaded tape: entry 1 can be spoken without another load.
    useEngine(SpeechEngine::SpeechFailed);
    tape.SpeakAnnounce(1);
    EXPECT_EQ(speech, (QStringList{"stop", "speak one", "state", "stop"}));
    speech.clear();
    useEngine(SpeechEngine::SpeechIdle);
    tape.SpeakAnnounce(1);
    EXPECT_EQ(speech, (QStringList{"stop", "speak one", "state"}));
}

TEST_F(Tape, StopAndSettingsButtons)
{
    // No tape is loaded, and both buttons still reach the engine.
    tape.cmdTapeStop_Click();
    tape.cmdTapeSet_Click();
    EXPECT_EQ(speech, (QStringList{"stop", QStringLiteral("dialog 音声の調節")}));
}

TEST(TapePlan, FlagsOutsideTheTapeAreZero)
{
    FakeHost host;
    const mdlM_Tape::Tape tape(host);
    EXPECT_EQ(tape.StepFlag(0), 0);
    EXPECT_EQ(tape.SoundFlag(-5), 0);
    // An empty tape plans nothing. No step is -1 and not 0, because 0 already means a step back.
    const auto p = mdlM_Tape::PlanNext({}, 0, true);
    EXPECT_EQ(p.index, 0);
    EXPECT_FALSE(p.speak);
    EXPECT_EQ(p.soundIndex, -1);
    EXPECT_EQ(p.displayStep, -1);
}

// The real engine behind the tape: 送り speaks audibly, ■ silences it.
TEST_F(Tape, RealEngineSpeaksTheEntryAndStopSilencesIt)
{
    AudioProbe probe;
    // An empty factory makes InitSpeech build the real engine in place of the fake one from SetUp.
    mdlM_Tape::setSpeechEngineFactory({});
    tape.InitSpeech();
    ASSERT_TRUE(tape.SpeechUsable()) << "install espeak-ng-data and open-jtalk-mecab-naist-jdic";
    EXPECT_EQ(host.caption, QStringLiteral("音合使用可"));
    load(sjis("次は、市役所前です。お降りの方はお知らせください。,0,0\n"));
    ASSERT_TRUE(host.buttonsEnabled);
    tape.cmdTapeNext_Click();
    ASSERT_NE(tape.Engine(), nullptr);
    EXPECT_EQ(tape.Engine()->State(), SpeechEngine::SpeechSpeaking);
    EXPECT_TRUE(probe.waitForPeak(4000)) << "the announcement is heard";
    tape.cmdTapeStop_Click();
    // Counted once the stop has returned; the same total after the pause shows that no buffer was
    // still on its way to the output.
    const qint64 atStop = probe.totalBytes();
    sleepMs(200);
    EXPECT_EQ(probe.totalBytes(), atStop);
    // The probe is local and is destroyed before TearDown runs, so the engine is released here,
    // while the probe still exists.
    tape.ReleaseSpeech();
}

// The real engine behind the tape, with what reaches the output kept: each speech is a sink of its
// own, in the order the tape started them.
class RealTape : public Tape
{
protected:
    void SetUp() override
    {
        Tape::SetUp();
        // Switched on before the first speech, as the tests compare from the first sample on.
        probe.keepSamples(true);
        mdlM_Tape::setSpeechEngineFactory({});
        tape.InitSpeech();
        // The tests need synthesize, waitPrepared and clearCache of the concrete class. The
        // pointer is borrowed from the tape and is valid until the tape releases or replaces its
        // engine.
        engine = dynamic_cast<JaSpeechEngine *>(tape.Engine());
        ASSERT_NE(engine, nullptr) << "install espeak-ng-data and open-jtalk-mecab-naist-jdic";
    }
    // Until the engine says the speech has ended; a guard against a hang, not a bound on the time.
    bool waitUntilSpoken()
    {
        QElapsedTimer guard;
        guard.start();
        // A state other than speaking ends the wait, a failure included. True therefore does not
        // mean the speech was complete, and callers compare the samples as well.
        while (engine->State() == SpeechEngine::SpeechSpeaking) {
            if (guard.elapsed() > 60000)
                return false;
            sleepMs(20);
        }
        return true;
    }

    // As a fixture member the probe outlives TearDown, which releases the engine.
    AudioProbe probe;
    JaSpeechEngine *engine = nullptr;
};

const char *const kEntries[] = {"次は、一丁目です。", "次は、二丁目です。お降りの方はお知らせください。",
                                "次は、三丁目です。", "次は、市役所前です。お降りの方はお知らせください。"};

TEST_F(RealTape, NextPressedSeveralTimesCutsEachSpeechAndSpeaksTheLastWhole)
{
    QByteArray file;
    // Both flags are 0, so no chime adds a sink and the sinks can be matched to the presses by
    // number.
    for (const char *text : kEntries)
        file += sjis(text) + ",0,0\n";
    load(file);
    const int before = probe.sinkCount();
    for (int i = 0; i < 4; ++i)
        tape.cmdTapeNext_Click();
    ASSERT_TRUE(waitUntilSpoken());
    ASSERT_EQ(probe.sinkCount() - before, 4) << "each press started its own entry, nothing else played";
    for (int i = 0; i < 4; ++i) {
        // The engine's own full result for the same text is the reference for what was heard.
        const QByteArray whole = engine->synthesize(QString::fromUtf8(kEntries[i]));
        const QByteArray heard = probe.sink(before + i).samples();
        ASSERT_FALSE(whole.isEmpty());
        if (i < 3) {
            EXPECT_LT(heard.size(), whole.size()) << "entry " << i + 1 << " was cut by the next press";
            // Comparing with a prefix of the same length also holds if the next press came before
            // a single sample was out.
            EXPECT_EQ(heard, whole.left(heard.size())) << "entry " << i + 1 << ": its own start, nothing else";
        } else {
            EXPECT_EQ(heard, whole) << "the last press is spoken whole";
        }
    }
}

TEST_F(RealTape, StopSilencesTheSpeechAtOnce)
{
    load(sjis(kEntries[3]) + ",0,0\n");
    tape.cmdTapeNext_Click();
    // Stopping before sound has come out would leave nothing to cut, and the comparisons below
    // would prove little.
    ASSERT_TRUE(probe.waitForPeak(4000)) << "the announcement is heard";
    tape.cmdTapeStop_Click();
    const QByteArray atStop = probe.last().samples();
    EXPECT_EQ(engine->State(), SpeechEngine::SpeechIdle) << "nothing is speaking once ■ returns";
    const QByteArray whole = engine->synthesize(QString::fromUtf8(kEntries[3]));
    sleepMs(300);
    EXPECT_EQ(probe.last().samples(), atStop) << "not one sample after ■";
    EXPECT_LT(atStop.size(), whole.size());
    EXPECT_EQ(atStop, whole.left(atStop.size()));
}

// With a synchronous chime the speech follows the chime's last sample, and is the entry's.
TEST_F(RealTape, SpeechFollowsTheWholeSynchronousChime)
{
    host.sync = true;
    // Sound flag 1 selects sound 4, so the real chime replaces the stub from SetUp there.
    host.sounds[4] = QStringLiteral(VED4_SOURCE_ROOT "/data/sounds/chime.wav");
    load(sjis(kEntries[0]) + ",0,1\n" + sjis(kEntries[2]) + ",0,1\n");
    // Waiting comes before clearing: work still running from the load could otherwise put its
    // result into the cache after it was emptied.
    engine->waitPrepared(60000);
    engine->clearCache(); // the second entry is not made ahead: it is made while the chime plays
    tape.cmdTapeNext_Click();
    tape.cmdTapeNext_Click();
    ASSERT_TRUE(waitUntilSpoken());
    // Sinks in the order made: the chime's (kept by its channel), then one per speech.
    ASSERT_GE(probe.sinkCount(), 3);
    // Both presses use the same channel, so its sink is made once and its end time is that of the
    // second chime. With three sinks, count - 3 is the chime and the last one is the second
    // speech.
    const AudioProbe::Sink &chime = probe.sink(probe.sinkCount() - 3);
    const AudioProbe::Sink &speech = probe.last();
    EXPECT_EQ(probe.sinkCount(), 3) << "one chime pipeline, two speeches";
    EXPECT_LE(chime.lastEndNs.load(), speech.firstBufferNs.load()) << "the chime ends before the speech starts";
    EXPECT_EQ(speech.samples(), engine->synthesize(QString::fromUtf8(kEntries[2])));
}

} // namespace
