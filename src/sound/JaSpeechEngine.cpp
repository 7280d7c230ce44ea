// SPDX-License-Identifier: MIT
#include "sound/JaSpeechEngine.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <future>
#include <mutex>

#include <espeak-ng/speak_lib.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include "sound/ApiLib.h"
#include "sound/JaPhonemes.h"
#include "sound/SpeechSettingsDialog.h"
#include "supportlib/MsgBox.h"

// Speaks Japanese stop announcements, with an English sentence after them when the settings ask
// for it. Text goes through JaReading and JaPhonemes to espeak-ng, which fills a byte array with
// 16-bit mono samples; play() queues these in a GStreamer pipeline, and the caller polls State()
// to learn when the sound has ended. The synthesiser, its loaded voice and its parameters are
// shared by the whole process, so code that switches to English must call applyVoice() afterwards.
// prepare() can do the slow loading on another thread before create() needs it.
Q_LOGGING_CATEGORY(lcSpeech, "ved4.sound.speech", QtWarningMsg)

namespace {

// Where espeak-ng's samples go, up to limit bytes: it stops there.
struct Sink
{
    QByteArray pcm;
    qsizetype limit = 0;
    bool cut = false;
};

// espeak-ng is one global synthesiser; it is set up once and kept to the end of the run.
int espeakSampleRate()
{
    static const int rate = [] {
        // Without DONT_EXIT espeak-ng ends the process when its data is missing.
        const int r = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
        if (r > 0)
            espeak_SetSynthCallback([](short *wav, int count, espeak_EVENT *events) -> int {
                if (!wav || count <= 0 || !events || !events->user_data)
                    return 0;
                auto *sink = static_cast<Sink *>(events->user_data);
                const qsizetype room = sink->limit - sink->pcm.size();
                const qsizetype bytes = qsizetype(count) * 2;
                sink->pcm.append(reinterpret_cast<const char *>(wav), std::min(bytes, room));
                sink->cut = bytes > room;
                return sink->cut ? 1 : 0; // 1 ends the synthesis
            });
        return r;
    }();
    return rate;
}

// Loading a voice costs milliseconds (its files are read again): a voice already loaded in the one
// synthesiser is kept.
bool loadVoice(const QString &voice)
{
    // Names the voice last loaded, and changes only after a successful load. Every voice change
    // has to go through this function, or the name would no longer match the synthesiser and a
    // needed load would be skipped.
    static QString loaded;
    if (!loaded.isEmpty() && voice == loaded)
        return true;
    if (espeak_SetVoiceByName(voice.toUtf8().constData()) != EE_OK)
        return false;
    loaded = voice;
    return true;
}

// What create() needs before an engine can be made, in the order it finds out; the first that
// is missing leaves the rest undone.
struct Groundwork
{
    // The two names are kept with the result so that groundworkFor() can tell whether it was laid
    // for the paths now wanted.
    QString dictionaryDir;
    QString baseVoice;
    bool gstreamer = false;
    std::unique_ptr<JaReading> reading;
    // Samples per second as reported by espeak-ng; zero or less means it could not be set up.
    int rate = 0;
    bool voice = false;
};

Groundwork layGroundwork(const QString &dictionaryDir, const QString &baseVoice)
{
    Groundwork g;
    g.dictionaryDir = dictionaryDir;
    g.baseVoice = baseVoice;
    g.gstreamer = ApiLib::ensureGStreamer();
    if (!g.gstreamer)
        return g;
    g.reading = JaReading::create(dictionaryDir);
    if (!g.reading)
        return g;
    g.rate = espeakSampleRate();
    if (g.rate > 0)
        g.voice = loadVoice(baseVoice);
    return g;
}

// Guards only the handing over of g_prepared, not the work itself.
std::mutex g_preparedMutex;
std::future<Groundwork> g_prepared; // valid from prepare() until a create() takes it

// The prepared groundwork when it was laid for these paths; otherwise it is laid now, after any
// preparation has ended.
Groundwork groundworkFor(const QString &dictionaryDir, const QString &baseVoice)
{
    std::future<Groundwork> prepared;
    {
        const std::lock_guard lock(g_preparedMutex);
        // Moving the future out under the lock gives it to one caller only and leaves g_prepared
        // invalid, so prepare() could start anew. The wait for the result comes after the lock is
        // released and so does not hold up other users of the mutex.
        prepared = std::move(g_prepared);
    }
    if (prepared.valid()) {
        // Waits for the worker even if its result turns out to be for other paths, so that it is
        // not still loading a dictionary or a voice when the work below starts. A result that does
        // not fit is destroyed at the end of this block.
        Groundwork g = prepared.get();
        if (g.dictionaryDir == dictionaryDir && g.baseVoice == baseVoice)
            return g;
    }
    return layGroundwork(dictionaryDir, baseVoice);
}

} // namespace

