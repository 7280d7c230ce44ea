// SPDX-License-Identifier: MIT
// ved4-edit: the route editor.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QProcess>

#include "EditorWindow.h"
#include "ToolCommandLine.h"
#include "UnitSettings.h"
#include "base/AppInfo.h"
#include "supportlib/MsgBox.h"

namespace {

// Starts the route editor from the command line: it parses the arguments, answers help or a bad
// command line without opening a window, then sets up the window and runs the event loop. The exit
// status is 0 for help, 2 for a refused command line, and otherwise what the event loop returns.
constexpr const char *kUsage = "usage: ved4-edit [--folder DIR] [ROUTE]\n";

} // namespace

int main(int argc, char **argv)
{
    // Must exist before any widget, and before the arguments are asked for below.
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption(ToolCommandLine::helpOption());
    ToolCommandLine::addOptions(parser, {{"folder", "DIR", "the fare data folder (default: the unit's settings)"}});
    parser.addPositionalArgument(QStringLiteral("ROUTE"),
                                 QStringLiteral("the route number to open (default: a new route)"),
                                 QStringLiteral("[ROUTE]"));
    const ToolCommandLine::Refusal refusal = ToolCommandLine::parse(parser, QCoreApplication::arguments());
    // Help is answered before the refusal is looked at, so it is printed even when the rest of the
    // line is wrong.
    if (parser.isSet(QStringLiteral("help"))) {
        ToolCommandLine::printOut(ToolCommandLine::helpText(
            parser,
            QString::fromLatin1(kUsage) +
                QStringLiteral("\nThe route editor: a route's stops, fares and announcements, saved together in the "
                               "forms the unit reads.\n")));
        return 0;
    }
    // Either reason ends here; when both hold, the parser's own is shown.
    if (refusal || parser.positionalArguments().size() > 1) {
        ToolCommandLine::printErr(
            QStringLiteral("ved4-edit: %1\n%2")
                .arg(refusal ? refusal.why() : QStringLiteral("one route at most"), QString::fromLatin1(kUsage)));
        return 2;
    }
    // Done before the window is built, so that its fonts can resolve through the substitutions.
    AppInfo::installFontSubstitutions();

    EditorWindow window(UnitSettings::read());
    if (parser.isSet(QStringLiteral("folder")))
        window.setFolder(parser.value(QStringLiteral("folder")));
    // Standalone, trying a route starts the unit on it: the unit reads its own settings' folder.
    const QString unitFolder = UnitSettings::read().fareFolder;
    // The unit's folder is captured by value as read at start, so a settings change made later is
    // not seen here. The window is captured by reference and outlives the callback's use, as it
    // lives until the event loop ends.
    window.setTryOnUnit([&window, unitFolder](const QString &folder, const QString &route) {
        // Compared as directories, not as text, so a trailing slash makes no difference.
        if (QDir(folder) != QDir(unitFolder)) {
            MsgBox::show(&window,
                         QStringLiteral("運賃表示器は %1 から読みます。保存したフォルダー %2 とは違います。")
                             .arg(QDir::toNativeSeparators(unitFolder), QDir::toNativeSeparators(folder)),
                         QString(), QMessageBox::Warning);
            return;
        }
        // Detached, so the unit keeps running when the editor closes. The program is looked for in
        // the editor's own directory.
        QProcess::startDetached(QCoreApplication::applicationDirPath() + QStringLiteral("/ved4"),
                                {QStringLiteral("--route"), route});
    });
    // Comes after setFolder, so that the route is opened with the chosen folder already in place.
    if (!parser.positionalArguments().isEmpty())
        window.openRoute(parser.positionalArguments().first());
    window.show();
    return QApplication::exec();
}
