// SPDX-License-Identifier: MIT
// The HTS voice: how long an announcement takes to be ready to play when its speech was made ahead
// (the cache) and when it was not, and, for the choice of driving the HTS engine in-process from our
// own labels, what the open_jtalk command takes for the same sentence (when it is installed). Every
// time is also printed as a ratio to the loop yardstick of the same run (common/Yardstick.h).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "Yardstick.h"
#include "sound/ApiLib.h"
#include "sound/JaSpeechEngine.h"

namespace {

const QString kAnnouncement = QStringLiteral("次は、3丁目です。運賃は200円です。");

std::unique_ptr<JaSpeechEngine> &engine()
{
    static std::unique_ptr<JaSpeechEngine> e = [] {
        JaSpeechEngine::Paths paths;
        paths.settingsFile.clear();
        return JaSpeechEngine::create(paths);
    }();
    return e;
}

// Ready to play, not made ahead: each run asks for a text of its own, so the cache never has it.
void BM_HtsNotMadeAhead(benchmark::State &state)
{
    if (!engine() || !engine()->htsVoice()) {
        state.SkipWithError("no HTS voice installed");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        const QByteArray pcm = engine()->synthesize(kAnnouncement + QString::number(++n) + QStringLiteral("番"));
        benchmark::DoNotOptimize(pcm.constData());
    }
}
BENCHMARK(BM_HtsNotMadeAhead)->Unit(benchmark::kMillisecond)->Iterations(20);

// Ready to play, made ahead: the background thread's speech taken from the cache.
void BM_HtsMadeAhead(benchmark::State &state)
{
    if (!engine() || !engine()->htsVoice()) {
        state.SkipWithError("no HTS voice installed");
        return;
    }
    engine()->prepareAhead({kAnnouncement});
    engine()->waitPrepared(60000);
    for (auto _ : state) {
        const QByteArray pcm = engine()->synthesize(kAnnouncement);
        benchmark::DoNotOptimize(pcm.constData());
    }
}
BENCHMARK(BM_HtsMadeAhead)->Unit(benchmark::kMillisecond)->Iterations(200);

// The same sentence through the open_jtalk command, started cold as a process would be for each
// announcement (dictionary and voice loaded each time).
void BM_OpenJTalkProcess(benchmark::State &state)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/open_jtalk")) ||
        !QFile::exists(QString::fromLatin1(SpeechSettings::kInstalledHtsVoice))) {
        state.SkipWithError("open_jtalk or the HTS voice not installed");
        return;
    }
    QTemporaryDir dir;
    QFile text(dir.filePath(QStringLiteral("in.txt")));
    if (!text.open(QIODevice::WriteOnly) || text.write(kAnnouncement.toUtf8()) < 0) {
        state.SkipWithError("cannot write the text");
        return;
    }
    text.close();
    for (auto _ : state) {
        QProcess p;
        p.start(QStringLiteral("/usr/bin/open_jtalk"),
                {QStringLiteral("-x"), QString::fromLatin1(JaReading::kDefaultDictionary), QStringLiteral("-m"),
                 QString::fromLatin1(SpeechSettings::kInstalledHtsVoice), QStringLiteral("-ow"),
                 dir.filePath(QStringLiteral("out.wav")), text.fileName()});
        p.waitForFinished(60000);
    }
}
BENCHMARK(BM_OpenJTalkProcess)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ApiLib::ensureGStreamer();
    const Yardstick::Sticks sticks = Yardstick::measure(false);
    benchmark::Initialize(&argc, argv);
    Yardstick::runBenchmarks(sticks);
    benchmark::Shutdown();
    engine().reset();
    return 0;
}
