// SPDX-License-Identifier: MIT
// ved4-render's recordings as a video maker makes them: the wall time and the peak memory of a
// 20-second recording of route 7 (its longest name scrolling, two steps, an announcement spoken),
// as a WebM video and as PNG frames, at 30 and 60 frames per second.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>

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
    for (auto _ : state) {
        QProcess p;
        p.start(kBin + QStringLiteral("/ved4-render"), args);
        if (!p.waitForFinished(600000) || p.exitCode() != 0) {
            state.SkipWithError(p.readAllStandardError().constData());
            return;
        }
    }
    state.counters["frames"] = kSeconds * fps;
    state.counters["ms_per_frame"] = benchmark::Counter(double(kSeconds * fps) * state.iterations(),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
