// SPDX-License-Identifier: MIT
// Sound: how soon a step sound starts, what each play leaves in memory, the resident memory with
// MIDI sounds, and the speech engine's start-up, reading plus synthesis and speak-to-first-audio (with no
// overrides and with a 300-entry list). Every time is also printed as a ratio to the loop yardstick
// measured in the same run (common/Yardstick.h).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gst/gst.h>

#include <malloc.h>
#include <thread>

#include "AudioProbe.h"
#include "Yardstick.h"
#include "sound/ApiLib.h"
#include "sound/JaSpeechEngine.h"
#include "sound/mdlSndAPI.h"

namespace {

// 40 characters, as a typical stop announcement.
const QString kAnnouncement =
    QStringLiteral("次は、市役所前です。お降りの方は、お近くの降車ボタンを押して、運転士へお知らせ。");

const char *const kStepSounds[] = {"step.wav", "step-low.mp3", "step-bell.mid"};

QString sampleSound(int index)
{
    return QStringLiteral(VED4_SOURCE_ROOT "/data/sounds/") + QLatin1String(kStepSounds[index]);
}

// Sets the benchmark's time to the mean of the measured milliseconds; the ratio to the yardstick
// is printed at the end.
void report(benchmark::State &state, const char *name, double totalMs, qint64 count)
{
    state.counters[std::string(name) + "_ms"] = count > 0 ? totalMs / double(count) : 0;
}

double residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble();
    return 0;
}

// Resident memory with freed heap given back, so that what stays is what is held.
double heldKiB()
{
    malloc_trim(0);
    return residentKiB();
}

// From the call to the first audio at the output, as a step does it: PlaySnd on S2, asynchronous.
void BM_StepSoundStart(benchmark::State &state)
{
    AudioProbe probe;
    const QString file = sampleSound(int(state.range(0)));
    mdlSndAPI::PlaySnd(file, QStringLiteral("S2"), 0, 0); // the first open decodes the file
    QThread::msleep(100);
    double totalMs = 0, returnMs = 0;
    for (auto _ : state) {
        const qint64 before = probe.totalBytes();
        QElapsedTimer t;
        t.start();
        mdlSndAPI::PlaySnd(file, QStringLiteral("S2"), 0, 0);
        returnMs += double(t.nsecsElapsed()) / 1e6;
        while (probe.totalBytes() == before && t.elapsed() < 2000)
            std::this_thread::yield();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        totalMs += ms;
        state.SetIterationTime(ms / 1e3);
        QThread::msleep(30); // a little of the sound plays, as between two clicks
    }
    mdlSndAPI::CloseAllSnd();
    report(state, "start", totalMs, state.iterations());
    report(state, "return", returnMs, state.iterations());
}
BENCHMARK(BM_StepSoundStart)
    ->DenseRange(0, 2)
    ->ArgName("wav_mp3_mid")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50);

// What each step sound leaves behind, through the program's own output (the automatic sink).
void BM_StepSoundMemory(benchmark::State &state)
{
    const QString file = sampleSound(int(state.range(0)));
    // The first plays load GStreamer's plug-ins: the figure is what each play adds after them.
    for (int i = 0; i < 50; ++i)
        mdlSndAPI::PlaySnd(file, QStringLiteral("S2"), 0, 0);
    const double before = heldKiB();
    QElapsedTimer t;
    t.start();
    for (auto _ : state)
        mdlSndAPI::PlaySnd(file, QStringLiteral("S2"), 0, 0);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    mdlSndAPI::CloseAllSnd();
    state.counters["KiB_per_play"] = (heldKiB() - before) / double(state.iterations());
    state.counters["rss_MiB"] = residentKiB() / 1024;
    report(state, "play", ms, state.iterations());
}
BENCHMARK(BM_StepSoundMemory)->DenseRange(0, 2)->ArgName("wav_mp3_mid")->Iterations(2000);