// Starts loading for the default paths and returns at once. The worker sets the voice of the
// shared synthesiser, so call this before an engine is in use, not while one is speaking.
void JaSpeechEngine::prepare()
{
    const std::lock_guard lock(g_preparedMutex);
    // A preparation that nobody has taken yet is still good; a second call adds nothing.
    if (g_prepared.valid())
        return;
    // The async policy makes the work start now on its own thread; a deferred task would run only
    // inside get() and save no time. If no create() takes the future, its destructor waits for the
    // worker at the end of the run.
    g_prepared = std::async(std::launch::async, [] {
        return layGroundwork(QString::fromLatin1(JaReading::kDefaultDictionary),
                             QString::fromLatin1(Paths::kBaseVoice));
    });
}

// Returns nullptr when any part of the groundwork is missing. The tests follow the order in which
// layGroundwork() stops, so the debug message names the part that really failed and not one that
// was never tried.
std::unique_ptr<JaSpeechEngine> JaSpeechEngine::create(const Paths &paths)
{
    Groundwork g = groundworkFor(paths.dictionaryDir, paths.baseVoice);
    if (!g.gstreamer)
        return nullptr;
    if (!g.reading) {
        qCDebug(lcSpeech) << "no MeCab dictionary in" << paths.dictionaryDir;
        return nullptr;
    }
    if (g.rate <= 0)
        return nullptr;
    if (!g.voice) {
        qCDebug(lcSpeech) << "no espeak-ng voice" << paths.baseVoice;
        return nullptr;
    }
    std::unique_ptr<JaSpeechEngine> engine(new JaSpeechEngine(std::move(g.reading), g.rate, paths));
    // Sets the voice and its parameters and builds the overrides, which synthesis relies on.
    // Nothing is saved, as the settings have just been read from that file.
    engine->setSettings(SpeechSettings::load(paths.settingsFile), false);
    return engine;
}

JaSpeechEngine::JaSpeechEngine(std::unique_ptr<JaReading> reading, int sampleRate, const Paths &paths)
    : m_reading(std::move(reading)), m_sampleRate(sampleRate), m_espeakRate(sampleRate), m_paths(paths)
{
}

JaSpeechEngine::~JaSpeechEngine()
{
    {
        const std::lock_guard lock(m_aheadMutex);
        m_quit = true;
        m_ahead.clear();
    }
    m_aheadChanged.notify_all();
    if (m_worker.joinable())
        m_worker.join();
    closePipeline();
}

