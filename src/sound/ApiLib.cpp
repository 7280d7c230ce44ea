// SPDX-License-Identifier: MIT
#include "sound/ApiLib.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QStringList>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "sound/SoundFileCheck.h"

Q_LOGGING_CATEGORY(lcMedia, "ved4.sound.media", QtWarningMsg)

namespace ApiLib {
namespace {

// fluiddec's own synth-gain of 0.2 is far quieter than any wave file a user chooses.
constexpr double kMidiSynthGain = 1.0;
// How long a preroll may take before the open is given up.
constexpr GstClockTime kOpenTimeout = 10 * GST_SECOND;
// A play that waits gives up when the position has not moved for this long (a stalled sink).
constexpr qint64 kStallMs = 4000;
// Decoded pipelines kept for replay once their alias is closed: a user's sounds are a handful of
// files per channel, so sixteen cover every step and key without reopening.
constexpr int kPoolSize = 16;
// A MIDI file is decoded once to wave audio in memory, and its synthesiser (about 14 MiB with the
// SoundFont) goes when the decoding ends. A longer piece than this plays through a synthesiser of
// its own, and only this many of those are kept unused.
constexpr qint64 kMaxDecodedMidiMs = 10000;
constexpr int kMidiPoolSize = 2;
// What the decoded MIDI files may hold in memory together; the least recently used go first.
constexpr qint64 kDecodedMidiBudget = 32 * 1024 * 1024;
// decodebin's autoplug-select answers (GstAutoplugSelectResult is not in the public headers).
constexpr int kAutoplugTry = 0;
constexpr int kAutoplugSkip = 2;

AudioSinkFactory &sinkFactory()
{
    static AudioSinkFactory factory;
    return factory;
}

// Bumped whenever the sink factory changes: a kept pipeline still holds a sink of the old one.
quint64 &sinkGeneration()
{
    static quint64 generation = 0;
    return generation;
}

qint64 &synchronousLimitMs()
{
    static qint64 limit = kDefaultSynchronousLimitMs;
    return limit;
}

} // namespace

bool tokenize(const QString &command, QStringList &words)
{
    words.clear();
    int i = 0;
    const int n = command.size();
    while (i < n) {
        while (i < n && command.at(i).isSpace())
            ++i;
        if (i >= n)
            break;
        if (command.at(i) == u'"') {
            const int end = command.indexOf(u'"', i + 1);
            if (end < 0)
                return false;
            words << command.mid(i + 1, end - i - 1);
            i = end + 1;
        } else {
            int end = i;
            while (end < n && !command.at(end).isSpace())
                ++end;
            words << command.mid(i, end - i);
            i = end;
        }
    }
    return true;
}

namespace {

const char *factoryName(GstElementFactory *factory)
{
    return gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory));
}

// Only what wave audio, MPEG audio and MIDI need is plugged: no adaptive-streaming demuxer (a
// playlist would fetch over the network), no container of other media, no source of any kind.
int selectFactory(GstElement * /*decodebin*/, GstPad * /*pad*/, GstCaps * /*caps*/, GstElementFactory *factory,
                  gpointer /*data*/)
{
    const QByteArray name = factoryName(factory);
    if (name == "wavparse" || name == "id3demux" || name == "apedemux" || name == "midiparse")
        return kAutoplugTry;
    const QByteArray klass = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS);
    const bool audioOnly = klass.contains("Audio") && !klass.contains("Video") && !klass.contains("Image");
    const bool forbidden = klass.contains("Source") || klass.contains("Sink") || klass.contains("Demuxer");
    if (!forbidden && audioOnly && (klass.contains("Decoder") || klass.contains("Parser")))
        return kAutoplugTry;
    qCDebug(lcMedia) << "refused to plug" << name << klass;
    return kAutoplugSkip;
}

std::atomic<int> &synthesisers()
{
    static std::atomic<int> count{0};
    return count;
}

void setupElement(GstBin * /*pipeline*/, GstBin * /*bin*/, GstElement *element, gpointer /*data*/)
{
    GstElementFactory *factory = gst_element_get_factory(element);
    if (factory && g_strcmp0(factoryName(factory), "fluiddec") == 0) {
        ++synthesisers();
        g_object_set(element, "synth-gain", kMidiSynthGain, nullptr);
    }
}

