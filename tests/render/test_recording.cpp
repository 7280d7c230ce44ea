// SPDX-License-Identifier: MIT
// ved4-render's recordings: frames and sound on the render's own clock, read back frame by frame
// and sample by sample.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QtEndian>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <cmath>
#include <optional>

#include "RenderTestSupport.h"

namespace {

using namespace RenderTest;

// Runs ved4-render as a separate program and checks the files it leaves against frame and sample
// numbers worked out from the virtual time. PNG frames are read through the fixture's frame(), the
// WAV track through wavSamples() and a WebM through decodeVideo(), which turns it back into frame
// hashes and samples. The tests share one temporary folder and one chime, both made before the
// first test. Each recording therefore needs an output name of its own: a render into a folder
// that already holds frames is refused, as the last test shows.
constexpr int kRate = 48000;

// The samples of a WAV file ved4-render writes (16-bit stereo at 48 kHz), left and right
// interleaved; empty when it is not one.
QList<qint16> wavSamples(const QString &path)
{
    const QByteArray b = TestSupport::readAll(path);
    QList<qint16> out;
    const auto *p = reinterpret_cast<const uchar *>(b.constData());
    // The size test comes first, since the header reads after it reach up to byte 43. The data
    // length at byte 40 must equal what follows the 44-byte header, so a track cut short or
    // carrying further chunks gives an empty list.
    if (b.size() < 44 || !b.startsWith("RIFF") || qFromLittleEndian<quint16>(p + 22) != 2 ||
        qFromLittleEndian<quint32>(p + 24) != kRate || qFromLittleEndian<quint32>(p + 40) != quint32(b.size() - 44))
        return out;
    // Steps over whole 16-bit samples; an odd last byte would be left out.
    for (qsizetype at = 44; at + 1 < b.size(); at += 2)
        out << qFromLittleEndian<qint16>(p + at);
    return out;
}

// A chime of our own in the track's own format, so that its samples come through unchanged.
QByteArray chimeWav(QList<qint16> &samples)
{
    // 48000 / 5 = 9600 frames, so 19200 interleaved samples and 38400 bytes of data.
    constexpr int kFrames = kRate / 5; // 0.2 s
    QByteArray data;
    for (int i = 0; i < kFrames; ++i) {
        const qint16 left = qint16(std::lround(9000 * std::sin(2 * M_PI * 880 * i / kRate)));
        // Half as loud as the left, so that a track with its channels swapped or mixed does not
        // compare equal.
        const qint16 right = qint16(left / 2);
        samples << left << right;
        for (qint16 v : {left, right}) {
            // Low byte first, as WAV stores its samples, whatever the byte order of the machine.
            data += char(v & 0xFF);
            data += char((v >> 8) & 0xFF);
        }
    }
    QByteArray h(44, '\0');
    auto *p = reinterpret_cast<uchar *>(h.data());
    memcpy(p, "RIFF", 4);
    // The RIFF length leaves out its own first 8 bytes: 36 + 38400 = 38436 for a file of 38444
    // bytes.
    qToLittleEndian<quint32>(36 + data.size(), p + 4);
    memcpy(p + 8, "WAVEfmt ", 8);
    qToLittleEndian<quint32>(16, p + 16);
    qToLittleEndian<quint16>(1, p + 20);
    qToLittleEndian<quint16>(2, p + 22);
    qToLittleEndian<quint32>(kRate, p + 24);
    // Bytes per second: 4 bytes for each stereo frame, 48000 × 4 = 192000.
    qToLittleEndian<quint32>(kRate * 4, p + 28);
    qToLittleEndian<quint16>(4, p + 32);
    qToLittleEndian<quint16>(16, p + 34);
    memcpy(p + 36, "data", 4);
    qToLittleEndian<quint32>(data.size(), p + 40);
    return h + data;
}

// What a video file holds, decoded: its frames' count and its sound, left channel only.
struct Decoded
{
    // Set to -1 when the pipeline reported an error; pictures and left may then hold what was
    // decoded before it.
    int frames = 0;
    QList<QByteArray> pictures; // a hash of each frame's pixels
    QList<qint16> left;
};

// Plays the file through a GStreamer pipeline with one appsink for the pictures and one for the
// sound, and pulls from both in turn until each has reached its end. A pipeline that cannot be
// built gives 0 frames, an error while it runs gives -1.
Decoded decodeVideo(const QString &path)
{
    Decoded d;
    gst_init(nullptr, nullptr);
    // The queue after each demuxer pad gives that branch its own thread, so that one sink waiting
    // for data does not hold up the other. With sync=false the sinks hand samples over as soon as
    // they are decoded instead of at playback speed. The caps at the end of the sound branch fix
    // the layout that the loop below takes apart.
    const QByteArray description =
        "filesrc location=\"" + QFile::encodeName(path) +
        "\" ! matroskademux name=d d.video_0 ! queue ! vp8dec threads=1 ! appsink name=v sync=false d.audio_0 ! queue "
        "! "
        "vorbisdec ! audioconvert ! audioresample ! audio/x-raw,format=S16LE,channels=2,rate=48000 ! "
        "appsink name=a sync=false";
    GstElement *pipeline = gst_parse_launch(description.constData(), nullptr);
    if (!pipeline)
        return d;
    GstElement *v = gst_bin_get_by_name(GST_BIN(pipeline), "v");
    GstElement *a = gst_bin_get_by_name(GST_BIN(pipeline), "a");
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    bool videoDone = false, audioDone = false;
    // The flags are separate because the two streams need not end together; a finished one is no
    // longer pulled from.
    while (!videoDone || !audioDone) {
        if (!videoDone) {
            // Null means either that 10 ms passed without a sample or that the stream is over, so
            // only the end-of-stream query in the else branch may finish the video.
            if (GstSample *s = gst_app_sink_try_pull_sample(GST_APP_SINK(v), 10 * GST_MSECOND)) {
                ++d.frames;
                GstMapInfo map;
                GstBuffer *buffer = gst_sample_get_buffer(s);
                if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                    // A hash is enough to compare frames for equality and spares keeping the
                    // pixels of whole videos in memory.
                    d.pictures << QCryptographicHash::hash(
                        QByteArrayView(reinterpret_cast<const char *>(map.data), qsizetype(map.size)),
                        QCryptographicHash::Sha1);
                    gst_buffer_unmap(buffer, &map);
                }
                gst_sample_unref(s);
            } else {
                videoDone = gst_app_sink_is_eos(GST_APP_SINK(v));
            }
        }
        if (!audioDone) {
            if (GstSample *s = gst_app_sink_try_pull_sample(GST_APP_SINK(a), 10 * GST_MSECOND)) {
                GstMapInfo map;
                GstBuffer *buffer = gst_sample_get_buffer(s);
                if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                    // One stereo frame is 4 bytes, left in the first two and right in the last
                    // two, so stepping by 4 picks out the left channel.
                    for (gsize at = 0; at + 3 < map.size; at += 4)
                        d.left << qFromLittleEndian<qint16>(map.data + at);
                    gst_buffer_unmap(buffer, &map);
                }
                gst_sample_unref(s);
            } else {
                audioDone = gst_app_sink_is_eos(GST_APP_SINK(a));
            }
        }
        // Looked at on every round, because after an error the sinks may never report their end
        // and the loop would not finish.
        GstBus *bus = gst_element_get_bus(pipeline);
        GstMessage *error = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR);
        gst_object_unref(bus);
        if (error) {
            gst_message_unref(error);
            d.frames = -1;
            break;
        }
    }
    // The pipeline has to be back in the NULL state before its last reference goes. The two sinks
    // are released as well, since gst_bin_get_by_name hands out a reference of its own.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(v);
    gst_object_unref(a);
    gst_object_unref(pipeline);
    return d;
}