// Gives the base voice first, then one entry per variant in the form base+variant, the name
// espeak-ng accepts for a voice with a variant.
QStringList JaSpeechEngine::voices() const
{
    // Listed once: espeak-ng reads its voice folders for it.
    static const QStringList variants = [] {
        QStringList out;
        // espeak-ng leaves variants out of its normal list; asking for the language "variant"
        // returns them. The array ends with a null pointer and belongs to espeak-ng, so the names
        // are copied.
        espeak_VOICE wanted{};
        wanted.languages = "variant";
        for (const espeak_VOICE **v = espeak_ListVoices(&wanted); v && *v; ++v) {
            // The identifier is a path below the voice folder; only its last part is used after
            // the plus sign (!v/f2 gives f2).
            const QString id = QString::fromUtf8((*v)->identifier);
            const QString name = id.section(u'/', -1);
            // Only ASCII letters and digits pass, so a variant name cannot contain a second plus
            // sign or a path separator.
            const bool plain = !name.isEmpty() && std::all_of(name.begin(), name.end(), [](QChar c) {
                return c.isLetterOrNumber() && c.unicode() < 128;
            });
            if (plain && !out.contains(name))
                out << name;
        }
        return out;
    }();
    QStringList out{m_paths.baseVoice};
    for (const QString &v : variants)
        out << m_paths.baseVoice + u'+' + v;
    return out;
}

bool JaSpeechEngine::setVoice(const QString &voice)
{
    if (!loadVoice(voice))
        return false;
    // Set on every call, even when the voice was already loaded, because the settings may have
    // changed since. They are limited to their ranges here, as values from a settings file can be
    // anything. The final 0 makes each value absolute, not relative to the current one.
    espeak_SetParameter(espeakRATE, std::clamp(m_settings.rate, SpeechSettings::kMinRate, SpeechSettings::kMaxRate), 0);
    espeak_SetParameter(espeakPITCH, std::clamp(m_settings.pitch, SpeechSettings::kMinPitch, SpeechSettings::kMaxPitch),
                        0);
    espeak_SetParameter(espeakVOLUME,
                        std::clamp(m_settings.volume, SpeechSettings::kMinVolume, SpeechSettings::kMaxVolume), 0);
    return true;
}

void JaSpeechEngine::applyVoice()
{
    // Only a name espeak-ng listed itself reaches espeak_SetVoiceByName, which would take anything
    // else as a path to a voice file. The base voice is always listed, and listing reads every
    // voice folder.
    if (m_settings.voice != m_paths.baseVoice && !voices().contains(m_settings.voice))
        m_settings.voice = m_paths.baseVoice;
    // A listed voice can still fail to load. The base voice then takes its place in m_settings
    // too, so the settings name the voice that is heard.
    if (!setVoice(m_settings.voice)) {
        m_settings.voice = m_paths.baseVoice;
        setVoice(m_paths.baseVoice);
    }
}

bool JaSpeechEngine::voiceProblemWorthSaying() const
{
    // The default voice not installed (its package is in contrib) is the plain fallback.
    return !m_voiceProblem.isEmpty() && (m_settings.voiceFile != QLatin1String(SpeechSettings::kInstalledHtsVoice) ||
                                         QFile::exists(m_settings.voiceFile));
}

void JaSpeechEngine::applyVoiceFile()
{
    const QString &file = m_settings.voiceFile;
    if (file.isEmpty()) {
        m_hts.reset();
        m_voiceProblem.clear();
    } else if (!m_hts || m_hts->path() != file) {
        QString why;
        m_hts = HtsVoice::load(file, &why);
        m_voiceProblem = m_hts ? QString() : QStringLiteral("%1: %2").arg(file, why);
        if (!m_hts && voiceProblemWorthSaying())
            qCWarning(lcSpeech).noquote() << "the HTS voice" << m_voiceProblem << "- espeak-ng speaks instead";
    }
    m_sampleRate = m_hts ? m_hts->sampleRate() : m_espeakRate;
}

// Builds the whole table anew, so it must run after each change to either list; setSettings() and
// setRouteReadings() both do so.
void JaSpeechEngine::compileOverrides()
{
    // The route's readings come last, so they win over the user's for the same written form.
    m_overrides = ReadingOverrides(m_settings.overrides + m_routeReadings);
}

std::optional<OutputFile::Error> JaSpeechEngine::setSettings(const SpeechSettings &settings, bool save)
{
    m_settings = settings;
    applyVoice();
    applyVoiceFile();
    compileOverrides();
    OutputFile::Error error;
    if (save && !m_settings.save(m_paths.settingsFile, &error))
        return error;
    return std::nullopt;
}

