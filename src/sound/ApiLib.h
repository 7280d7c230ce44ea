// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <optional>

typedef struct _GstElement GstElement;

// ApiLib: the media service. The sound channels (mdlSndAPI) speak the classic command strings
//   open "<file>" type waveaudio|mpegvideo|sequencer alias <alias> wait
//   play <alias> from 0 [wait]
//   stop <alias>
//   close <alias>
// which mciSendString reads once into the typed operations of a MediaBackend; the real one carries
// them out on GStreamer. An alias opens a decoding pipeline for its file; a closed alias's pipeline
// is kept, paused at the start, so the next open of the same file on the same alias replays it
// without decoding anew (a few pipelines, the least recently used going first). A short MIDI file
// is synthesised once to wave audio in memory, which every alias then plays. Only regular files
// holding wave audio, MPEG audio or MIDI are opened, and only the elements those need are plugged.
// Everything runs on the calling (UI) thread; a play that waits blocks on the pipeline's bus
// without letting window events run, and gives up after the synchronous play limit.
namespace ApiLib {

// Results of mciSendString. Zero is success; callers in this program only test for nonzero.
enum MciResult : qint32 {
    MciOk = 0,
    MciMalformed = 1,      // not a command of the list above
    MciUnknownAlias = 2,   // play/stop/close of an alias that is not open (close of one is not an error)
    MciAliasInUse = 3,     // open on an alias that is already open
    MciOpenFailed = 4,     // not a regular file of wave audio, MPEG audio or MIDI, or it cannot be decoded
    MciPlayFailed = 5,     // the pipeline refused to play, or reported an error while playing
    MciNoMediaService = 6, // GStreamer could not be initialised
};

// The type a command names; the file's own bytes decide how it is decoded.
enum class MediaType {
    Unnamed, // no "type" given
    WaveAudio,
    MpegVideo,
    Sequencer,
};

// Whether the operation returns only once it is done: an open always does; a play waits for the
// end of the sound (or the synchronous play limit).
enum class Wait : bool { No, Yes };

// The operations of the media service, as the commands name them. Aliases are told apart without
// regard to case and are given as spoken. The real one is the GStreamer interpreter; ved4-render
// has one that mixes into its recording's sound track, and tests fakes that keep what they are
// asked.
class MediaBackend
{
public:
    virtual ~MediaBackend() = default;
    virtual qint32 open(const QString &file, MediaType type, const QString &alias, Wait wait) = 0;
    // From the start, or from where the sound was stopped.
    virtual qint32 play(const QString &alias, bool fromStart, Wait wait) = 0;
    virtual qint32 stop(const QString &alias) = 0;
    // Not an error for an alias that is not open.
    virtual qint32 close(const QString &alias) = 0;
};

// Splits a command into its words; a word in double quotes may hold blanks. False for an
// unclosed quote.
bool tokenize(const QString &command, QStringList &words);

// Reads one command and carries it out on the current backend (MciMalformed for one that is not
// of the list above). Never shows anything, never throws.
qint32 mciSendString(const QString &command);

// Replaces the backend (nullptr = the GStreamer interpreter again). Returns the previous one
// (nullptr when it was the GStreamer interpreter). The caller keeps ownership of its backend.
MediaBackend *setMediaBackend(MediaBackend *backend);

// The GStreamer interpreter itself, for tests and benchmarks that want it whatever is installed.
MediaBackend &gstreamerBackend();

// Number of aliases the GStreamer interpreter holds open.
int openAliasCount();
// Number of pipelines it holds, open aliases' and kept ones together.
int keptPipelineCount();
// Number of MIDI synthesisers made so far: a MIDI file of up to 10 s is decoded once, with one
// synthesiser, to wave audio that every channel then plays.
int synthesiserCount();

// A synchronous play ("play … wait") returns after this long even when the sound goes on; the sound
// then plays on as an asynchronous one. ms <= 0 restores the default.
constexpr qint64 kDefaultSynchronousLimitMs = 60000;
void setSynchronousPlayLimit(qint64 ms);
qint64 synchronousPlayLimitMs();

// Initialises GStreamer once (also ranks fluiddec above the other MIDI synthesisers and takes the
// OpenAL sink out of the automatic output's choice).
// False when GStreamer cannot be used; then every command fails with MciNoMediaService.
bool ensureGStreamer();

// A sound file decoded whole, as a channel would play it (MIDI through the same synthesiser at the
// same gain), to 16-bit interleaved samples at rate and channels; at most maxMs of it. Nothing for
// a file that is not a regular file of wave audio, MPEG audio or MIDI, or cannot be decoded. For
// recordings, which mix the sounds themselves instead of playing them.
std::optional<QByteArray> decodeFile(const QString &path, int rate, int channels, qint64 maxMs);

// Audio output seam shared by the media channels and the speech engine. The factory returns a
// new floating sink element for each pipeline; without one, the automatic output (autoaudiosink,
// which falls back to a fake sink running in real time when there is no sound card) is used.
// Tests install "fakesink sync=true" here to count what reaches the output. Changing the factory
// drops the kept pipelines, whose sinks came from the old one.
using AudioSinkFactory = std::function<GstElement *()>;
void setAudioSinkFactory(AudioSinkFactory factory);
// A new sink from the factory, or nullptr when none is set.
GstElement *makeAudioSink();

} // namespace ApiLib