// The folder and the chime are static, so they last for the whole suite: chimeWav() fills s_chime
// while its bytes are written to chime.wav, and the sound test compares the track with that list.
class Recording : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        ASSERT_TRUE(TestSupport::writeAll(s_dir->filePath("chime.wav"), chimeWav(s_chime)));
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }

    // A settings file of the given scroll speed and start wait, the chime as the only step sound.
    static QString settings(int speed, int startWait, bool synchronousStep = false)
    {
        // The name is built from the three arguments, for example "s5-1000-0", so different
        // settings in the shared folder do not overwrite each other.
        const QString name = QStringLiteral("s%1-%2-%3").arg(speed).arg(startWait).arg(synchronousStep);
        // In these settings -1 switches an option on and 0 switches it off; exactly one of the
        // synchronous and asynchronous step sounds is on.
        return makeSettings(*s_dir, name,
                            {{"ScrollSpeed", speed},
                             {"ScrollInterval", startWait},
                             {"StepSound", s_dir->filePath("chime.wav")},
                             {"StepSoundSync", synchronousStep ? -1 : 0},
                             {"StepSoundAsync", synchronousStep ? 0 : -1}});
    }

    static QString out(const QString &name) { return s_dir->filePath(name); }

    // Runs a recording; its frames go to the folder `name`.
    static void record(const QString &settingsFile, const QStringList &args, const QString &name)
    {
        const TestSupport::ToolRun run =
            TestSupport::runTool(QStringLiteral("ved4-render"),
                                 QStringList{"--settings", settingsFile, "--frames", out(name)} + args, 120000);
        // A fatal failure leaves only this function; the calling test goes on and then meets
        // missing frames.
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    }

    // The index counts from 0 and the file names from 1, padded to three digits: index 90 is
    // frame-091.png. At 30 fps index k shows virtual time k / 30 s.
    static QImage frame(const QString &name, int index)
    {
        return picture(
            QDir(out(name)).filePath(QStringLiteral("frame-%1.png").arg(index + 1, 3, 10, QLatin1Char('0'))));
    }

    static QTemporaryDir *s_dir;
    static QList<qint16> s_chime;
};