void JaSpeechEngine::setRouteReadings(const QList<ReadingOverride> &readings, const QString &source)
{
    m_routeReadings = readings;
    // Without readings there is no source to name, so the old one does not linger in the settings
    // dialog.
    m_routeSource = readings.isEmpty() ? QString() : source;
    compileOverrides();
}

QString JaSpeechEngine::reading(const QString &text) const
{
    return m_reading->reading(text, m_overrides);
}

// Uses the same parts and overrides as reading(), so the kana shown and the sound spoken come from
// one analysis.
QString JaSpeechEngine::phonemes(const QString &text) const
{
    return JaPhonemes::phonemes(m_reading->parts(text, m_overrides));
}

QStringList JaSpeechEngine::labels(const QString &text) const
{
    return HtsVoice::labels(m_reading->parts(text, m_overrides));
}

JaSpeechEngine::HtsJob JaSpeechEngine::htsJob(const QString &text) const
{
    // Speed, pitch and volume as espeak-ng takes them: 175 words a minute, pitch 50 and volume 100
    // are the voice as made; ten pitch steps make a half tone.
    constexpr double kPlainRate = 175, kPitchStepsPerHalfTone = 10;
    HtsJob job;
    job.voicePath = m_hts ? m_hts->path() : QString();
    job.speed = m_settings.rate / kPlainRate;
    job.halfTones = (m_settings.pitch - 50) / kPitchStepsPerHalfTone;
    job.gain = m_settings.volume / 100.0;
    job.maxSamples = maxSpeechBytes() / 2;
    QCryptographicHash key(QCryptographicHash::Sha256);
    key.addData(QStringLiteral("%1\n%2 %3 %4 %5\n")
                    .arg(job.voicePath)
                    .arg(job.speed)
                    .arg(job.halfTones)
                    .arg(job.gain)
                    .arg(job.maxSamples)
                    .toUtf8());
    for (const QList<ReadingPart> &piece :
         HtsVoice::pieces(m_reading->parts(text, m_overrides), HtsVoice::kPieceMorae)) {
        job.pieces << HtsVoice::labels(piece);
        key.addData(job.pieces.back().join(u'\n').toUtf8());
        key.addData("\f");
    }
    job.key = QString::fromLatin1(key.result().toHex());
    return job;
}

namespace {

// The voice opens every text with a third of a second of its silence: the announcement would start
// that late after its chime. What stays of it is a short lead before the first sound above the
// voice's own noise (a few tens at the gain it was made for).
QByteArray withoutLeadingSilence(const QByteArray &pcm, int sampleRate, double gain)
{
    constexpr int kLeadMs = 20;
    const int threshold = int(std::lround(128 * std::max(gain, 0.05)));
    const auto *samples = reinterpret_cast<const qint16 *>(pcm.constData());
    const qsizetype n = pcm.size() / 2;
    qsizetype first = 0;
    while (first < n && std::abs(int(samples[first])) <= threshold)
        ++first;
    if (first == n)
        return pcm; // silence throughout: nothing to start
    const qsizetype from = std::max<qsizetype>(0, first - qsizetype(sampleRate) * kLeadMs / 1000);
    return pcm.mid(from * 2);
}

} // namespace

QByteArray JaSpeechEngine::runJob(HtsVoice &voice, const HtsJob &job, bool *cut)
{
    QByteArray pcm;
    *cut = false;
    for (const QStringList &labels : job.pieces) {
        bool pieceCut = false;
        pcm += voice.synthesize(labels, job.speed, job.halfTones, job.gain, job.maxSamples - pcm.size() / 2, &pieceCut);
        if (pieceCut || pcm.size() / 2 >= job.maxSamples) {
            *cut = true;
            break;
        }
    }
    return withoutLeadingSilence(pcm, voice.sampleRate(), job.gain);
}