// The first decoded audio stream goes to the output; anything else stays unlinked.
void linkDecoded(GstElement * /*decodebin*/, GstPad *pad, gpointer convert)
{
    GstCaps *caps = gst_pad_get_current_caps(pad);
    if (!caps)
        caps = gst_pad_query_caps(pad, nullptr);
    const bool audio = caps && gst_caps_get_size(caps) > 0 &&
                       g_str_has_prefix(gst_structure_get_name(gst_caps_get_structure(caps, 0)), "audio/x-raw");
    if (caps)
        gst_caps_unref(caps);
    GstPad *sinkPad = gst_element_get_static_pad(GST_ELEMENT(convert), "sink");
    if (audio && !gst_pad_is_linked(sinkPad))
        gst_pad_link(pad, sinkPad);
    gst_object_unref(sinkPad);
}

// Pops everything on the bus; true when an error was among it.
bool drainBus(GstElement *pipeline)
{
    GstBus *bus = gst_element_get_bus(pipeline);
    bool error = false;
    while (GstMessage *msg = gst_bus_pop(bus)) {
        error = error || GST_MESSAGE_TYPE(msg) == GST_MESSAGE_ERROR;
        gst_message_unref(msg);
    }
    gst_object_unref(bus);
    return error;
}

// What identifies the file a pipeline decoded: a file replaced or rewritten is opened anew.
struct FileStamp
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    qint64 modifiedNs = -1;
    bool operator==(const FileStamp &) const = default;
};

bool stampOf(const QString &path, FileStamp &stamp)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    stamp = {st.st_dev, st.st_ino, st.st_size, qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    return true;
}

// One decoding pipeline: filesrc ! decodebin ! audioconvert ! audioresample ! sink. It belongs to
// one (alias, file) pair; closed, it stays prerolled at the start for the next open.
struct Player
{
    GstElement *pipeline = nullptr;
    QString alias;
    QString path; // the file as named
    FileStamp stamp;
    quint64 generation = 0;
    quint64 lastUse = 0;
    bool midi = false;
    bool inUse = false;
    bool atStart = false; // prerolled at 0 and not played since
    bool failed = false;

    ~Player()
    {
        if (pipeline) {
            gst_element_set_state(pipeline, GST_STATE_NULL);
            gst_object_unref(pipeline);
        }
    }
};

// The 44-byte header of 16-bit PCM wave audio.
QByteArray waveHeader(int rate, int channels, quint32 dataBytes)
{
    QByteArray h;
    auto u32 = [&h](quint32 v) {
        for (int i = 0; i < 4; ++i)
            h += char((v >> (8 * i)) & 0xff);
    };
    auto u16 = [&h](quint32 v) {
        h += char(v & 0xff);
        h += char((v >> 8) & 0xff);
    };
    h += "RIFF";
    u32(36 + dataBytes);
    h += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(quint32(channels));
    u32(quint32(rate));
    u32(quint32(rate * channels * 2));
    u16(quint32(channels * 2));
    u16(16);
    h += "data";
    u32(dataBytes);
    return h;
}

