// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

typedef struct _GstElement GstElement;

// ApiLib: our own media command interpreter. It takes the classic command strings as they stand
//   open "<file>" type waveaudio|mpegvideo|sequencer alias <alias> wait
//   play <alias> from 0 [wait]
//   stop <alias>
//   close <alias>
// and carries them out on GStreamer, one playbin per alias. Everything runs on the calling
// (UI) thread; "wait" blocks on the pipeline's bus without letting window events run.
namespace ApiLib {

// Results of mciSendString. Zero is success; callers in this program only test for nonzero.
enum MciResult : qint32 {
    MciOk = 0,
    MciMalformed = 1,      // not a command of the list above
    MciUnknownAlias = 2,   // play/stop/close of an alias that is not open (close of one is not an error)
    MciAliasInUse = 3,     // open on an alias that is already open
    MciOpenFailed = 4,     // the file cannot be opened or decoded
    MciPlayFailed = 5,     // the pipeline refused to play, or reported an error while playing
    MciNoMediaService = 6, // GStreamer could not be initialised
};

// Where the command strings go. The real one is the GStreamer interpreter; tests install a
// recording fake to check which commands a caller sends.
class MediaBackend
{
public:
    virtual ~MediaBackend() = default;
    virtual qint32 send(const QString &command) = 0;
};

// Sends one command to the current backend. Never shows anything, never throws.
qint32 mciSendString(const QString &command);

// Replaces the backend (nullptr = the GStreamer interpreter again). Returns the previous one
// (nullptr when it was the GStreamer interpreter). The caller keeps ownership of its backend.
MediaBackend *setMediaBackend(MediaBackend *backend);

// The GStreamer interpreter itself, for tests and benchmarks that want it whatever is installed.
MediaBackend &gstreamerBackend();

// Number of aliases the GStreamer interpreter holds open.
int openAliasCount();

// Initialises GStreamer once (also ranks fluiddec above the other MIDI synthesisers).
// False when GStreamer cannot be used; then every command fails with MciNoMediaService.
bool ensureGStreamer();

// Audio output seam shared by the media channels and the speech engine. The factory returns a
// new floating sink element for each pipeline; without one, playbin's default (autoaudiosink,
// which falls back to a fake sink running in real time when there is no sound card) is used.
// Tests install "fakesink sync=true" here to count what reaches the output.
using AudioSinkFactory = std::function<GstElement *()>;
void setAudioSinkFactory(AudioSinkFactory factory);
// A new sink from the factory, or nullptr when none is set.
GstElement *makeAudioSink();

} // namespace ApiLib