QTemporaryDir *Recording::s_dir = nullptr;
QList<qint16> Recording::s_chime;

TEST_F(Recording, ThreeSecondsAreFpsTimesThreeFramesAndThreeSecondsOfSound)
{
    for (int fps : {30, 60}) {
        const QString name = QStringLiteral("three-%1").arg(fps);
        record(settings(5, 1000), {"--route", "21", "--fps", QString::number(fps), "--duration", "3"}, name);
        const QStringList frames = QDir(out(name)).entryList({"frame-*.png"}, QDir::Files, QDir::Name);
        EXPECT_EQ(frames.size(), 3 * fps) << fps;
        EXPECT_EQ(frames.value(0), QStringLiteral("frame-001.png"));
        // Two channels: 3 × 48000 × 2 = 288000 samples, the same at either frame rate.
        EXPECT_EQ(wavSamples(QDir(out(name)).filePath("audio.wav")).size(), 3 * kRate * 2) << fps;
    }
    const QString webm = out("three.webm");
    const TestSupport::ToolRun run =
        TestSupport::runTool(QStringLiteral("ved4-render"),
                             {"--settings", settings(5, 1000), "--route", "21", "--duration", "3", "--video", webm});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // No --fps is given here, so 90 frames in 3 s also pins the default of 30.
    EXPECT_EQ(decodeVideo(webm).frames, 90);
    // Hidden files are listed too, so that a partial file with a leading dot would be found.
    EXPECT_EQ(QDir(s_dir->path()).entryList({"*.part"}, QDir::Files | QDir::Hidden), QStringList())
        << "no partial file left";
}