// Decodes a checked MIDI file to wave audio in an anonymous memory file. -1 when the piece is longer
// than kMaxDecodedMidiMs or cannot be decoded: it then plays through a synthesiser of its own.
int decodeMidi(const QString &path, qint64 &bytes)
{
    GError *error = nullptr;
    GstElement *pipeline = gst_parse_launch("filesrc name=src ! midiparse ! fluiddec name=synth ! audioconvert ! "
                                            "audio/x-raw,format=S16LE,layout=interleaved ! appsink name=out sync=false",
                                            &error);
    if (!pipeline) {
        g_clear_error(&error);
        return -1;
    }
    g_clear_error(&error); // a warning beside a pipeline
    gst_object_ref_sink(pipeline);
    GstElement *src = gst_bin_get_by_name(GST_BIN(pipeline), "src");
    GstElement *out = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    g_object_set(src, "location", QFile::encodeName(path).constData(), nullptr);
    if (GstElement *synth = gst_bin_get_by_name(GST_BIN(pipeline), "synth")) {
        setupElement(nullptr, nullptr, synth, nullptr);
        gst_object_unref(synth);
    }
    gst_element_set_state(pipeline, GST_STATE_PLAYING);

    QByteArray pcm;
    int rate = 0, channels = 0;
    bool complete = false;
    qint64 limit = -1;
    for (;;) {
        GstSample *sample = gst_app_sink_try_pull_sample(GST_APP_SINK(out), kOpenTimeout);
        if (!sample) {
            complete = gst_app_sink_is_eos(GST_APP_SINK(out)) && rate > 0;
            break;
        }
        if (rate == 0) {
            const GstStructure *st = gst_caps_get_structure(gst_sample_get_caps(sample), 0);
            gst_structure_get_int(st, "rate", &rate);
            gst_structure_get_int(st, "channels", &channels);
            if (rate <= 0 || channels <= 0) {
                gst_sample_unref(sample);
                break;
            }
            limit = kMaxDecodedMidiMs * rate / 1000 * channels * 2;
        }
        GstMapInfo map;
        GstBuffer *buffer = gst_sample_get_buffer(sample);
        if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            pcm.append(reinterpret_cast<const char *>(map.data), qsizetype(map.size));
            gst_buffer_unmap(buffer, &map);
        }
        gst_sample_unref(sample);
        if (pcm.size() > limit)
            break;
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(src);
    gst_object_unref(out);
    gst_object_unref(pipeline);
#ifdef __GLIBC__
    // The synthesiser and its SoundFont were most of the heap's top; give them back to the system.
    malloc_trim(0);
#endif
    if (!complete)
        return -1;

    const int fd = ::memfd_create("ved4-midi", MFD_CLOEXEC);
    if (fd < 0)
        return -1;
    const QByteArray wave = waveHeader(rate, channels, quint32(pcm.size())) + pcm;
    qint64 written = 0;
    while (written < wave.size()) {
        const ssize_t n = ::write(fd, wave.constData() + written, size_t(wave.size() - written));
        if (n <= 0) {
            ::close(fd);
            return -1;
        }
        written += n;
    }
    bytes = written;
    return fd;
}

// Pulls every buffer of an appsink until the end of the stream; false on an error, or when nothing
// comes for as long as an open may take. Stops quietly after limitBytes.
bool pullAll(GstElement *pipeline, GstElement *sink, QByteArray &out, qint64 limitBytes)
{
    QElapsedTimer idle;
    idle.start();
    for (;;) {
        GstSample *sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 50 * GST_MSECOND);
        if (!sample) {
            if (gst_app_sink_is_eos(GST_APP_SINK(sink)))
                return !drainBus(pipeline);
            if (drainBus(pipeline) || idle.nsecsElapsed() > qint64(kOpenTimeout))
                return false;
            continue;
        }
        idle.restart();
        GstMapInfo map;
        GstBuffer *buffer = gst_sample_get_buffer(sample);
        if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            out.append(reinterpret_cast<const char *>(map.data), qsizetype(map.size));
            gst_buffer_unmap(buffer, &map);
        }
        gst_sample_unref(sample);
        if (out.size() >= limitBytes) {
            out.truncate(limitBytes);
            return true;
        }
    }
}

// filesrc ! decodebin ! audioconvert ! audioresample ! sink, plugging only what a sound file needs
// (selectFactory) and the synthesiser at our gain; the sink (floating) becomes the pipeline's.
// Nothing when an element cannot be made.
GstElement *buildPipeline(const QString &path, GstElement *sink)
{
    GstElement *pipeline = gst_pipeline_new(nullptr);
    GstElement *src = gst_element_factory_make("filesrc", nullptr);
    GstElement *decode = gst_element_factory_make("decodebin", nullptr);
    GstElement *convert = gst_element_factory_make("audioconvert", nullptr);
    GstElement *resample = gst_element_factory_make("audioresample", nullptr);
    if (!pipeline || !src || !decode || !convert || !resample || !sink) {
        for (GstElement *e : {pipeline, src, decode, convert, resample, sink})
            if (e)
                gst_object_unref(gst_object_ref_sink(e));
        return nullptr;
    }
    gst_object_ref_sink(pipeline);
    gst_bin_add_many(GST_BIN(pipeline), src, decode, convert, resample, sink, nullptr);
    if (!gst_element_link(src, decode) || !gst_element_link_many(convert, resample, sink, nullptr)) {
        gst_object_unref(pipeline);
        return nullptr;
    }
    g_object_set(src, "location", QFile::encodeName(path).constData(), nullptr);
    g_signal_connect(decode, "autoplug-select", G_CALLBACK(selectFactory), nullptr);
    g_signal_connect(decode, "pad-added", G_CALLBACK(linkDecoded), convert);
    g_signal_connect(pipeline, "deep-element-added", G_CALLBACK(setupElement), nullptr);
    return pipeline;
}