// The way sounds were played before: a new playbin per sound, with or without its soft-volume
// flag, to the end of the sound. Kept as the reference the figures above are read against.
void BM_NewPlaybinPerSound(benchmark::State &state)
{
    const bool softVolume = state.range(0) != 0;
    gchar *uri = gst_filename_to_uri(QFile::encodeName(sampleSound(0)).constData(), nullptr);
    auto playOnce = [&] {
        GstElement *playbin = gst_element_factory_make("playbin", nullptr);
        GstElement *sink = gst_element_factory_make("fakesink", nullptr);
        g_object_set(sink, "sync", FALSE, nullptr);
        g_object_set(playbin, "uri", uri, "audio-sink", sink, "flags", softVolume ? 0x12u : 0x02u, nullptr);
        gst_element_set_state(playbin, GST_STATE_PLAYING);
        GstBus *bus = gst_element_get_bus(playbin);
        if (GstMessage *m =
                gst_bus_timed_pop_filtered(bus, 5 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)))
            gst_message_unref(m);
        gst_object_unref(bus);
        gst_element_set_state(playbin, GST_STATE_NULL);
        gst_object_unref(playbin);
    };
    for (int i = 0; i < 50; ++i)
        playOnce();
    const double before = heldKiB();
    QElapsedTimer t;
    t.start();
    for (auto _ : state)
        playOnce();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    g_free(uri);
    state.counters["KiB_per_play"] = (heldKiB() - before) / double(state.iterations());
    report(state, "play", ms, state.iterations());
}
BENCHMARK(BM_NewPlaybinPerSound)->DenseRange(0, 1)->ArgName("soft_volume")->Iterations(2000);

// Resident memory once a MIDI sound plays on each of the three channels that play sounds, and what
// those three pipelines added to the process.
void BM_MidiResident(benchmark::State &state)
{
    ApiLib::setAudioSinkFactory({}); // drops the kept pipelines: the figure starts from none
    const double before = heldKiB();
    for (auto _ : state) {
        for (const char *channel : {"S1", "S2", "S3"})
            mdlSndAPI::PlaySnd(sampleSound(2), QLatin1String(channel), 0, 0);
    }
    state.counters["added_MiB"] = (heldKiB() - before) / 1024;
    state.counters["rss_MiB"] = residentKiB() / 1024;
    mdlSndAPI::CloseAllSnd();
}
BENCHMARK(BM_MidiResident)->Iterations(200)->Unit(benchmark::kMillisecond);

// The first open of a MIDI file: its synthesiser loads the SoundFont and decodes it to wave audio
// once (each iteration names a new copy of the file).
void BM_MidiFirstOpen(benchmark::State &state)
{
    QTemporaryDir dir;
    int n = 0;
    double totalMs = 0;
    for (auto _ : state) {
        const QString copy = dir.filePath(QStringLiteral("m%1.mid").arg(n++));
        QFile::copy(sampleSound(2), copy);
        QElapsedTimer t;
        t.start();
        mdlSndAPI::PlaySnd(copy, QStringLiteral("S3"), 0, 0);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        totalMs += ms;
        state.SetIterationTime(ms / 1e3);
    }
    mdlSndAPI::CloseAllSnd();
    report(state, "first_open", totalMs, state.iterations());
}
BENCHMARK(BM_MidiFirstOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_EngineStartup(benchmark::State &state)
{
    JaSpeechEngine::create(); // the synthesiser's one-time set-up, counted separately below
    double totalMs = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        auto engine = JaSpeechEngine::create();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        if (!engine) {
            state.SkipWithError("speech engine unavailable");
            return;
        }
        totalMs += ms;
        state.SetIterationTime(ms / 1e3);
    }
    report(state, "startup", totalMs, state.iterations());
}
BENCHMARK(BM_EngineStartup)->UseManualTime()->Unit(benchmark::kMillisecond);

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
    double firstBuffer = 0, firstAudio = 0;
    for (auto _ : state) {
        probe.restartClock();
        engine->Speak(kAnnouncement);
        AudioProbe::Sink &sink = probe.last();
        QElapsedTimer guard;
        guard.start();
        while (sink.firstAudioNs < 0 && guard.elapsed() < 5000)
            QThread::usleep(200);
        state.SetIterationTime(double(sink.firstAudioNs.load()) / 1e9);
        firstAudio += double(sink.firstAudioNs.load()) / 1e6;
        firstBuffer += double(sink.firstBufferNs.load()) / 1e6;
        engine->Stop();
    }
    // The time to the first buffer at the output; the measured time runs on to the first buffer
    // that is not the voice's leading silence.
    report(state, "first_buffer", firstBuffer, state.iterations());
    report(state, "first_audio", firstAudio, state.iterations());
}
BENCHMARK(BM_SpeakToFirstAudio)->Arg(0)->Arg(300)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // GStreamer's registry (seconds in a fresh home) is built before anything is timed.
    ApiLib::ensureGStreamer();
    const Yardstick::Sticks sticks = Yardstick::measure(false);
    QElapsedTimer cold;
    cold.start();
    auto first = JaSpeechEngine::create();
    const double coldMs = double(cold.nsecsElapsed()) / 1e6;
    first.reset();
    std::printf("cold engine start-up (first in the process): %.1f ms, %s loops\n", coldMs,
                qPrintable(Yardstick::ratio(coldMs, sticks.loopMs)));
    benchmark::Initialize(&argc, argv);
    Yardstick::runBenchmarks(sticks);
    benchmark::Shutdown();
    return 0;
}