void JaSpeechEngine::prepareAhead(const QStringList &texts)
{
    if (!m_hts)
        return;
    QList<HtsJob> jobs;
    for (const QString &text : texts) {
        HtsJob job = htsJob(text);
        if (!job.pieces.isEmpty() && !m_cache.contains(job.key))
            jobs << std::move(job);
    }
    {
        const std::lock_guard lock(m_aheadMutex);
        m_ahead = std::move(jobs); // only what is reachable now
        if (!m_worker.joinable())
            m_worker = std::thread([this] { workAhead(); });
    }
    m_aheadChanged.notify_all();
}

void JaSpeechEngine::workAhead()
{
    // The thread's own voice: one HTS engine is not for two threads at once.
    std::unique_ptr<HtsVoice> voice;
    std::unique_lock lock(m_aheadMutex);
    for (;;) {
        m_aheadChanged.wait(lock, [this] { return m_quit || !m_ahead.isEmpty(); });
        if (m_quit)
            return;
        const HtsJob job = m_ahead.takeFirst();
        m_aheadBusy = true;
        m_busyKey = job.key;
        lock.unlock();
        if (!voice || voice->path() != job.voicePath)
            voice = HtsVoice::load(job.voicePath, nullptr);
        bool cut = false;
        const QByteArray pcm = voice && !m_cache.contains(job.key) ? runJob(*voice, job, &cut) : QByteArray();
        if (!pcm.isEmpty() && !cut)
            m_cache.insert(job.key, pcm);
        lock.lock();
        m_aheadBusy = false;
        m_busyKey.clear();
        m_aheadChanged.notify_all();
    }
}

bool JaSpeechEngine::waitPrepared(int timeoutMs)
{
    std::unique_lock lock(m_aheadMutex);
    return m_aheadChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                   [this] { return m_ahead.isEmpty() && !m_aheadBusy; });
}

QByteArray JaSpeechEngine::synthesize(const QString &text)
{
    m_cut = false;
    if (m_hts) {
        const HtsJob job = htsJob(text);
        if (std::optional<QByteArray> cached = m_cache.find(job.key))
            return *cached;
        {
            // Speech being made ahead (during a synchronous chime, say) is waited for, not made twice;
            // speech still waiting its turn there is made here.
            std::unique_lock lock(m_aheadMutex);
            m_ahead.removeIf([&job](const HtsJob &queued) { return queued.key == job.key; });
            const bool wasBusy = m_busyKey == job.key;
            m_aheadChanged.wait(lock, [this, &job] { return m_busyKey != job.key; });
            lock.unlock();
            if (wasBusy)
                if (std::optional<QByteArray> made = m_cache.find(job.key))
                    return *made;
        }
        const QByteArray pcm = runJob(*m_hts, job, &m_cut);
        if (!m_cut)
            m_cache.insert(job.key, pcm);
        return pcm;
    }
    // Phoneme input only: espeak-ng's own reading of text never runs.
    const QByteArray input = phonemes(text).toUtf8();
    if (input.isEmpty())
        return {};
    Sink sink{{}, maxSpeechBytes(), false};
    const espeak_ERROR e = espeak_Synth(input.constData(), size_t(input.size()) + 1, 0, POS_CHARACTER, 0,
                                        espeakCHARS_UTF8 | espeakPHONEMES, nullptr, &sink);
    // Ended by the sink at its limit, espeak-ng may say so as an error; what it made stands.
    if (e != EE_OK && !sink.cut)
        return {};
    m_cut = sink.cut;
    return sink.pcm;
}

qsizetype JaSpeechEngine::maxSpeechBytes() const
{
    return qsizetype(kMaxSpeechSeconds) * m_sampleRate * 2;
}

// Takes what follows the first plus sign: ja+f2 becomes en+f2, and a voice without a variant
// becomes plain en.
QString JaSpeechEngine::englishVoice() const
{
    // The variant of the chosen voice (one espeak-ng listed) gives the same kind of voice in English.
    const QString variant = m_settings.voice.section(u'+', 1);
    return variant.isEmpty() ? QStringLiteral("en") : QStringLiteral("en+") + variant;
}