// A channel's pipeline: the file to the audio output.
GstElement *buildPlayer(const QString &path)
{
    GstElement *sink = makeAudioSink();
    if (!sink)
        sink = gst_element_factory_make("autoaudiosink", nullptr);
    return buildPipeline(path, sink);
}

// Waits for a pending preroll; false when the pipeline cannot pause or reported an error.
bool waitPrerolled(GstElement *pipeline)
{
    GstState state = GST_STATE_VOID_PENDING;
    const GstStateChangeReturn r = gst_element_get_state(pipeline, &state, nullptr, kOpenTimeout);
    return r != GST_STATE_CHANGE_FAILURE && r != GST_STATE_CHANGE_ASYNC && state >= GST_STATE_PAUSED;
}

class GstInterpreter final : public MediaBackend
{
public:
    ~GstInterpreter() override
    {
        m_aliases.clear();
        qDeleteAll(m_players);
        for (const Decoded &d : std::as_const(m_decoded))
            ::close(d.fd);
    }

    int count() const { return int(m_aliases.size()); }
    int kept() const { return int(m_players.size()); }

    // Drops every pipeline no alias holds; those in use go when they are closed.
    void dropIdle()
    {
        for (auto it = m_players.begin(); it != m_players.end();) {
            if (!(*it)->inUse) {
                delete *it;
                it = m_players.erase(it);
            } else {
                ++it;
            }
        }
    }

    qint32 open(const QString &file, MediaType, const QString &spoken, Wait) override
    {
        // The file's bytes say what it is; an open always waits for the preroll.
        const QString alias = spoken.toLower();
        if (m_aliases.contains(alias))
            return MciAliasInUse;
        if (!ensureGStreamer())
            return MciNoMediaService;
        const QString path = QFileInfo(file).absoluteFilePath();
        FileStamp stamp;
        if (!stampOf(path, stamp))
            return MciOpenFailed;

        Player *player = findKept(alias, path);
        if (player && (player->stamp != stamp || drainBus(player->pipeline) || !waitPrerolled(player->pipeline))) {
            discard(player);
            player = nullptr;
        }
        if (!player) {
            // Checked here, once per file and not at every replay: the check reads a MIDI file whole.
            const SoundFileCheck::Kind kind = SoundFileCheck::check(path);
            if (kind == SoundFileCheck::Kind::None) {
                qCDebug(lcMedia) << "not a sound we play:" << file;
                return MciOpenFailed;
            }
            QString source = path;
            const bool midi = kind == SoundFileCheck::Kind::Midi;
            if (midi)
                source = decodedMidi(path, stamp);
            player = create(alias, path, stamp, source.isEmpty() ? path : source);
            if (!player && !source.isEmpty()) {
                source.clear(); // the memory file cannot be reopened (no /proc): synthesise as it plays
                player = create(alias, path, stamp, path);
            }
            if (!player)
                return MciOpenFailed;
            player->midi = midi && source.isEmpty();
        }
        player->inUse = true;
        player->lastUse = ++m_clock;
        m_aliases.insert(alias, player);
        return MciOk;
    }

    qint32 close(const QString &alias) override
    {
        Player *p = m_aliases.take(alias.toLower());
        if (!p)
            return MciOk;
        p->inUse = false;
        p->lastUse = ++m_clock;
        if (p->failed || p->generation != sinkGeneration()) {
            discard(p);
            return MciOk;
        }
        // Paused, its sound stops at once; rewound, it prerolls the start for the next open.
        gst_element_set_state(p->pipeline, GST_STATE_PAUSED);
        p->atStart = gst_element_seek_simple(p->pipeline, GST_FORMAT_TIME,
                                             GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), 0);
        if (!p->atStart) {
            discard(p);
            return MciOk;
        }
        trimPool();
        return MciOk;
    }

    qint32 stop(const QString &alias) override
    {
        Player *p = m_aliases.value(alias.toLower());
        if (!p)
            return MciUnknownAlias;
        gst_element_set_state(p->pipeline, GST_STATE_PAUSED);
        return MciOk;
    }

    qint32 play(const QString &alias, bool fromStart, Wait wait) override
    {
        Player *p = m_aliases.value(alias.toLower());
        if (!p)
            return MciUnknownAlias;

        // A stale EOS left from the last play would end the wait at once.
        if (drainBus(p->pipeline))
            p->failed = true;
        if (fromStart && !p->atStart &&
            !gst_element_seek_simple(p->pipeline, GST_FORMAT_TIME,
                                     GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), 0))
            p->failed = true;
        p->atStart = false;
        if (p->failed || gst_element_set_state(p->pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
            p->failed = true;
            return MciPlayFailed;
        }
        if (wait == Wait::No)
            return MciOk;
        const qint32 r = waitForEnd(p->pipeline);
        if (r != MciOk)
            p->failed = true;
        return r;
    }

