// SPDX-License-Identifier: MIT
// ved4-render: a picture of the display unit for a route and a stop, from a settings file.
//   ved4-render --settings FILE.in4 --route R [--section S] [--stop N] [--backlight 0|1|2]
//               [--late-night] -o OUT.png
//   ved4-render ... --frames K --interval MS -o DIR/
// Runs the program's own start-up and route setting offscreen, silent (no sound, no speech),
// without the three-second hold of route setting. A message box the program would show is
// printed instead, and the tool ends with 1. The settings file is only read.
#include "Render.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

#include "app/Windows.h"
#include "base/AppInfo.h"
#include "base/InputFile.h"
#include "base/MsgBox.h"
#include "core/Form1.h"
#include "core/frmCtl.h"
#include "core/startup.h"
#include "settings/mdlIniIoEx.h"
#include "sound/ApiLib.h"
#include "sound/mdlM_Tape.h"

namespace {

// Every media command succeeds and nothing plays: route setting and stepping run as with sound,
// and a synchronous step sound does not wait.
class SilentMedia : public ApiLib::MediaBackend
{
public:
    qint32 send(const QString &) override { return ApiLib::MciOk; }
};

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

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietPlatformNotes);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    QStringList args = QApplication::arguments();
    args.removeFirst();
    if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
        std::fputs(qPrintable(Render::usageText()), stdout);
        return 0;
    }
    QString error;
    const std::optional<Render::Options> options = Render::parseArguments(args, error);
    if (!options) {
        std::fprintf(stderr, "ved4-render: %s\n%s", qPrintable(error), qPrintable(Render::usageText()));
        return 2;
    }
    // The program passes over a missing settings file in silence; here it is a mistake.
    {
        InputFile::Result refusal;
        const int fd = InputFile::open(options->settingsFile, &refusal);
        if (fd < 0) {
            std::fprintf(stderr, "ved4-render: cannot read %s: %s\n", qPrintable(options->settingsFile),
                         qPrintable(InputFile::describe(refusal, mdlIniIoEx::kMaxFileBytes)));
            return 1;
        }
        ::close(fd);
    }

    AppInfo::installFontSubstitutions();
    AppInfo::installTranslations();
    static SilentMedia silent;
    ApiLib::setMediaBackend(&silent);
    mdlM_Tape::setSpeechEngineFactory([] { return std::unique_ptr<SpeechEngine>(); });
    MsgBox::setHook([](const MsgBox::Request &request) -> QMessageBox::StandardButton {
        std::fprintf(stderr, "%s\n", request.text.toUtf8().constData());
        endNow(1);
    });
    mdlIniIoEx::setIniFilePath(QFileInfo(options->settingsFile).absoluteFilePath());

    Form1 *form = startUp();
    Windows::ctl()->setResetHold(std::chrono::milliseconds(0));
    form->show();

    Render::Driver driver(*options, [](int code) { endNow(code); });
    driver.start();
    return QApplication::exec();
}
