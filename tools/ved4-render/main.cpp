// SPDX-License-Identifier: MIT
// ved4-render: the display unit for a route, from a settings file: one picture of a stop, or a
// recording of route setting and the steps after it, frame by frame with its sound (ved4-render --help).
// Runs the program's own start-up and route setting offscreen on a clock of its own: the sounds
// and announcements go to the recording's sound track, never to a sound card. A message box the
// program would show is printed instead, and the tool ends with 1. The settings file is only read.
#include <QApplication>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <unistd.h>

#include "AudioTrack.h"
#include "EndSignals.h"
#include "Recording.h"
#include "Render.h"
#include "Timeline.h"
#include "Trip.h"
#include "VideoFile.h"
#include "app/Windows.h"
#include "base/AppInfo.h"
#include "base/InputFile.h"
#include "core/Form1.h"
#include "core/frmCtl.h"
#include "core/startup.h"
#include "display/DotFont.h"
#include "settings/mdlIniIoEx.h"
#include "sound/ApiLib.h"
#include "sound/JaSpeechEngine.h"
#include "sound/SpeechSettings.h"
#include "sound/mdlM_Tape.h"
#include "supportlib/MsgBox.h"

namespace {

// Ends at once, as the program itself ends: a scroll cycle of the stop-name display may still
// be running in a nested loop, and nothing here is to be saved (the settings file least of all).
[[noreturn]] void endNow(int code)
{
    std::fflush(nullptr);
    std::_Exit(code);
}

// The offscreen platform says, window by window, what it cannot do (raise, masks, …): true of
// every picture this tool takes and of no use to its user.
void quietPlatformNotes(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.startsWith(QLatin1String("This plugin does not support")) ||
        message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR")))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

// A file the user named that the program would pass over in silence is a mistake here.
bool readable(const QString &path, const char *what, qint64 limit)
{
    InputFile::Result refusal;
    const int fd = InputFile::open(path, &refusal);
    if (fd < 0) {
        std::fprintf(stderr, "ved4-render: cannot read the %s %s: %s\n", what, qPrintable(path),
                     qPrintable(InputFile::describe(refusal, limit)));
        return false;
    }
    ::close(fd);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietPlatformNotes);
    QApplication app(argc, argv);
    // Before anything is written; a signal until the first frame ends the render there.
    Render::EndSignals::install();
    QApplication::setQuitOnLastWindowClosed(false);

    QString error;
    bool help = false;
    const std::optional<Render::Options> parsed =
        Render::parseArguments(QApplication::arguments().mid(1), error, &help);
    if (help) {
        std::fputs(Render::helpText().toUtf8().constData(), stdout);
        return 0;
    }
    if (!parsed) {
        std::fprintf(stderr, "ved4-render: %s\n%sved4-render --help tells more\n", qPrintable(error),
                     qPrintable(Render::usage()));
        return 2;
    }
    const Render::Options &options = *parsed;
    const QString settingsFile = Render::settingsFile(options);
    if (options.settingsFile.isEmpty() && !QFileInfo::exists(settingsFile)) {
        std::fprintf(stderr,
                     "ved4-render: no settings file: give --settings FILE.in4 (the program's own, %s, is not there "
                     "yet: %s writes it)\n",
                     qPrintable(settingsFile),
                     AppInfo::installedDataFolder().isEmpty() ? "make run" : "ved4's first run");
        return 1;
    }
    if (!readable(settingsFile, "settings file", mdlIniIoEx::kMaxFileBytes) ||
        (!options.speechFile.isEmpty() &&
         !readable(options.speechFile, "speech settings", SpeechSettings::kMaxFileBytes)))
        return 1;
    const QString misfit = SettingsCodec::misfit(mdlIniIoEx::readFileBytes(settingsFile).bytes);
    if (!misfit.isEmpty()) {
        std::fprintf(stderr, "ved4-render: %s is not a settings file: %s\n", qPrintable(settingsFile),
                     qPrintable(misfit));
        return 1;
    }
    if (!options.video.isEmpty()) {
        const QString missing = Render::VideoFile::missingFor(options.video);
        if (!missing.isEmpty()) {
            std::fprintf(stderr, "ved4-render: %s\n", qPrintable(missing));
            return 1;
        }
    }
    // The unit would quietly draw its outline face or Japanese alone: a recording made for them says so.
    if ((options.dotFont && !DotFont::available()) || (options.englishNames && !DotFont::latinAvailable())) {
        std::fprintf(stderr, "ved4-render: %s needs the 16-dot font: install xfonts-shinonome\n",
                     options.dotFont ? "--dot-font" : "--english-names");
        return 1;
    }

    AppInfo::installFontSubstitutions();
    AppInfo::installTranslations();

    // A picture is one frame once everything is done; a recording at least one.
    // A trip ends when it has been seen to end.
    const qint64 frameCount =
        options.trip          ? Render::Recording::kOpenEnded
        : options.recording() ? std::max<qint64>(1, (options.durationNs * options.fps + 500'000'000) / 1'000'000'000)
                              : 0;
    Render::AudioTrack track;
    Render::Recording recording(
        options.fps, frameCount,
        [background = options.background] { return Render::Shot(Windows::form1(), background); }, track,
        [](int code) { endNow(code); });
    Clock::install(&recording);
    Render::RecordedMedia media(track, recording);
    ApiLib::setMediaBackend(&media);
    JaSpeechEngine::Paths speechPaths;
    speechPaths.settingsFile = Render::speechSettingsFile(options);
    const bool announces =
        options.trip || std::any_of(options.steps.cbegin(), options.steps.cend(), [](const Render::Step &s) {
            return s.kind == Render::Step::Kind::Tape || s.kind == Render::Step::Kind::TapeBack;
        });
    mdlM_Tape::setSpeechEngineFactory([&]() -> std::unique_ptr<SpeechEngine> {
        std::unique_ptr<JaSpeechEngine> engine = JaSpeechEngine::create(speechPaths);
        if (!engine)
            return nullptr;
        return std::make_unique<Render::RecordedSpeech>(std::move(engine), track, recording, announces);
    });
    MsgBox::setHook(
        [&recording](const MsgBox::Request &request) -> QMessageBox::StandardButton { recording.fail(request.text); });
    mdlIniIoEx::setIniFilePath(QFileInfo(settingsFile).absoluteFilePath());

    Form1 *form = startUp();
    if (options.scale != 1 || options.background || options.dotFont || options.englishNames) {
        // The view menu's own scale, keying colour, face and English names, never saved.
        ViewSettings view = form->view();
        view.scale = options.scale;
        view.backdrop = options.backdrop;
        if (options.dotFont)
            view.face = ViewSettings::DotFace::Shinonome16;
        view.englishNames = options.englishNames;
        form->applyView(view);
    }
    form->show();
    if (announces && !Windows::ctl()->tape().SpeechUsable())
        std::fprintf(stderr, "ved4-render: the speech engine cannot start; the announcement buttons do nothing\n");

    if (!options.output.isEmpty())
        recording.addOutput(std::make_unique<Render::PictureOutput>(options.output));
    if (!options.frames.isEmpty()) {
        // A trip's frames are numbered for the longest recording, so that they sort by name.
        auto frames = std::make_unique<Render::FramesOutput>(
            options.frames, options.trip ? Render::Recording::maxFrames(options.fps) : frameCount);
        // The recording's, so that a failure to open takes back what was begun.
        Render::FramesOutput &opening = *frames;
        recording.addOutput(std::move(frames));
        if (!opening.open(&error))
            recording.fail(error);
    }
    if (!options.video.isEmpty()) {
        const QSize size = Render::VideoFile::frameSize(form->size());
        std::unique_ptr<Render::VideoFile> file =
            Render::VideoFile::create(options.video, size.width(), size.height(), options.fps,
                                      Render::AudioTrack::kRate, Render::AudioTrack::kChannels, &error);
        if (!file)
            recording.fail(error);
        recording.addOutput(std::make_unique<Render::VideoOutput>(std::move(file), size));
    }
    std::unique_ptr<Render::Trip> trip =
        options.trip ? std::make_unique<Render::Trip>(options, recording, track) : nullptr;
    recording.setActions(Render::buildTimeline(
        options, [&recording](const QString &why) { recording.fail(why); }, trip.get()));
    recording.start();
    return QApplication::exec();
}
