// SPDX-License-Identifier: MIT
// ved4-render's recordings as a video maker makes them: the wall time and the peak memory of a
// 20-second recording of route 7 (its longest name scrolling, two steps, an announcement spoken),
// as a WebM video and as PNG frames, at 30 and 60 frames per second. Every time is printed also
// as a ratio to the yardsticks measured in the same run (common/Yardstick.h).
//
// Beside it, the video against the encoder alone: an 8-second recording at scales 1 to 4 (and at
// 60 frames per second) timed five times, and the same frames and sound, rendered beforehand and
// held in memory, given to the same encoder (VideoFile) five times; the medians, their ratio and
// the spread of each.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>

#include "AudioTrack.h"
#include "Recording.h"
#include "VideoFile.h"
#include "Yardstick.h"

namespace {

const QString kBin = QStringLiteral(VED4_BIN_DIR);

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString settingsFile()
{
    static const QString path = [] {
        const QString routes = QDir(kBin + QStringLiteral("/../data/routes")).absolutePath();
        const QString json = folder().filePath("bench.json"), in4 = folder().filePath("bench.in4");
        QFile f(json);
        f.open(QIODevice::WriteOnly);
        f.write(QStringLiteral(R"({"FareDataDir": "%1", "AnnounceDataDir": "%1", "ScrollSpeed": 6,
                                   "ScrollInterval": 1000, "StepSound": "%2"})")
                    .arg(routes, QStringLiteral(VED4_SOURCE_ROOT "/data/sounds/step.wav"))
                    .toUtf8());
        f.close();
        QProcess::execute(kBin + QStringLiteral("/ved4-in4"), {"build", json, "-o", in4});
        return in4;
    }();
    return path;
}

// The largest resident set of the children that have ended, in MiB.
double childPeakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss / 1024.0;
}

void BM_Record(benchmark::State &state)
{
    const bool video = state.range(0) == 1;
    const int fps = int(state.range(1));
    constexpr int kSeconds = 20;
    const QString out = folder().filePath(video ? QStringLiteral("r.webm") : QStringLiteral("frames"));
    const QStringList args{"--settings",
                           settingsFile(),
                           "--route",
                           "7",
                           "--stop",
                           "11",
                           "--steps",
                           "8:next,12:back,14:tape",
                           "--duration",
                           QString::number(kSeconds),
                           "--fps",
                           QString::number(fps),
                           video ? "--video" : "--frames",
                           out};
    QElapsedTimer wall;
    wall.start();
    for (auto _ : state) {
        QProcess p;
        p.start(kBin + QStringLiteral("/ved4-render"), args);
        if (!p.waitForFinished(600000) || p.exitCode() != 0) {
            state.SkipWithError(p.readAllStandardError().constData());
            return;
        }
    }
    state.counters["frames"] = kSeconds * fps;
    state.counters["per_frame_ms"] = double(wall.nsecsElapsed()) / 1e6 / double(kSeconds * fps * state.iterations());
    state.counters["peak_MiB"] = childPeakMiB();
}

// range(0): 1 WebM video, 0 PNG frames with audio.wav; range(1): frames per second.
BENCHMARK(BM_Record)
    ->Args({1, 30})
    ->Args({1, 60})
    ->Args({0, 30})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

QStringList clipArgs(int scale, int fps)
{
    return {"--settings", settingsFile(),      "--route",    "7", "--stop",  "11",
            "--steps",    "4:next,6:tape",     "--duration", "8", "--scale", QString::number(scale),
            "--fps",      QString::number(fps)};
}

// A recording's frames as the video takes them (on black, padded to even sizes) and its sound.
struct Clip
{
    QList<QImage> frames;
    QByteArray sound;
};

std::optional<Clip> renderClip(int scale, int fps)
{
    const QString dir = folder().filePath(QStringLiteral("clip-%1-%2").arg(scale).arg(fps));
    if (QProcess::execute(kBin + QStringLiteral("/ved4-render"), clipArgs(scale, fps) + QStringList{"--frames", dir}) !=
        0)
        return std::nullopt;
    Clip clip;
    const QStringList names = QDir(dir).entryList({QStringLiteral("frame-*.png")}, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        const QImage window(QDir(dir).filePath(name));
        QImage frame(Render::VideoFile::frameSize(window.size()), QImage::Format_RGB32);
        frame.fill(Qt::black);
        QPainter painter(&frame);
        painter.drawImage(0, 0, window);
        painter.end();
        // Frames that repeat share their pixels, as they share nothing in the encoder.
        if (!clip.frames.isEmpty() && clip.frames.last() == frame)
            frame = clip.frames.last();
        clip.frames << frame;
    }
    QFile wav(QDir(dir).filePath(QStringLiteral("audio.wav")));
    if (clip.frames.isEmpty() || !wav.open(QIODevice::ReadOnly))
        return std::nullopt;
    clip.sound = wav.readAll().mid(44);
    QDir(dir).removeRecursively();
    return clip;
}