// Empty when English is switched off or the name is blank, which the callers take as nothing to
// say. A name that already ends in a full stop gets no second one: "Chuo  Sta." becomes "The next
// stop is Chuo Sta."
QString JaSpeechEngine::englishSentence(const QString &englishName) const
{
    const QString name = englishName.simplified();
    if (!m_settings.english || name.isEmpty())
        return QString();
    return QStringLiteral("The next stop is ") + name + (name.endsWith(u'.') ? QString() : QStringLiteral("."));
}

QByteArray JaSpeechEngine::synthesizeEnglish(const QString &sentence)
{
    if (sentence.isEmpty() || !setVoice(englishVoice()))
        return {};
    // Plain text, read by espeak-ng's English rules: neither phoneme input nor markup.
    const QByteArray input = sentence.toUtf8();
    Sink sink{{}, maxSpeechBytes(), false};
    const espeak_ERROR e = espeak_Synth(input.constData(), size_t(input.size()) + 1, 0, POS_CHARACTER, 0,
                                        espeakCHARS_UTF8, nullptr, &sink);
    applyVoice();
    if (e != EE_OK && !sink.cut)
        return {};
    m_cut = m_cut || sink.cut;
    return toOurRate(sink.pcm);
}

QByteArray JaSpeechEngine::toOurRate(const QByteArray &espeakPcm) const
{
    if (m_sampleRate == m_espeakRate)
        return espeakPcm;
    // Linear interpolation: English after an HTS voice at that voice's rate.
    const auto *in = reinterpret_cast<const qint16 *>(espeakPcm.constData());
    const qsizetype n = espeakPcm.size() / 2;
    if (n == 0)
        return {};
    const qsizetype outCount = qsizetype(double(n) * m_sampleRate / m_espeakRate);
    QByteArray out(outCount * 2, Qt::Uninitialized);
    auto *o = reinterpret_cast<qint16 *>(out.data());
    for (qsizetype i = 0; i < outCount; ++i) {
        const double at = double(i) * m_espeakRate / m_sampleRate;
        const qsizetype a = std::min(qsizetype(at), n - 1), b = std::min(a + 1, n - 1);
        const double f = at - double(a);
        o[i] = qint16(std::lround(in[a] * (1 - f) + in[b] * f));
    }
    return out;
}

QString JaSpeechEngine::englishPhonemes(const QString &sentence)
{
    if (sentence.isEmpty() || !setVoice(englishVoice()))
        return QString();
    const QByteArray input = sentence.toUtf8();
    const void *at = input.constData();
    QStringList clauses;
    // Each call converts one clause and moves the pointer on, setting it to null at the end of the
    // text. The returned string lies in espeak-ng's own buffer and is copied before the next call.
    while (at) {
        const char *phonemes = espeak_TextToPhonemes(&at, espeakCHARS_UTF8, 0);
        const QString clause = QString::fromUtf8(phonemes).trimmed();
        if (!clause.isEmpty())
            clauses << clause;
    }
    applyVoice();
    return clauses.join(u' ');
}

QByteArray JaSpeechEngine::synthesizeAnnouncement(const QString &text, const QString &englishName)
{
    // The pause a full stop would make between the two sentences.
    constexpr int kPauseMs = 400;
    QByteArray pcm = synthesize(text);
    const QByteArray english = synthesizeEnglish(englishSentence(englishName));
    // Without English the Japanese samples go out alone, with no silence at the end.
    if (english.isEmpty())
        return pcm;
    // Zero bytes are silence. The division comes before the doubling, so the length is always a
    // whole number of two-byte samples: at 22050 Hz, 400 ms is 8820 samples or 17640 bytes. An odd
    // length would shift every English sample by one byte.
    if (!pcm.isEmpty())
        pcm += QByteArray(qsizetype(kPauseMs) * m_sampleRate / 1000 * 2, '\0');
    return pcm + english;
}

