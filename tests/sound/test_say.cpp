// SPDX-License-Identifier: MIT
// ved4-say, run as a user runs it: readings, phonemes, WAV files, and its refusals.
#include <gtest/gtest.h>

#include <cstdio>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "base/Sjis.h"
#include "common/TestSupport.h"
#include "route/FareFile.h"
#include "sound/SpeechSettings.h"

// Readable failures: the text itself, not its code units.
void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

TestSupport::ToolRun say(const QStringList &args)
{
    return TestSupport::runTool(QStringLiteral("ved4-say"), args);
}

// The samples of a 16-bit mono WAV file as ved4-say writes it; empty when it is not one.
struct Wav
{
    // Stays 0 when readWav() refuses the file; seconds() then gives 0 instead of dividing by it.
    int rate = 0;
    QList<qint16> samples;
    double seconds() const { return rate ? double(samples.size()) / rate : 0; }
    int peak() const
    {
        int p = 0;
        for (qint16 s : samples)
            p = std::max(p, std::abs(int(s)));
        return p;
    }
};

// Accepts just the plain layout with a 44-byte header and the samples right behind it. A refused
// file gives an empty Wav, so tests that ask for a rate, a peak or a minimum length fail on it.
Wav readWav(const QString &path)
{
    const QByteArray b = TestSupport::readAll(path);
    Wav w;
    if (b.size() < 44 || !b.startsWith("RIFF") || b.mid(8, 8) != "WAVEfmt " || b.mid(36, 4) != "data")
        return w;
    // Little-endian, whatever the host. The quint8 casts matter: a plain char of 0x80 or more may
    // be negative and would spill ones into the upper byte.
    const auto u16 = [&](int at) { return quint16(quint8(b.at(at)) | quint8(b.at(at + 1)) << 8); };
    const auto u32 = [&](int at) { return quint32(u16(at)) | quint32(u16(at + 2)) << 16; };
    // Uncompressed, one channel, 16 bits. Both size fields must agree with the real file length,
    // so a file cut short or with a header never completed is refused too.
    if (u16(20) != 1 || u16(22) != 1 || u16(34) != 16 || u32(4) != quint32(b.size() - 8) ||
        u32(40) != quint32(b.size() - 44))
        return w;
    w.rate = int(u32(24));
    for (int at = 44; at + 1 < b.size(); at += 2)
        w.samples << qint16(u16(at));
    return w;
}

TEST(Ved4Say, PrintsTheReadingAndThePhonemes)
{
    // Covers the particle は read as ワ, long vowels written with ー, and a number read as a whole:
    // 180 becomes ヒャクハチジュー.
    const TestSupport::ToolRun reading = say({"--reading", "次は、市役所前です。料金は180円です。"});
    EXPECT_EQ(reading.exitCode, 0) << reading.err.toStdString();
    EXPECT_EQ(reading.out, QStringLiteral("ツギワ、シヤクショマエデス。リョーキンワヒャクハチジューエンデス。\n"));
    const TestSupport::ToolRun phonemes = say({"--phonemes", "料金"});
    EXPECT_EQ(phonemes.exitCode, 0);
    // The apostrophes are accent marks: the tool puts them in without being asked.
    EXPECT_EQ(phonemes.out, QStringLiteral("[[r`_j'o:k'iN\\]]\n"));
}