TEST_F(Recording, RouteSettingHoldsForThreeSecondsOfVirtualTime)
{
    // 3.5 s at 30 fps are 105 frames, indexes 0 to 104; the hold covers 0 to 89.
    record(settings(5, 1000), {"--route", "21", "--fps", "30", "--duration", "3.5"}, "hold");
    const int allLit = count(litMask(frame("hold", 0), cellRect(40), isLit));
    // Keeps the comparisons below from passing on blank pictures, where each count would be 0.
    EXPECT_GT(allLit, 100);
    for (int k = 0; k < 90; ++k) {
        EXPECT_EQ(count(litMask(frame("hold", k), cellRect(40), isLit)), allLit) << "frame " << k;
        EXPECT_EQ(count(litMask(frame("hold", k), cellRect(1), isLit)), allLit) << "frame " << k;
    }
    // At 3.0 s the first stop: its fare in cell 1, nothing lit in the last cell.
    EXPECT_LT(count(litMask(frame("hold", 90), cellRect(1), isLit)), allLit / 2);
    // The last cell looks the same at the first and the last frame after the hold.
    EXPECT_EQ(count(litMask(frame("hold", 90), cellRect(40), isLit)),
              count(litMask(frame("hold", 104), cellRect(40), isLit)));
    EXPECT_LT(count(litMask(frame("hold", 90), cellRect(40), isLit)), allLit);
}

// The right end of the name's dots in a frame, -1 when none shows.
int nameRightEdge(const QImage &image)
{
    // Goes through the columns from the right and stops at the first one with a dot, so the result
    // is an x of the whole image, not one relative to the name's rectangle.
    const QRect r = nameRect();
    for (int x = r.right(); x >= r.left(); --x)
        for (int y = r.top(); y <= r.bottom(); ++y)
            if (isNameDot(image.pixel(x, y)))
                return x;
    return -1;
}

// Tracks the name's right end from frame to frame and compares its way with passes × speed / 200.
// Speed 6 at 30 fps makes 600 pixels a second, Speed 5 at 60 fps makes 500.
TEST_F(Recording, ScrollMovesSpeedOver200PixelsAPassAtTwentyThousandPassesAVirtualSecond)
{
    struct Case
    {
        int fps, speed;
    };
    for (const Case c : {Case{30, 6}, Case{60, 5}}) {
        SCOPED_TRACE(QStringLiteral("%1 fps, Speed %2").arg(c.fps).arg(c.speed).toStdString());
        const QString name = QStringLiteral("scroll-%1").arg(c.fps);
        // Route 7 stop 12 (11 characters) is shown at 3 s, rests 1000 ms, then scrolls.
        record(settings(c.speed, 1000),
               {"--route", "7", "--stop", "12", "--fps", QString::number(c.fps), "--duration", "5.2"}, name);
        // 3 s of route setting and 1 s of start wait: frame 120 at 30 fps, 240 at 60. This frame
        // still shows the name at rest, with a distance of 0.
        const int start = 4 * c.fps;
        const QImage atRest = litMask(frame(name, start), nameRect(), isNameDot);
        for (int k = 3 * c.fps; k < start; ++k)
            EXPECT_EQ(litMask(frame(name, k), nameRect(), isNameDot), atRest) << "frame " << k << " in the start wait";
        // The name is wider than the frame: its right end shows once it has come in from the
        // right, and from then on end + distance travelled stays where the end started.
        std::optional<int> origin;
        int compared = 0;
        for (int j = 1; start + j < int(5.2 * c.fps); ++j) {
            // Whole passes only, counted from the start of the scroll so that rounding does not
            // add up. At 30 fps j = 1 gives 666 passes, and 666 × 6 / 200 = 19.98 rounds to 20
            // pixels.
            const qint64 passes = qint64(j) * 20000 / c.fps;
            const int travelled = int(std::lround(double(passes) * c.speed / 200.0));
            const int end = nameRightEdge(frame(name, start + j));
            // The name has all but left on the left side; the -1 for no dots ends the loop here as
            // well.
            if (end < nameRect().left() + 3)
                break;
            // The end may still lie beyond the right border, where the last visible dot says
            // nothing about it.
            if (end > nameRect().right() - 3)
                continue;
            if (!origin)
                origin = end + travelled;
            EXPECT_EQ(end + travelled, *origin) << "frame " << start + j;
            ++compared;
        }
        // Without this the test would pass if the loop skipped or left before comparing anything.
        EXPECT_GT(compared, 10);
        EXPECT_NE(litMask(frame(name, start + 1), nameRect(), isNameDot), atRest) << "moving from the first frame on";
    }
}

