// SPDX-License-Identifier: MIT
// Speech engine start-up, reading plus synthesis of an announcement, speak-to-first-audio (each
// with no overrides and with a 300-entry list) and the return time of an asynchronous PlaySnd.
// Audio goes to a real-time fake sink, so the figures hold without a sound card.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include "AudioProbe.h"
#include "sound/JaSpeechEngine.h"
#include "sound/mdlSndAPI.h"

namespace {

// 40 characters, as a typical stop announcement.
const QString kAnnouncement =
    QStringLiteral("次は、市役所前です。お降りの方は、お近くの降車ボタンを押して、運転士へお知らせ。");

void BM_EngineStartup(benchmark::State &state)
{
    JaSpeechEngine::create(); // the synthesiser's one-time set-up, counted separately below
    for (auto _ : state) {
        auto engine = JaSpeechEngine::create();
        if (!engine) {
            state.SkipWithError("speech engine unavailable");
            return;
        }
        benchmark::DoNotOptimize(engine.get());
    }
}
BENCHMARK(BM_EngineStartup)->Unit(benchmark::kMillisecond);

// An engine whose settings hold state.range(0) overrides, as a route's stop readings would: many
// begin with the characters of the announcement, so the matching has real work to do.
std::unique_ptr<JaSpeechEngine> engineWithOverrides(int count)
{
    auto engine = JaSpeechEngine::create();
    if (!engine)
        return engine;
    SpeechSettings s = engine->settings();
    const QString starts = QStringLiteral("次市おおお近運降停山川");
    for (int i = 0; i < count; ++i)
        s.overrides << ReadingOverride{starts.at(i % starts.size()) + QStringLiteral("停留所%1").arg(i),
                                       QStringLiteral("テーリュージョ")};
    engine->setSettings(s, false);
    return engine;
}

void BM_ReadingAndSynthesis(benchmark::State &state)
{
    auto engine = engineWithOverrides(int(state.range(0)));
    if (!engine) {
        state.SkipWithError("speech engine unavailable");
        return;
    }
    double audio = 0;
    for (auto _ : state) {
        const QByteArray pcm = engine->synthesize(kAnnouncement);
        audio = double(pcm.size()) / 2 / engine->sampleRate();
        benchmark::DoNotOptimize(pcm.constData());
    }
    state.counters["audio_s"] = audio;
}
BENCHMARK(BM_ReadingAndSynthesis)->Arg(0)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_ReadingOnly(benchmark::State &state)
{
    auto engine = engineWithOverrides(int(state.range(0)));
    if (!engine) {
        state.SkipWithError("speech engine unavailable");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(engine->phonemes(kAnnouncement));
}
BENCHMARK(BM_ReadingOnly)->Arg(0)->Arg(300)->Unit(benchmark::kMicrosecond);

void BM_SpeakToFirstAudio(benchmark::State &state)
{
    AudioProbe probe;
    auto engine = engineWithOverrides(int(state.range(0)));
    if (!engine) {
        state.SkipWithError("speech engine unavailable");
        return;
    }
    state.counters["chars"] = double(kAnnouncement.size());
    double firstBuffer = 0;
    for (auto _ : state) {
        probe.restartClock();
        engine->Speak(kAnnouncement);
        AudioProbe::Sink &sink = probe.last();
        QElapsedTimer guard;
        guard.start();
        while (sink.firstAudioNs < 0 && guard.elapsed() < 5000)
            QThread::usleep(200);
        state.SetIterationTime(double(sink.firstAudioNs.load()) / 1e9);
        firstBuffer += double(sink.firstBufferNs.load()) / 1e6;
        engine->Stop();
    }
    // The time to the first buffer at the output; the measured time runs on to the first buffer
    // that is not the voice's leading silence.
    state.counters["first_buffer_ms"] = firstBuffer / double(state.iterations());
}
BENCHMARK(BM_SpeakToFirstAudio)->Arg(0)->Arg(300)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_PlaySndAsyncReturn(benchmark::State &state)
{
    AudioProbe probe;
    const QString file = QStringLiteral(VED4_SOURCE_ROOT "/tests/sound/fixtures/tone1s.wav");
    for (auto _ : state)
        mdlSndAPI::PlaySnd(file, QStringLiteral("S1"), 0, 0);
    mdlSndAPI::CloseAllSnd();
}
BENCHMARK(BM_PlaySndAsyncReturn)->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QElapsedTimer cold;
    cold.start();
    auto first = JaSpeechEngine::create();
    const qint64 coldMs = cold.elapsed();
    first.reset();
    std::printf("cold engine start-up (first in the process): %lld ms\n", static_cast<long long>(coldMs));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
