// SPDX-License-Identifier: MIT
#include "sound/ApiLib.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QStringList>

#include <gst/gst.h>

Q_LOGGING_CATEGORY(lcMedia, "ved4.sound.media", QtWarningMsg)

namespace ApiLib {
namespace {

// fluiddec's own synth-gain of 0.2 is far quieter than any wave file a user chooses.
constexpr double kMidiSynthGain = 1.0;
// How long a preroll may take before the open is given up.
constexpr GstClockTime kOpenTimeout = 10 * GST_SECOND;
// A play that waits gives up when the position has not moved for this long (a stalled sink).
constexpr qint64 kStallMs = 4000;
// playbin flags: audio and software volume only, so an MP3 opened as "mpegvideo" never asks for a
// video sink.
constexpr guint kPlayFlagAudio = 1u << 1;
constexpr guint kPlayFlagSoftVolume = 1u << 4;

AudioSinkFactory &sinkFactory()
{
    static AudioSinkFactory factory;
    return factory;
}

// Splits a command into words; a word in double quotes may hold blanks.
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

void setupElement(GstElement * /*playbin*/, GstElement *element, gpointer /*data*/)
{
    GstElementFactory *factory = gst_element_get_factory(element);
    if (factory && g_strcmp0(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)), "fluiddec") == 0)
        g_object_set(element, "synth-gain", kMidiSynthGain, nullptr);
}

void drainBus(GstElement *pipeline)
{
    GstBus *bus = gst_element_get_bus(pipeline);
    while (GstMessage *msg = gst_bus_pop(bus))
        gst_message_unref(msg);
    gst_object_unref(bus);
}

// True when the bus holds an error now.
bool busHasError(GstElement *pipeline)
{
    GstBus *bus = gst_element_get_bus(pipeline);
    bool error = false;
    while (GstMessage *msg = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR)) {
        error = true;
        gst_message_unref(msg);
    }
    gst_object_unref(bus);
    return error;
}

class GstInterpreter final : public MediaBackend
{
public:
    ~GstInterpreter() override
    {
        for (GstElement *p : std::as_const(m_aliases)) {
            gst_element_set_state(p, GST_STATE_NULL);
            gst_object_unref(p);
        }
    }

    qint32 send(const QString &command) override
    {
        QStringList w;
        if (!tokenize(command, w) || w.isEmpty())
            return MciMalformed;
        const QString verb = w.at(0).toLower();
        if (verb == u"open")
            return open(w);
        if (w.size() < 2)
            return MciMalformed;
        const QString alias = w.at(1).toLower();
        if (verb == u"close")
            return w.size() == 2 ? close(alias) : MciMalformed;
        if (verb == u"stop")
            return w.size() == 2 ? stop(alias) : MciMalformed;
        if (verb == u"play")
            return play(alias, w.mid(2));
        return MciMalformed;
    }

    int count() const { return int(m_aliases.size()); }

private:
    qint32 open(const QStringList &w)
    {
        // open <file> [type <type>] alias <alias> [wait]
        if (w.size() < 2)
            return MciMalformed;
        const QString file = w.at(1);
        QString alias;
        for (int i = 2; i < w.size(); ++i) {
            const QString word = w.at(i).toLower();
            if (word == u"type" && i + 1 < w.size()) {
                const QString type = w.at(++i).toLower();
                if (type != u"waveaudio" && type != u"mpegvideo" && type != u"sequencer")
                    return MciMalformed;
            } else if (word == u"alias" && i + 1 < w.size()) {
                alias = w.at(++i).toLower();
            } else if (word != u"wait") {
                return MciMalformed;
            }
        }
        if (alias.isEmpty())
            return MciMalformed;
        if (m_aliases.contains(alias))
            return MciAliasInUse;
        if (!ensureGStreamer())
            return MciNoMediaService;
        const QFileInfo info(file);
        if (!info.isFile() || !info.isReadable())
            return MciOpenFailed;

        GstElement *playbin = gst_element_factory_make("playbin", nullptr);
        if (!playbin)
            return MciNoMediaService;
        gst_object_ref_sink(playbin);
        gchar *uri = gst_filename_to_uri(QFile::encodeName(info.absoluteFilePath()).constData(), nullptr);
        g_object_set(playbin, "uri", uri, "flags", kPlayFlagAudio | kPlayFlagSoftVolume, nullptr);
        g_free(uri);
        if (GstElement *sink = makeAudioSink())
            g_object_set(playbin, "audio-sink", sink, nullptr);
        g_signal_connect(playbin, "element-setup", G_CALLBACK(setupElement), nullptr);

        GstStateChangeReturn r = gst_element_set_state(playbin, GST_STATE_PAUSED);
        if (r == GST_STATE_CHANGE_ASYNC)
            r = gst_element_get_state(playbin, nullptr, nullptr, kOpenTimeout);
        if (r == GST_STATE_CHANGE_FAILURE || r == GST_STATE_CHANGE_ASYNC || busHasError(playbin)) {
            qCDebug(lcMedia) << "cannot open" << file;
            gst_element_set_state(playbin, GST_STATE_NULL);
            gst_object_unref(playbin);
            return MciOpenFailed;
        }
        m_aliases.insert(alias, playbin);
        return MciOk;
    }

    qint32 close(const QString &alias)
    {
        GstElement *p = m_aliases.take(alias);
        if (!p)
            return MciOk;
        gst_element_set_state(p, GST_STATE_NULL);
        gst_object_unref(p);
        return MciOk;
    }

    qint32 stop(const QString &alias)
    {
        GstElement *p = m_aliases.value(alias);
        if (!p)
            return MciUnknownAlias;
        gst_element_set_state(p, GST_STATE_PAUSED);
        return MciOk;
    }

    qint32 play(const QString &alias, const QStringList &rest)
    {
        bool wait = false;
        bool fromStart = false;
        for (int i = 0; i < rest.size(); ++i) {
            const QString word = rest.at(i).toLower();
            if (word == u"wait") {
                wait = true;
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
        GstElement *p = m_aliases.value(alias);
        if (!p)
            return MciUnknownAlias;

        // A stale EOS left from the last play would end the wait at once.
        drainBus(p);
        if (fromStart) {
            GstState state = GST_STATE_VOID_PENDING;
            gst_element_get_state(p, &state, nullptr, 0);
            if (state != GST_STATE_PAUSED && state != GST_STATE_PLAYING) {
                gst_element_set_state(p, GST_STATE_PAUSED);
                gst_element_get_state(p, nullptr, nullptr, kOpenTimeout);
            }
            gst_element_seek_simple(p, GST_FORMAT_TIME, GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), 0);
        }
        if (gst_element_set_state(p, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
            return MciPlayFailed;
        return wait ? waitForEnd(p) : MciOk;
    }

    // Blocks on the bus until the end of the stream or an error. No window events run meanwhile.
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

    QHash<QString, GstElement *> m_aliases;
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

} // namespace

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
        if (GstPluginFeature *f = gst_registry_lookup_feature(registry, "wildmididec")) {
            gst_plugin_feature_set_rank(f, GST_RANK_NONE);
            gst_object_unref(f);
        }
        return true;
    }();
    return ok;
}

qint32 mciSendString(const QString &command)
{
    MediaBackend *backend = currentBackend();
    return backend ? backend->send(command) : interpreter().send(command);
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

void setAudioSinkFactory(AudioSinkFactory factory)
{
    sinkFactory() = std::move(factory);
}

GstElement *makeAudioSink()
{
    if (!sinkFactory() || !ensureGStreamer())
        return nullptr;
    return sinkFactory()();
}

} // namespace ApiLib