TEST(Ved4Say, WritesAnAudibleWavWhoseLengthFitsTheText)
{
    // Each voice at its own sample rate: espeak-ng's, and the installed HTS voice where it is.
    struct Voice
    {
        QString voice;
        int rate;
    };
    QList<Voice> voices{{QStringLiteral("espeak"), 22050}};
    // The HTS voice is optional. Without it the test prints a note and still checks espeak-ng, so
    // a pass alone does not show that both voices were tried.
    if (QFile::exists(QString::fromLatin1(SpeechSettings::kInstalledHtsVoice)))
        voices << Voice{QString::fromLatin1(SpeechSettings::kInstalledHtsVoice), 48000};
    else
        std::fprintf(stderr, "note: no HTS voice installed (hts-voice-nitech-jp-atr503-m001): espeak-ng only\n");
    for (const Voice &v : voices) {
        SCOPED_TRACE(v.voice.toStdString());
        // A new folder for each voice, so a WAV left by the previous one cannot be measured by
        // mistake.
        QTemporaryDir dir;
        const QString shortPath = dir.filePath("short.wav"), longPath = dir.filePath("long.wav");
        ASSERT_EQ(say({"--voice", v.voice, "次は、市役所前です。", "-o", shortPath}).exitCode, 0);
        ASSERT_EQ(say({"--voice", v.voice, "次は、市役所前です。お降りの方は、お近くのボタンでお知らせください。", "-o",
                       longPath})
                      .exitCode,
                  0);
        const Wav a = readWav(shortPath), b = readWav(longPath);
        // Must hold before the lengths mean anything: it fails for a wrong voice as well as for a
        // file readWav() refused, whose rate is 0.
        ASSERT_EQ(a.rate, v.rate);
        // About an eighth of full scale, far above noise but well within reach of normal speech.
        EXPECT_GT(a.peak(), 4000) << "not silent";
        // ツギワ、シヤクショマエデス。 is 13 morae: at the default speed a mora takes about 0.1 s.
        EXPECT_GT(a.seconds(), 13 * 0.06);
        // Together with the line above, this allows 0.78 to 3.25 seconds, wide enough for voices
        // that differ in pace.
        EXPECT_LT(a.seconds(), 13 * 0.25);
        EXPECT_GT(b.seconds(), a.seconds() * 2.2) << "a text three times as long takes about three times as long";

        QTemporaryDir settings;
        // The file sets the speed and nothing else; the voice still comes from the command line,
        // so both sources have to be combined.
        ASSERT_TRUE(TestSupport::writeAll(settings.filePath("fast.json"), R"({"rate": 400})"));
        const QString fastPath = dir.filePath("fast.wav");
        ASSERT_EQ(say({"--settings", settings.filePath("fast.json"), "--voice", v.voice, "次は、市役所前です。", "-o",
                       fastPath})
                      .exitCode,
                  0);
        // Compared with the same sentence in the same voice, so the speed is the one thing that
        // differs.
        EXPECT_LT(readWav(fastPath).seconds(), a.seconds() * 0.7) << "the settings file's speed is used";
    }
}

TEST(Ved4Say, ABadVoiceFileIsRefusedWithItsReason)
{
    QTemporaryDir dir;
    const QString bad = dir.filePath("bad.htsvoice");
    // Starts as a voice file does but ends before any [DATA] section, so the refusal has to come
    // from looking at the header's structure, not just its first bytes.
    ASSERT_TRUE(TestSupport::writeAll(bad, "[GLOBAL]\nHTS_VOICE_VERSION:1.0\n"));
    const TestSupport::ToolRun run = say({"--voice", bad, "次は、市役所前です。", "-o", dir.filePath("out.wav")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("not an HTS voice: its header has no [DATA] section")))
        << run.err.toStdString();
    // The voice must be refused before the output is created, or an empty WAV would be left
    // behind.
    EXPECT_FALSE(QFile::exists(dir.filePath("out.wav")));
}

// Readings within their limits can multiply a text by 200: its speech still stops after 60 seconds,
// and the tool says so.
TEST(Ved4Say, AnOverrideCannotMakeAnAnnouncementLongerThanAMinute)
{
    QTemporaryDir dir;
    const QString readings = dir.filePath("readings.json");
    // One 駅 becomes 200 ア, so 400 of them make 400 × 200 = 80,000 morae.
    ASSERT_TRUE(TestSupport::writeAll(
        readings, QStringLiteral(R"({"overrides": [["駅", "%1"]]})").arg(QString(200, u'ア')).toUtf8()));
    const struct
    {
        QString text;
        bool cut;
    } cases[] = {
        {QString(400, u'駅'), true}, // 80,000 morae, hours of speech
        {QStringLiteral("次は、駅前です。"), false},
    };
    for (const auto &c : cases) {
        const QString wav = dir.filePath("out.wav");
        const TestSupport::ToolRun run = say({"--readings", readings, c.text, "-o", wav});
        // Cutting is no failure: the exit code stays 0 and the WAV is still written, with the
        // notice on stderr.
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const Wav w = readWav(wav);
        EXPECT_LE(w.seconds(), 60.0);
        // Checked both ways: a cut text must fill nearly the whole minute, between 59 and 60
        // seconds, and the uncut one must stay below that. The notice on the next line must appear
        // in the first case and be absent in the second.
        EXPECT_EQ(w.seconds() > 59, c.cut) << w.seconds();
        EXPECT_EQ(run.err.contains(QStringLiteral("its speech is cut at 60 seconds")), c.cut) << run.err.toStdString();
    }
}