private:
    Player *findKept(const QString &alias, const QString &path) const
    {
        for (Player *p : m_players)
            if (!p->inUse && p->alias == alias && p->path == path && p->generation == sinkGeneration())
                return p;
        return nullptr;
    }

    // The wave audio a MIDI file decodes to, as a path GStreamer opens; empty when it plays through a
    // synthesiser of its own.
    QString decodedMidi(const QString &path, const FileStamp &stamp)
    {
        auto it = m_decoded.find(path);
        if (it != m_decoded.end() && it->stamp != stamp) {
            ::close(it->fd);
            m_decoded.erase(it);
            it = m_decoded.end();
        }
        if (it == m_decoded.end()) {
            Decoded d;
            d.stamp = stamp;
            d.fd = decodeMidi(path, d.bytes);
            if (d.fd < 0) {
                qCDebug(lcMedia) << "MIDI file not decoded ahead; it plays through its own synthesiser:" << path;
                return QString();
            }
            it = m_decoded.insert(path, d);
        }
        it->lastUse = ++m_clock;
        const QString source = QStringLiteral("/proc/self/fd/%1").arg(it->fd);
        trimDecoded(path);
        return source;
    }

    // An open pipeline holds the memory file itself, so a decoded file can go while it plays.
    void trimDecoded(const QString &keep)
    {
        for (;;) {
            qint64 total = 0;
            auto oldest = m_decoded.end();
            for (auto it = m_decoded.begin(); it != m_decoded.end(); ++it) {
                total += it->bytes;
                if (it.key() != keep && (oldest == m_decoded.end() || it->lastUse < oldest->lastUse))
                    oldest = it;
            }
            if (total <= kDecodedMidiBudget || oldest == m_decoded.end())
                return;
            ::close(oldest->fd);
            m_decoded.erase(oldest);
        }
    }

    Player *create(const QString &alias, const QString &path, const FileStamp &stamp, const QString &source)
    {
        GstElement *pipeline = buildPlayer(source);
        if (!pipeline)
            return nullptr;
        auto *p = new Player;
        p->pipeline = pipeline;
        p->alias = alias;
        p->path = path;
        p->stamp = stamp;
        p->generation = sinkGeneration();
        gst_element_set_state(pipeline, GST_STATE_PAUSED);
        if (!waitPrerolled(pipeline) || drainBus(pipeline)) {
            qCDebug(lcMedia) << "cannot open" << path;
            delete p;
            return nullptr;
        }
        p->atStart = true;
        m_players.append(p);
        return p;
    }

    void discard(Player *p)
    {
        m_players.removeOne(p);
        delete p;
    }

    // Keeps at most kPoolSize pipelines that no alias holds, kMidiPoolSize of them MIDI ones, the
    // least recently used going first.
    void trimPool()
    {
        for (;;) {
            Player *oldest = nullptr, *oldestMidi = nullptr;
            int idle = 0, idleMidi = 0;
            for (Player *p : std::as_const(m_players)) {
                if (p->inUse)
                    continue;
                ++idle;
                if (!oldest || p->lastUse < oldest->lastUse)
                    oldest = p;
                if (p->midi) {
                    ++idleMidi;
                    if (!oldestMidi || p->lastUse < oldestMidi->lastUse)
                        oldestMidi = p;
                }
            }
            if (idleMidi > kMidiPoolSize)
                discard(oldestMidi);
            else if (idle > kPoolSize)
                discard(oldest);
            else
                return;
        }
    }

    // Blocks on the bus until the end of the stream, an error or the limit of a synchronous play.
    // No window events run meanwhile.
    static qint32 waitForEnd(GstElement *p)
    {
        GstBus *bus = gst_element_get_bus(p);
        gint64 duration = -1;
        if (!gst_element_query_duration(p, GST_FORMAT_TIME, &duration))
            duration = -1;
        gint64 lastPos = -1;
        bool advanced = false;
        QElapsedTimer still, total;
        still.start();
        total.start();
        qint32 result = MciOk;
        for (;;) {
            GstMessage *msg =
                gst_bus_timed_pop_filtered(bus, 50 * GST_MSECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
            if (msg) {
                result = GST_MESSAGE_TYPE(msg) == GST_MESSAGE_ERROR ? MciPlayFailed : MciOk;
                gst_message_unref(msg);
                break;
            }
            // A sound longer than the limit goes on playing, as an asynchronous one would: the
            // interface is not held for the whole of a long piece of music.
            if (total.elapsed() >= synchronousLimitMs()) {
                qCDebug(lcMedia) << "synchronous play reached its limit; returning";
                break;
            }
            gint64 pos = -1;
            if (gst_element_query_position(p, GST_FORMAT_TIME, &pos) && pos != lastPos) {
                advanced = advanced || lastPos >= 0;
                lastPos = pos;
                still.restart();
                continue;
            }
            // A position that stands still means a stalled output; where the position cannot be
            // read at all, the length (when known) says how long to wait.
            const bool stalled = !advanced && duration > 0 ? total.elapsed() > duration / GST_MSECOND + kStallMs
                                                           : still.elapsed() > kStallMs;
            if (stalled) {
                qCDebug(lcMedia) << "playback stalled; giving up the wait";
                gst_element_set_state(p, GST_STATE_PAUSED);
                result = MciPlayFailed;
                break;
            }
        }
        gst_object_unref(bus);
        return result;
    }

    struct Decoded
    {
        FileStamp stamp;
        int fd = -1;
        qint64 bytes = 0;
        quint64 lastUse = 0;
    };

    QHash<QString, Player *> m_aliases;
    QList<Player *> m_players;         // every pipeline, in use or kept
    QHash<QString, Decoded> m_decoded; // MIDI files decoded to wave audio, by path
    quint64 m_clock = 0;
};

