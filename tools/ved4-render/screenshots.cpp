// SPDX-License-Identifier: MIT
// ved4-screenshots: the pictures of the user guide, taken from the X screen while the program
// runs on it (under Xvfb: docs/make-screenshots.sh). It is the program itself: the real start-up
// with the given settings file, sound and speech as configured, the control panel's own buttons
// pressed one after another; only the closing is left out, so the settings file is never written.
//   ved4-screenshots --settings FILE.in4 -o DIR
#include <QApplication>
#include <QBuffer>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "ToolCommandLine.h"
#include "app/Windows.h"
#include "base/AppInfo.h"
#include "base/OutputFile.h"
#include "core/Form1.h"
#include "core/frmCtl.h"
#include "core/startup.h"
#include "settings/frmOption.h"
#include "settings/mdlIniIoEx.h"

namespace {

struct Step
{
    int delayMs; // after the previous step started
    std::function<void()> run;
};

QString g_out;

// The window as the X screen shows it.
void shoot(QWidget *window, const QString &name)
{
    QScreen *screen = window ? window->screen() : QGuiApplication::primaryScreen();
    const QRect area = window ? window->frameGeometry() : screen->geometry();
    const QPixmap pixels = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    const QString file = QDir(g_out).filePath(name);
    QByteArray png;
    QBuffer buffer(&png);
    const bool encoded = buffer.open(QIODevice::WriteOnly) && pixels.save(&buffer, "PNG");
    const std::optional<OutputFile::Error> e = encoded ? OutputFile::write(file, png) : std::nullopt;
    if (!encoded || e) {
        std::fprintf(stderr, "ved4-screenshots: cannot write %s: %s\n", qPrintable(file),
                     qPrintable(e ? OutputFile::describe(*e) : QStringLiteral("cannot encode PNG")));
        std::_Exit(1);
    }
    std::printf("%s\n", qPrintable(file));
    std::fflush(stdout);
}

void press(QAbstractButton *button)
{
    if (!button->isEnabled()) {
        std::fprintf(stderr, "ved4-screenshots: %s is disabled\n", qPrintable(button->objectName()));
        std::_Exit(1);
    }
    button->click();
}

// Starts the next step's timer before running this one: a step may not return for a while (the
// options dialog is modal, a long stop name scrolls inside the call that showed it).
void runFrom(std::vector<Step> *steps, size_t i)
{
    if (i >= steps->size())
        return;
    if (i + 1 < steps->size())
        QTimer::singleShot((*steps)[i + 1].delayMs, [steps, i] { runFrom(steps, i + 1); });
    (*steps)[i].run();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QCommandLineParser parser;
    parser.addOption(ToolCommandLine::helpOption());
    parser.addOption(QCommandLineOption(QStringLiteral("settings"),
                                        QStringLiteral("the settings file the program starts with (never written)"),
                                        QStringLiteral("FILE.in4")));
    parser.addOption(QCommandLineOption(QStringLiteral("o"),
                                        QStringLiteral("the folder the pictures go to (made when missing)"),
                                        QStringLiteral("DIR")));
    const QString usage = QStringLiteral("usage: ved4-screenshots --settings FILE.in4 -o DIR\n");
    const ToolCommandLine::Refusal refusal = ToolCommandLine::parse(parser, QApplication::arguments());
    if (parser.isSet(QStringLiteral("help"))) {
        ToolCommandLine::printOut(ToolCommandLine::helpText(
            parser,
            usage + QStringLiteral("\nThe pictures of the user guide, taken from the X screen while the program "
                                   "runs on it\n(docs/make-screenshots.sh runs it under Xvfb).\n")));
        return 0;
    }
    if (refusal || !parser.isSet(QStringLiteral("settings")) || !parser.isSet(QStringLiteral("o")) ||
        !parser.positionalArguments().isEmpty()) {
        ToolCommandLine::printErr((refusal ? QStringLiteral("ved4-screenshots: ") + refusal.why() + u'\n' : QString()) +
                                  usage);
        return 2;
    }
    const QString settings = QFileInfo(parser.value(QStringLiteral("settings"))).absoluteFilePath();
    g_out = parser.value(QStringLiteral("o"));
    if (!QFileInfo(settings).isFile() || !QDir().mkpath(g_out)) {
        std::fprintf(stderr, "ved4-screenshots: no settings file %s, or no folder %s\n", qPrintable(settings),
                     qPrintable(g_out));
        return 1;
    }
    AppInfo::installFontSubstitutions();
    AppInfo::installTranslations();
    mdlIniIoEx::setIniFilePath(settings);
    Form1 *form = startUp();
    form->show();
    frmCtl *ctl = Windows::ctl();
    frmOption *option = Windows::option();

    auto key = [ctl](int index) { return [ctl, index] { press(ctl->CommandButton1(index)); }; };
    auto step = [ctl](int index) { return [ctl, index] { press(ctl->Command2(index)); }; };
    auto light = [ctl](int k) { return [ctl, k] { press(ctl->Option4(k)); }; };
    auto page = [option](int i) { return [option, i] { press(option->Option1(i)); }; };

    static std::vector<Step> steps = {
        {0, [] {}},
        {800,
         [ctl] {
             if (!ctl->Check4->isChecked())
                 ctl->Check4->click(); // the ticket preview open
         }},
        // Route 00021 on the keypad, no section: its first stop.
        {300, key(10)},
        {150, key(0)},
        {150, key(0)},
        {150, key(0)},
        {150, key(2)},
        {150, key(1)},
        {150, key(11)},
        {300, [ctl] { press(ctl->Command1(1)); }},
        // Past the three-second reset, on to stop 5 (緑町四丁目).
        {4000, step(1)},
        {600, step(1)},
        {600, step(1)},
        {600, step(1)},
        {1200, [form] { shoot(form, QStringLiteral("main-off.png")); }},
        {100, light(1)},
        {600, [form] { shoot(form, QStringLiteral("main-on1.png")); }},
        {100, light(2)},
        {600, [form] { shoot(form, QStringLiteral("main-on2.png")); }},
        {100, light(0)},
        {600, [ctl] { shoot(ctl, QStringLiteral("control-panel.png")); }},
        {100, [] { shoot(nullptr, QStringLiteral("desktop.png")); }},
        // Late-night fares from the next step on (stop 6).
        {100, [ctl] { ctl->Check2->click(); }},
        {100, step(1)},
        {1200, [form] { shoot(form, QStringLiteral("main-late-night.png")); }},
        {100, [ctl] { ctl->Check2->click(); }},
        {100, step(0)},
        // The clear display, pressed in and released.
        {1200, [ctl] { press(ctl->Check1); }},
        {600, [] { shoot(nullptr, QStringLiteral("clear-display.png")); }},
        {100, [ctl] { press(ctl->Check1); }},
        // The list panel, as a double click on the keypad panel's background brings it forward.
        {1200, [ctl] { ctl->Frame1_DblClick(1); }},
        {400, [ctl] { shoot(ctl, QStringLiteral("control-panel-lists.png")); }},
        {100, [ctl] { ctl->Frame1_DblClick(0); }},
        // The digit settings of the fare cells (modal; a double click on a cell opens them).
        {400, [form] { form->Degit_DblClick(1); }},
        {800, [] { shoot(QApplication::activeModalWidget(), QStringLiteral("digit-settings.png")); }},
        {100, [] { QApplication::activeModalWidget()->close(); }},
        // The options dialog is modal: the steps after this run inside it.
        {100, [ctl] { press(ctl->Command4); }},
        {800, page(0)},
        {400, [option] { shoot(option, QStringLiteral("options-data.png")); }},
        {100, page(4)},
        {400, [option] { shoot(option, QStringLiteral("options-sound.png")); }},
        {100, page(5)},
        {400, [option] { shoot(option, QStringLiteral("options-ticket.png")); }},
        {100, page(1)},
        {400, [option] { shoot(option, QStringLiteral("options-panel.png")); }},
        {100, page(2)},
        {400, [option] { shoot(option, QStringLiteral("options-digits.png")); }},
        {100, page(3)},
        {400, [option] { shoot(option, QStringLiteral("options-name.png")); }},
        // Done: end at once, without the confirmed close that would write the settings file.
        {100,
         [] {
             std::fflush(nullptr);
             std::_Exit(0);
         }},
    };
    QTimer::singleShot(0, [] { runFrom(&steps, 0); });
    return QApplication::exec();
}