TEST(Ved4Say, RouteGivesOneNumberedWavPerAnnouncementWithTheRoutesReadings)
{
    QTemporaryDir route, out;
    // The announcement file is in Shift-JIS, hence the encoding step. One row has its text in
    // quotes, which must not show up in the reading.
    ASSERT_TRUE(
        TestSupport::writeAll(route.filePath("12tp.csv"), Sjis::encode(u"毎度ご乗車ありがとうございます。,0,1\n"
                                                                       u"\"次は、母恋駅前です。\",1,0\n"
                                                                       u"本日もご乗車ありがとうございました。,0,2\n")
                                                              .bytes));
    // Found by the route number beside the announcements; no --readings is given below.
    ASSERT_TRUE(
        TestSupport::writeAll(route.filePath("12readings.json"), R"({"overrides": [["母恋駅前", "ボコイエキマエ"]]})"));
    // Leading zeros are dropped: 00012 finds the files that begin with 12.
    const TestSupport::ToolRun readings = say({"--route", route.path(), "00012", "--reading"});
    ASSERT_EQ(readings.exitCode, 0) << readings.err.toStdString();
    // Each line is the announcement's number, a tab and its reading, so index 1 is the second
    // announcement.
    EXPECT_EQ(readings.out.split(u'\n').value(1), QStringLiteral("2\tツギワ、ボコイエキマエデス。"));

    // With --route, -o names a folder, not a file. It does not exist yet, so the tool has to make
    // it.
    const TestSupport::ToolRun wavs = say({"--route", route.path(), "12", "-o", out.filePath("wav")});
    ASSERT_EQ(wavs.exitCode, 0) << wavs.err.toStdString();
    // An exact list, so an extra file fails the test as much as a missing one.
    EXPECT_EQ(QDir(out.filePath("wav")).entryList(QDir::Files), (QStringList{"12-01.wav", "12-02.wav", "12-03.wav"}));
    for (const QString &name : QDir(out.filePath("wav")).entryList(QDir::Files))
        EXPECT_GT(readWav(out.filePath("wav/" + name)).seconds(), 0.5) << name.toStdString();
}

TEST(Ved4Say, EnglishSentenceFollowsAnAnnouncementNamingAStopWithAnEnglishName)
{
    QTemporaryDir route, out;
    ASSERT_TRUE(TestSupport::writeAll(route.filePath("12tp.csv"), Sjis::encode(u"ご乗車ありがとうございます。,0,1\n"
                                                                               u"次は、工大です。,1,0\n"
                                                                               u"次は、栄町です。,1,0\n")
                                                                      .bytes));
    // An empty "en" must count as no English name: 栄町 is listed but gets no English sentence.
    const QByteArray names = R"({"stops": [{"name": "工大", "en": "Institute of Technology"},
                                           {"name": "栄町", "en": ""}]})";
    ASSERT_TRUE(TestSupport::writeAll(route.filePath("12names.json"), names));

    const TestSupport::ToolRun english = say({"--route", route.path(), "12", "--reading", "--english"});
    ASSERT_EQ(english.exitCode, 0) << english.err.toStdString();
    // The English sentence is a third column, present just where there is one. The empty last
    // entry comes from the newline that ends the output.
    EXPECT_EQ(english.out.split(u'\n'),
              (QStringList{"1\tゴジョーシャアリガトーゴザイマス。",
                           "2\tツギワ、コーダイデス。\tThe next stop is Institute of Technology.",
                           "3\tツギワ、サカエチョーデス。", ""}))
        << "only the stop with an English name, only after its own announcement";
    const TestSupport::ToolRun plain = say({"--route", route.path(), "12", "--reading"});
    EXPECT_FALSE(plain.out.contains("The next stop")) << "off unless asked for";
    // Columns are number, Japanese and English, so section 2 of the second line is where the
    // English phonemes start.
    const TestSupport::ToolRun phonemes = say({"--route", route.path(), "12", "--phonemes", "--english"});
    EXPECT_TRUE(phonemes.out.split(u'\n').value(1).section(u'\t', 2).startsWith("D@ n'Ekst st'0p Iz"))
        << "through espeak-ng's English voice: " << phonemes.out.toStdString();

    // A text, with the names of a file given; the settings file may ask for English as well.
    ASSERT_TRUE(TestSupport::writeAll(out.filePath("on.json"), R"({"english": true})"));
    // No --english here: the settings file alone turns it on. A text given directly has no number
    // column in the output.
    const TestSupport::ToolRun text =
        say({"--settings", out.filePath("on.json"), "--names", route.filePath("12names.json"), "--reading", "工大"});
    EXPECT_EQ(text.out, QStringLiteral("コーダイ\tThe next stop is Institute of Technology.\n"))
        << text.err.toStdString();
    ASSERT_EQ(say({"次は、工大です。", "-o", out.filePath("ja.wav")}).exitCode, 0);
    ASSERT_EQ(
        say({"--english", "--names", route.filePath("12names.json"), "次は、工大です。", "-o", out.filePath("en.wav")})
            .exitCode,
        0);
    // Same sentence and voice in both files, so the extra second or more can only be the English
    // part.
    EXPECT_GT(readWav(out.filePath("en.wav")).seconds(), readWav(out.filePath("ja.wav")).seconds() + 1.0);

    // The names of another route's fare data are not used by the program: the tool says so.
    QList<StopRecord> rows(2);
    // Until now the route had no fare file, and its names were accepted as they were. This one
    // lists 工大 and 港町, while the names file has 栄町, so the names no longer match the stops. Write
    // it only after the runs above, which rely on its absence.
    rows[0].Chimei = QStringLiteral("工大");
    rows[1].Chimei = QStringLiteral("港町");
    ASSERT_TRUE(FareFile::write(route.filePath("12.hy3"), rows));
    const TestSupport::ToolRun foreign = say({"--route", route.path(), "12", "--reading", "--english"});
    EXPECT_EQ(foreign.exitCode, 1);
    EXPECT_TRUE(foreign.err.contains("is not of the stops of")) << foreign.err.toStdString();
    rows[1].Chimei = QStringLiteral("栄町");
    ASSERT_TRUE(FareFile::write(route.filePath("12.hy3"), rows));
    // With 栄町 back among the stops, the same command must give the same output as before the fare
    // file existed.
    EXPECT_EQ(say({"--route", route.path(), "12", "--reading", "--english"}).out, english.out);

    const TestSupport::ToolRun noNames = say({"--english", "--reading", "工大"});
    EXPECT_EQ(noNames.exitCode, 1);
    EXPECT_TRUE(noNames.err.contains("give --names FILE")) << noNames.err.toStdString();
}

