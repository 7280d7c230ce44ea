// SPDX-License-Identifier: MIT
// The HTS voice: how long an announcement takes to be ready to play when its speech was made ahead
// (the cache) and when it was not; from the end of the step's synchronous chime (or from the click of
// 送り when the entry has none) to the first sample of its speech at the audio output, through the
// real tape, engine and sound channels; and, for the choice of driving the HTS engine in-process from
// our own labels, what the open_jtalk command takes for the same sentence (when it is installed).
// Every time is also printed as a ratio to the loop yardstick of the same run (common/Yardstick.h).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <thread>

#include "AudioProbe.h"
#include "Yardstick.h"
#include "base/Sjis.h"
#include "sound/ApiLib.h"
#include "sound/JaSpeechEngine.h"
#include "sound/mdlM_Tape.h"
#include "sound/mdlSndAPI.h"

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

// What the tape needs of the windows: the chime of sound flag 1, played synchronously.
class BenchHost : public mdlM_Tape::TapeHost
{
public:
    bool isVista() override { return false; }
    QString soundFile(int index) override
    {
        return index == 4 ? QStringLiteral(VED4_SOURCE_ROOT "/data/sounds/chime.wav") : QString();
    }
    bool alwaysSound() override { return false; }
    bool soundSynchronous() override { return true; }
    bool routeLoaded() override { return false; }
    void stepDisplay(int) override {}
    void setGroupEnabled(bool) override {}
    void setGroupCaption(const QString &) override {}
    void setButtonsEnabled(bool) override {}
    QWidget *owner() override { return nullptr; }
};

// 送り to the speech: state.range(0) 1 with the chime before it (the time runs from the chime's last
// sample at the output), 0 without (from the click); state.range(1) 1 when the entry was made ahead,
// 0 when the cache was emptied just before the click.
void BM_SpeechStartAfterStep(benchmark::State &state)
{
    const bool chime = state.range(0) != 0, madeAhead = state.range(1) != 0;
    AudioProbe probe;
    BenchHost host;
    mdlM_Tape::Tape tape(host);
    tape.InitSpeech();
    auto *speech = dynamic_cast<JaSpeechEngine *>(tape.Engine());
    if (!speech || !speech->htsVoice()) {
        state.SkipWithError("no HTS voice installed");
        return;
    }
    QTemporaryDir dir;
    QByteArray file;
    for (int i = 1; i <= 100; ++i)
        file += Sjis::encode(
                    QStringLiteral("次は、%1丁目です。運賃は%2円です。,0,%3\n").arg(i).arg(100 + i).arg(chime ? 1 : 0))
                    .bytes;
    QFile tp(dir.filePath(QStringLiteral("1tp.csv")));
    if (!tp.open(QIODevice::WriteOnly) || tp.write(file) != file.size()) {
        state.SkipWithError("cannot write the tape");
        return;
    }
    tp.close();
    tape.LoadAnnounce(dir.path() + u'/', QStringLiteral("1"));
    // The chime's pipeline is kept by its channel, so its sink is the same at every step.
    int chimeSink = -1;
    if (chime) {
        mdlSndAPI::PlaySnd(host.soundFile(4), QStringLiteral("S3"), -1, 0);
        chimeSink = probe.sinkCount() - 1;
    }
    double totalMs = 0, audibleMs = 0;
    for (auto _ : state) {
        speech->waitPrepared(60000);
        if (!madeAhead)
            speech->clearCache();
        const qint64 click = probe.elapsedNs();
        const int sinksBefore = probe.sinkCount();
        tape.cmdTapeNext_Click();
        const qint64 from = chime ? probe.sink(chimeSink).lastEndNs.load() : click;
        QElapsedTimer guard;
        guard.start();
        while ((probe.sinkCount() == sinksBefore || probe.last().firstAudioNs < 0) && guard.elapsed() < 5000)
            std::this_thread::yield();
        if (probe.sinkCount() == sinksBefore || probe.last().firstBufferNs < 0) {
            state.SkipWithError("the speech never reached the output");
            break;
        }
        const double ms = double(probe.last().firstBufferNs - from) / 1e6;
        totalMs += ms;
        audibleMs += double(probe.last().firstAudioNs - from) / 1e6;
        state.SetIterationTime(std::max(ms, 0.0) / 1e3);
        tape.cmdTapeStop_Click();
    }
    tape.ReleaseSpeech();
    mdlSndAPI::CloseAllSnd();
    state.counters["first_sample_ms"] = totalMs / double(std::max<qint64>(state.iterations(), 1));
    // The voice begins with a little silence of its own: the first sample louder than it.
    state.counters["first_audible_ms"] = audibleMs / double(std::max<qint64>(state.iterations(), 1));
}
BENCHMARK(BM_SpeechStartAfterStep)
    ->ArgsProduct({{1, 0}, {1, 0}})
    ->ArgNames({"chime", "made_ahead"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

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