// Puts a 44-byte RIFF header before the samples, whose format it must match: 16-bit mono at
// m_sampleRate.
QByteArray JaSpeechEngine::wav(const QByteArray &samples) const
{
    QByteArray out;
    // Writes the lowest byte first, as RIFF requires, whatever the byte order of the machine.
    auto u32 = [&out](quint32 v) {
        for (int i = 0; i < 4; ++i)
            out += char(v >> (8 * i) & 0xFF);
    };
    auto u16 = [&out](quint16 v) {
        out += char(v & 0xFF);
        out += char(v >> 8);
    };
    const quint32 bytes = quint32(samples.size());
    out += "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the samples.
    u32(36 + bytes);
    out += "WAVEfmt ";
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(quint32(m_sampleRate));
    // Bytes per second, followed by bytes per sample frame and bits per sample; all three follow
    // from one channel of two bytes and must change together.
    u32(quint32(m_sampleRate) * 2);
    u16(2);
    u16(16);
    out += "data";
    u32(bytes);
    return out + samples;
}

// May be called at any time, also twice, since the pointer is cleared. GStreamer requires an
// element to be in the NULL state before its last reference goes; that step also stops the sound
// and releases the device.
void JaSpeechEngine::closePipeline()
{
    if (!m_pipeline)
        return;
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    gst_object_unref(m_pipeline);
    m_pipeline = nullptr;
}

void JaSpeechEngine::Speak(const QString &text)
{
    SpeakAnnouncement(text, QString());
}

// Ends the previous speech first, so a new announcement replaces the old one. Synthesis runs in
// the calling thread; only the playing goes on after the return.
void JaSpeechEngine::SpeakAnnouncement(const QString &text, const QString &englishName)
{
    closePipeline();
    m_failed = false;
    const QByteArray pcm = synthesizeAnnouncement(text, englishName);
    if (pcm.isEmpty()) {
        // Nothing to say is not a failure; a synthesiser that produced nothing for text is.
        m_failed = !phonemes(text).isEmpty() || !englishSentence(englishName).isEmpty();
        return;
    }
    play(pcm);
}

void JaSpeechEngine::play(const QByteArray &pcm)
{
    GstElement *pipeline = gst_pipeline_new(nullptr);
    GstElement *src = gst_element_factory_make("appsrc", nullptr);
    GstElement *convert = gst_element_factory_make("audioconvert", nullptr);
    GstElement *resample = gst_element_factory_make("audioresample", nullptr);
    GstElement *sink = ApiLib::makeAudioSink();
    if (!sink)
        sink = gst_element_factory_make("autoaudiosink", nullptr);
    // If one element is missing, those that were made must be freed singly. New elements carry a
    // floating reference, which is turned into a real one first so that the unref destroys them.
    if (!pipeline || !src || !convert || !resample || !sink) {
        for (GstElement *e : {pipeline, src, convert, resample, sink})
            if (e)
                gst_object_unref(gst_object_ref_sink(e));
        m_failed = true;
        return;
    }
    // Takes our own reference to the pipeline. The bin then owns the elements, so from here on
    // releasing the pipeline frees them all.
    gst_object_ref_sink(pipeline);
    gst_bin_add_many(GST_BIN(pipeline), src, convert, resample, sink, nullptr);
    if (!gst_element_link_many(src, convert, resample, sink, nullptr)) {
        gst_object_unref(pipeline);
        m_failed = true;
        return;
    }
    GstCaps *caps =
        gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "rate", G_TYPE_INT, m_sampleRate,
                            "channels", G_TYPE_INT, 1, "layout", G_TYPE_STRING, "interleaved", nullptr);
    // The samples have no header, so the caps tell GStreamer their format. All of them are queued
    // before playing starts, and a max-bytes of 0 lifts the limit on that queue. The time format
    // fits the time stamps set below.
    g_object_set(src, "caps", caps, "format", GST_FORMAT_TIME, "max-bytes", guint64(0), nullptr);
    gst_caps_unref(caps);

    // Short buffers, so a stop cuts the speech within a few tens of milliseconds.
    constexpr qsizetype kChunkSamples = 1024;
    const qsizetype samples = pcm.size() / 2;
    // The last buffer takes what is left: 2500 samples go out as 1024, 1024 and 452.
    for (qsizetype at = 0; at < samples; at += kChunkSamples) {
        const qsizetype n = std::min(kChunkSamples, samples - at);
        // The bytes are copied, as pcm may be gone while the pipeline still plays.
        GstBuffer *buffer = gst_buffer_new_memdup(pcm.constData() + at * 2, gsize(n * 2));
        // The position in nanoseconds, worked out from the sample index each time so that rounding
        // does not add up. At 22050 Hz the second buffer starts at about 46 ms.
        GST_BUFFER_PTS(buffer) = gst_util_uint64_scale(guint64(at), GST_SECOND, guint64(m_sampleRate));
        GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale(guint64(n), GST_SECOND, guint64(m_sampleRate));
        // The push takes over the buffer, so it is not released here.
        gst_app_src_push_buffer(GST_APP_SRC(src), buffer);
    }
    // Without this mark the pipeline would wait for more data and State() would never see the end.
    gst_app_src_end_of_stream(GST_APP_SRC(src));

    // Stored before the start so that closePipeline() can clean up if the start fails. Errors that
    // come later arrive on the bus and are found by State().
    m_pipeline = pipeline;
    if (gst_element_set_state(m_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        closePipeline();
        m_failed = true;
    }
}