GstInterpreter &interpreter()
{
    static GstInterpreter instance;
    return instance;
}

MediaBackend *&currentBackend()
{
    static MediaBackend *backend = nullptr;
    return backend;
}

// open <file> [type <type>] alias <alias> [wait]
qint32 sendOpen(MediaBackend &backend, const QStringList &w)
{
    static const QList<std::pair<QString, MediaType>> types{{QStringLiteral("waveaudio"), MediaType::WaveAudio},
                                                            {QStringLiteral("mpegvideo"), MediaType::MpegVideo},
                                                            {QStringLiteral("sequencer"), MediaType::Sequencer}};
    if (w.size() < 2)
        return MciMalformed;
    MediaType type = MediaType::Unnamed;
    QString alias;
    Wait wait = Wait::No;
    for (int i = 2; i < w.size(); ++i) {
        const QString word = w.at(i).toLower();
        if (word == u"type" && i + 1 < w.size()) {
            const QString name = w.at(++i).toLower();
            const auto found =
                std::find_if(types.cbegin(), types.cend(), [&](const auto &t) { return t.first == name; });
            if (found == types.cend())
                return MciMalformed;
            type = found->second;
        } else if (word == u"alias" && i + 1 < w.size()) {
            alias = w.at(++i);
        } else if (word == u"wait") {
            wait = Wait::Yes;
        } else {
            return MciMalformed;
        }
    }
    return alias.isEmpty() ? MciMalformed : backend.open(w.at(1), type, alias, wait);
}

// play <alias> [from 0] [wait]
qint32 sendPlay(MediaBackend &backend, const QString &alias, const QStringList &rest)
{
    Wait wait = Wait::No;
    bool fromStart = false;
    for (int i = 0; i < rest.size(); ++i) {
        const QString word = rest.at(i).toLower();
        if (word == u"wait") {
            wait = Wait::Yes;
        } else if (word == u"from" && i + 1 < rest.size()) {
            bool ok = false;
            const qint64 from = rest.at(++i).toLongLong(&ok);
            if (!ok || from != 0)
                return MciMalformed;
            fromStart = true;
        } else {
            return MciMalformed;
        }
    }
    return backend.play(alias, fromStart, wait);
}

} // namespace