TEST_F(Recording, TwoRendersOfTheSameInputAreIdenticalFrameForFrame)
{
    // Steps, a scroll, an announcement spoken and the chime on the track.
    const QStringList args{"--route",    "7", "--stop", "11", "--steps", "4:next,5.5:back,6:tape,6.5:next",
                           "--duration", "8"};
    record(settings(8, 500), args, "again-1");
    record(settings(8, 500), args, "again-2");
    const QStringList files = QDir(out("again-1")).entryList(QDir::Files, QDir::Name);
    // 240 frames at the default 30 fps and audio.wav; the sound is thus compared byte for byte
    // too.
    ASSERT_EQ(files.size(), 8 * 30 + 1);
    EXPECT_EQ(files, QDir(out("again-2")).entryList(QDir::Files, QDir::Name));
    QSet<QByteArray> distinct;
    for (const QString &f : files) {
        const QByteArray a = TestSupport::readAll(out("again-1/" + f));
        EXPECT_EQ(a, TestSupport::readAll(out("again-2/" + f))) << f.toStdString();
        distinct.insert(QCryptographicHash::hash(a, QCryptographicHash::Md5));
    }
    // Two recordings of a still picture would also be identical, so enough of the files have to
    // differ among themselves.
    EXPECT_GT(distinct.size(), 30) << "the recording moves";
}

TEST_F(Recording, TwoVideosOfTheSameInputDecodeAlike)
{
    // A scrolling name at 2x: the frames change all the time, and the encoder is given work.
    QList<Decoded> runs;
    for (const char *name : {"alike-1.webm", "alike-2.webm"}) {
        const TestSupport::ToolRun run = TestSupport::runTool(
            QStringLiteral("ved4-render"), {"--settings", settings(8, 500), "--route", "7", "--stop", "12", "--steps",
                                            "4:tape", "--scale", "2", "--duration", "6", "--video", out(name)});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        runs << decodeVideo(out(name));
    }
    // Checked against a fixed number, since two failed decodes, both -1, would agree with each
    // other.
    EXPECT_EQ(runs[0].frames, 180);
    EXPECT_EQ(runs[0].frames, runs[1].frames);
    // Fatal, because the loop below indexes both lists by the first one's size.
    ASSERT_EQ(runs[0].pictures.size(), runs[1].pictures.size());
    for (qsizetype k = 0; k < runs[0].pictures.size(); ++k) {
        if (runs[0].pictures[k] != runs[1].pictures[k]) {
            ADD_FAILURE() << "frame " << k << " and on decode otherwise";
            // Only the first difference is reported: VP8 predicts frames from earlier ones, so one
            // that differs tends to carry into those after it.
            break;
        }
    }
    EXPECT_EQ(runs[0].left, runs[1].left);
}