// The encoder alone on a clip: every frame with the sound up to its end, as a recording gives them.
double encodeMs(const Clip &clip, int fps)
{
    QElapsedTimer wall;
    wall.start();
    QString error;
    const QSize size = clip.frames.first().size();
    std::unique_ptr<Render::VideoFile> file =
        Render::VideoFile::create(folder().filePath(QStringLiteral("alone.webm")), size.width(), size.height(), fps,
                                  Render::AudioTrack::kRate, Render::AudioTrack::kChannels, &error);
    qint64 sent = 0;
    for (qsizetype k = 0; file && k < clip.frames.size(); ++k) {
        const qint64 until =
            std::min<qint64>(clip.sound.size(), Render::AudioTrack::sampleAt(qint64(k) * 1'000'000'000 / fps) *
                                                    Render::AudioTrack::kBytesPerFrame);
        if (!file->addSound(clip.sound.mid(sent, until - sent), &error) ||
            !file->addFrame(k, clip.frames.at(k), &error))
            file.reset();
        sent = std::max(sent, until);
    }
    if (!file || !file->addSound(clip.sound.mid(sent), &error) || !file->finish(&error)) {
        std::fprintf(stderr, "bench_render: the encoder failed: %s\n", qPrintable(error));
        return -1;
    }
    return double(wall.nsecsElapsed()) / 1e6;
}

double renderMs(const QStringList &args)
{
    QElapsedTimer wall;
    wall.start();
    const int code = QProcess::execute(kBin + QStringLiteral("/ved4-render"), args);
    return code == 0 ? double(wall.nsecsElapsed()) / 1e6 : -1;
}

struct Spread
{
    double median, low, high;
};

Spread spread(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.front(), v.back()};
}

// The recording against the encoder alone, in turn, five runs each.
bool againstTheEncoder(std::vector<Yardstick::Figure> &figures)
{
    constexpr int kRuns = 5;
    const QString pinned = Yardstick::pinToTwo();
    std::printf("\nved4-render --video against the encoder alone on the same frames (8 s, median of %d runs, "
                "lowest to highest; %s)\n",
                kRuns, qPrintable(pinned));
    // What a render costs before its first frame: one picture of the same stop.
    std::vector<double> starts;
    for (int i = 0; i < kRuns; ++i)
        starts.push_back(renderMs(QStringList(clipArgs(1, 30).mid(0, 6)) << "-o" << folder().filePath("start.png")));
    const Spread start = spread(starts);
    std::printf("start-up (one picture): %.0f ms (%.0f to %.0f)\n", start.median, start.low, start.high);
    figures.push_back({"start-up (one picture)", start.median});
    const struct
    {
        int scale, fps;
    } cases[] = {{1, 30}, {2, 30}, {3, 30}, {4, 30}, {1, 60}};
    for (const auto &c : cases) {
        const std::optional<Clip> clip = renderClip(c.scale, c.fps);
        if (!clip) {
            std::fprintf(stderr, "bench_render: the frames of scale %d at %d fps cannot be made\n", c.scale, c.fps);
            return false;
        }
        std::vector<double> record, alone;
        for (int i = 0; i < kRuns; ++i) {
            record.push_back(
                renderMs(clipArgs(c.scale, c.fps) + QStringList{"--video", folder().filePath("clip.webm")}));
            alone.push_back(encodeMs(*clip, c.fps));
            if (record.back() < 0 || alone.back() < 0)
                return false;
        }
        const Spread r = spread(record), a = spread(alone);
        std::printf("scale %d, %d fps: ved4-render %7.0f ms (%.0f to %.0f), encoder alone %7.0f ms (%.0f to %.0f): "
                    "%.2f x (target at most 1.2 at scales 1 and 2), %.2f x without the start-up\n",
                    c.scale, c.fps, r.median, r.low, r.high, a.median, a.low, a.high, r.median / a.median,
                    (r.median - start.median) / a.median);
        std::fflush(stdout);
        const std::string name = "scale " + std::to_string(c.scale) + ", " + std::to_string(c.fps) + " fps";
        figures.push_back({"video " + name, r.median});
        figures.push_back({"encoder alone " + name, a.median});
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const Yardstick::Sticks before = Yardstick::measure(true);
    Yardstick::runBenchmarks(before);
    benchmark::Shutdown();
    std::vector<Yardstick::Figure> figures;
    if (!againstTheEncoder(figures))
        return 1;
    Yardstick::printRatios(before, figures);
    return 0;
}