std::optional<QByteArray> decodeFile(const QString &path, int rate, int channels, qint64 maxMs)
{
    if (rate <= 0 || channels <= 0 || maxMs <= 0 || !ensureGStreamer())
        return std::nullopt;
    if (SoundFileCheck::check(path) == SoundFileCheck::Kind::None)
        return std::nullopt;
    GstElement *sink = gst_element_factory_make("appsink", nullptr);
    GstElement *pipeline = buildPipeline(QFileInfo(path).absoluteFilePath(), sink);
    if (!pipeline)
        return std::nullopt;
    GstCaps *caps =
        gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "layout", G_TYPE_STRING, "interleaved",
                            "rate", G_TYPE_INT, rate, "channels", G_TYPE_INT, channels, nullptr);
    g_object_set(sink, "caps", caps, "sync", FALSE, nullptr);
    gst_caps_unref(caps);
    std::optional<QByteArray> out;
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE) {
        QByteArray pcm;
        const qint64 limit = maxMs * rate / 1000 * channels * 2;
        if (pullAll(pipeline, sink, pcm, limit) && !pcm.isEmpty())
            out = pcm;
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return out;
}

bool ensureGStreamer()
{
    static const bool ok = [] {
        GError *error = nullptr;
        if (!gst_init_check(nullptr, nullptr, &error)) {
            qCDebug(lcMedia) << "GStreamer unavailable:" << (error ? error->message : "");
            g_clear_error(&error);
            return false;
        }
        // Other MIDI synthesisers need patch sets we do not install; the SoundFont one is ours.
        GstRegistry *registry = gst_registry_get();
        if (GstPluginFeature *f = gst_registry_lookup_feature(registry, "fluiddec")) {
            gst_plugin_feature_set_rank(f, GST_RANK_PRIMARY + 1);
            gst_object_unref(f);
        }
        // The automatic output tries every ranked sink for each new pipeline. OpenAL adds nothing
        // the sound server's and ALSA's own sinks do not, and without a sound server it prints an
        // error line at every try.
        for (const char *name : {"wildmididec", "openalsink"}) {
            if (GstPluginFeature *f = gst_registry_lookup_feature(registry, name)) {
                gst_plugin_feature_set_rank(f, GST_RANK_NONE);
                gst_object_unref(f);
            }
        }
        return true;
    }();
    return ok;
}

qint32 mciSendString(const QString &command)
{
    MediaBackend &backend = currentBackend() ? *currentBackend() : interpreter();
    QStringList w;
    if (!tokenize(command, w) || w.isEmpty())
        return MciMalformed;
    const QString verb = w.at(0).toLower();
    if (verb == u"open")
        return sendOpen(backend, w);
    if (w.size() < 2)
        return MciMalformed;
    const QString &alias = w.at(1);
    if (verb == u"close")
        return w.size() == 2 ? backend.close(alias) : MciMalformed;
    if (verb == u"stop")
        return w.size() == 2 ? backend.stop(alias) : MciMalformed;
    if (verb == u"play")
        return sendPlay(backend, alias, w.mid(2));
    return MciMalformed;
}

MediaBackend *setMediaBackend(MediaBackend *backend)
{
    MediaBackend *previous = currentBackend();
    currentBackend() = backend;
    return previous;
}

MediaBackend &gstreamerBackend()
{
    return interpreter();
}

int openAliasCount()
{
    return interpreter().count();
}

int keptPipelineCount()
{
    return interpreter().kept();
}

int synthesiserCount()
{
    return synthesisers();
}

qint64 synchronousPlayLimitMs()
{
    return synchronousLimitMs();
}

void setSynchronousPlayLimit(qint64 ms)
{
    synchronousLimitMs() = ms > 0 ? ms : kDefaultSynchronousLimitMs;
}

void setAudioSinkFactory(AudioSinkFactory factory)
{
    sinkFactory() = std::move(factory);
    ++sinkGeneration();
    interpreter().dropIdle();
}

GstElement *makeAudioSink()
{
    if (!sinkFactory() || !ensureGStreamer())
        return nullptr;
    return sinkFactory()();
}

} // namespace ApiLib