TEST_F(Recording, SoundTrackHoldsTheChimeAtItsStepsTime)
{
    // A step at 4.5 s plays the chime (0.2 s) from sample 4.5 × 48000; route setting has no sound.
    record(settings(5, 1000), {"--route", "21", "--steps", "4.5:next", "--duration", "6"}, "chime");
    const QList<qint16> track = wavSamples(QDir(out("chime")).filePath("audio.wav"));
    ASSERT_EQ(track.size(), 6 * kRate * 2);
    // An index into the interleaved list: 4.5 × 48000 × 2 = 432000. The chime's 19200 samples end
    // at 451200 of 576000.
    const qsizetype at = qsizetype(4.5 * kRate) * 2;
    EXPECT_EQ(track.mid(0, at), QList<qint16>(at, 0)) << "silence before the step";
    EXPECT_EQ(track.mid(at, s_chime.size()), s_chime) << "the chime's samples at the step's time";
    EXPECT_EQ(track.mid(at + s_chime.size()), QList<qint16>(track.size() - at - s_chime.size(), 0));

    // The same in the video's sound track, through Vorbis.
    const QString webm = out("chime.webm");
    const TestSupport::ToolRun run = TestSupport::runTool(
        QStringLiteral("ved4-render"),
        {"--settings", settings(5, 1000), "--route", "21", "--steps", "4.5:next", "--duration", "6", "--video", webm});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const Decoded d = decodeVideo(webm);
    ASSERT_GE(d.left.size(), 6 * kRate);
    // Vorbis is lossy, so the samples cannot be compared one by one. A threshold of 3000 against
    // the chime's peak of 9000 finds its start within a few samples.
    const auto firstLoud = std::find_if(d.left.cbegin(), d.left.cend(), [](qint16 s) { return std::abs(s) > 3000; });
    ASSERT_NE(firstLoud, d.left.cend());
    EXPECT_NEAR(double(firstLoud - d.left.cbegin()) / kRate, 4.5, 0.005);
    // Searched from the back: crend() - lastLoud counts the samples up to and including the last
    // loud one, which puts the chime's end at 4.5 + 0.2 = 4.7 s. The tolerance of 0.005 s is 240
    // samples.
    const auto lastLoud = std::find_if(d.left.crbegin(), d.left.crend(), [](qint16 s) { return std::abs(s) > 3000; });
    EXPECT_NEAR(double(d.left.crend() - lastLoud) / kRate, 4.7, 0.005);
}

TEST_F(Recording, SynchronousStepSoundHoldsTheStepForItsLength)
{
    // Played to its end first, the chime keeps the old stop on the unit for 0.2 s = 6 frames.
    for (bool synchronous : {false, true}) {
        SCOPED_TRACE(synchronous ? "synchronous" : "asynchronous");
        const QString name = synchronous ? QStringLiteral("sync") : QStringLiteral("async");
        record(settings(5, 1000, synchronous), {"--route", "21", "--steps", "4.5:next", "--duration", "5"}, name);
        // The step at 4.5 s falls on frame 135, so 134 is the last one before it.
        const QImage before = litMask(frame(name, 134), cellRect(1), isLit);
        // The new fare is due at frame 141 when the sound is synchronous and at 135 when it is
        // not; in that case the loop below has nothing to check.
        const int changes = synchronous ? 135 + 6 : 135;
        for (int k = 135; k < changes; ++k)
            EXPECT_EQ(litMask(frame(name, k), cellRect(1), isLit), before) << "frame " << k;
        EXPECT_NE(litMask(frame(name, changes), cellRect(1), isLit), before) << "frame " << changes;
    }
}

TEST_F(Recording, AFailedRenderLeavesNeitherFramesNorVideoAndEarlierFramesStay)
{
    // The stop is found past the route's end only once route setting has held for 3 s.
    const QString folder = out("failed"), webm = out("failed.webm");
    const TestSupport::ToolRun run =
        TestSupport::runTool(QStringLiteral("ved4-render"), {"--settings", settings(5, 1000), "--route", "7", "--stop",
                                                             "40", "--frames", folder, "--video", webm});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("past its last stop")) << run.err.toStdString();
    // A folder that does not exist lists as empty too, so this holds whether the tool removed the
    // folder or only its files.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList());
    EXPECT_FALSE(QFileInfo::exists(webm));
    EXPECT_EQ(QDir(s_dir->path()).entryList({"*.part"}, QDir::Files | QDir::Hidden), QStringList());

    // 0.1 s makes three frames, enough for the folder to count as taken.
    record(settings(5, 1000), {"--route", "21", "--duration", "0.1"}, "earlier");
    const QByteArray first = TestSupport::readAll(out("earlier/frame-001.png"));
    const TestSupport::ToolRun again = TestSupport::runTool(
        QStringLiteral("ved4-render"), {"--settings", settings(5, 1000), "--route", "7", "--frames", out("earlier")});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.err.contains("already holds the frames")) << again.err.toStdString();
    // The refused render must not have written over the frame that was there: its bytes are those
    // read before the second run.
    EXPECT_EQ(TestSupport::readAll(out("earlier/frame-001.png")), first);
}

} // namespace