TEST(Ved4Say, BadInputGetsAClearMessageAndNothingHalfWritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(TestSupport::writeAll(dir.filePath("damaged.json"), "{ not json"));
    ASSERT_TRUE(TestSupport::writeAll(dir.filePath("7tp.csv"), "\x8e\x9f\x82\xcd,1,1\n\x82\xa0\xff\xfe,1,1\n"));
    ASSERT_TRUE(TestSupport::writeAll(dir.filePath("8tp.csv"), "no flags here\n"));
    ASSERT_TRUE(TestSupport::writeAll(dir.filePath("a-file"), "x"));
    // A valid file, so that the case using it can fail only at making its output folder.
    ASSERT_TRUE(TestSupport::writeAll(dir.filePath("5tp.csv"), "\x8e\x9f\x82\xcd,1,1\n"));
    struct Case
    {
        const char *name;
        QStringList args;
        const char *message;
    };
    // Each message is a fragment that must occur in stderr, chosen to tell one cause from another.
    // Route 9 is refused simply because no 9tp.csv was written above.
    const Case cases[] = {
        {"missing settings", {"--settings", dir.filePath("none.json"), "--reading", "駅"}, "no such file"},
        {"damaged settings", {"--settings", dir.filePath("damaged.json"), "--reading", "駅"}, "not JSON"},
        {"settings is a folder", {"--settings", dir.path(), "--reading", "駅"}, "not a regular file"},
        {"missing readings", {"--readings", dir.filePath("none.json"), "--reading", "駅"}, "cannot read the readings"},
        {"unwritable output", {"駅", "-o", dir.filePath("no/such/folder/out.wav")}, "cannot write"},
        {"route without its file", {"--route", dir.path(), "9", "--reading"}, "no announcement file 9tp.csv"},
        {"bytes that are not Shift-JIS", {"--route", dir.path(), "7", "-o", dir.filePath("out7")}, "line 2"},
        {"line that is no announcement", {"--route", dir.path(), "8", "--reading"}, "line 1"},
        {"output folder is a file",
         {"--route", dir.path(), "5", "-o", dir.filePath("a-file")},
         "cannot make the folder"},
    };
    for (const Case &c : cases) {
        const TestSupport::ToolRun r = say(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.name;
        EXPECT_TRUE(r.err.startsWith("ved4-say: ") && r.err.contains(QString::fromUtf8(c.message)))
            << c.name << ": " << r.err.toStdString();
        // Errors go to stderr alone, so a script reading stdout never takes a message for a
        // reading.
        EXPECT_TRUE(r.out.isEmpty()) << c.name;
    }
    // Just the files made above, in name order: no out7 for the route whose second line was bad,
    // and no folder "no" for the unwritable path.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
              (QStringList{"5tp.csv", "7tp.csv", "8tp.csv", "a-file", "damaged.json"}))
        << "nothing written";
    // Exit code 2 is for a command line that asks for nothing usable, 1 for input that could not
    // be handled.
    EXPECT_EQ(say({}).exitCode, 2) << "usage";
    EXPECT_EQ(say({"--reading"}).exitCode, 2) << "usage";
}

} // namespace