// Also forgets an earlier failure, so State() reports idle afterwards.
void JaSpeechEngine::Stop()
{
    closePipeline();
    m_failed = false;
}

// More than a query: the end of the speech is noticed, and the pipeline closed, only when this is
// called. A failure is reported on each call until the next speech or Stop().
qint32 JaSpeechEngine::State()
{
    if (m_failed)
        return SpeechFailed;
    if (!m_pipeline)
        return SpeechIdle;
    GstBus *bus = gst_element_get_bus(m_pipeline);
    // Returns at once, with null when neither message has come, which means the speech is still
    // going on. Other messages found on the way are discarded.
    GstMessage *msg = gst_bus_pop_filtered(bus, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    gst_object_unref(bus);
    if (!msg)
        return SpeechSpeaking;
    const bool error = GST_MESSAGE_TYPE(msg) == GST_MESSAGE_ERROR;
    gst_message_unref(msg);
    closePipeline();
    m_failed = error;
    return error ? SpeechFailed : SpeechIdle;
}

void JaSpeechEngine::ShowSettingsDialog(QWidget *owner, const QString &title)
{
    bool previewed = false;
    SpeechSettingsDialog *shown = nullptr;
    SpeechSettingsDialog dialog(owner, m_settings, voices(),
                                [this, &previewed, &shown](const SpeechSettings &s, const QString &sample) {
                                    previewed = true;
                                    // Try the settings in the dialog, with its voice, without keeping them.
                                    const SpeechSettings kept = m_settings;
                                    setSettings(s, false);
                                    if (shown)
                                        shown->setVoiceProblem(m_voiceProblem);
                                    Speak(sample);
                                    setSettings(kept, false);
                                });
    shown = &dialog;
    dialog.setVoiceCheck([](const QString &path) {
        QString why;
        return HtsVoice::load(path, &why) ? QString() : QStringLiteral("%1: %2").arg(path, why);
    });
    dialog.setVoiceProblem(m_voiceProblem);
    dialog.setRouteReadings(m_routeSource, int(m_routeReadings.size()));
    dialog.setWindowTitle(title);
    if (dialog.exec() == QDialog::Accepted) {
        // The settings are in force for this run either way; the user learns that they are not kept.
        if (const std::optional<OutputFile::Error> e = setSettings(dialog.settings(), true))
            MsgBox::show(
                owner,
                QStringLiteral("音声の設定を保存できませんでした。\r\n%1（%2）").arg(OutputFile::explain(*e), e->path),
                QString(), QMessageBox::Warning);
    }
    if (previewed)
        Stop();
}
