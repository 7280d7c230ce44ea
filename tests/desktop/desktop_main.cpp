// SPDX-License-Identifier: MIT
// The main of the desktop tests: a private X server (and openbox) first, then the QApplication on
// it, as the program itself would run on a user's desktop; both end with the tests.
//   test_desktop [--screen=1920x1080] [--no-window-manager] [GoogleTest flags]
// The scale comes from QT_SCALE_FACTOR, as it does for the program.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Desktop.h"
#include "DesktopSession.h"
#include "base/AppInfo.h"

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QSize screen(1920, 1080);
    bool windowManager = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--screen=", 9) == 0) {
            int w = 0, h = 0;
            if (std::sscanf(argv[i] + 9, "%dx%d", &w, &h) == 2)
                screen = QSize(w, h);
        } else if (std::strcmp(argv[i], "--no-window-manager") == 0) {
            windowManager = false;
        }
    }

    // A home of its own: neither openbox nor the program touches the user's configuration. The
    // cache stays where it was, so that GStreamer keeps its plug-in registry.
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    // VED4_DESKTOP_KEEP=1 keeps the X server's and openbox's logs for a look afterwards.
    if (qEnvironmentVariableIntValue("VED4_DESKTOP_KEEP")) {
        home.setAutoRemove(false);
        std::fprintf(stderr, "test_desktop: logs in %s/desktop\n", qPrintable(home.path()));
    }
    if (qEnvironmentVariableIsEmpty("XDG_CACHE_HOME"))
        qputenv("XDG_CACHE_HOME", QFile::encodeName(QDir::homePath() + QStringLiteral("/.cache")));
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
    QDir().mkpath(home.filePath(QStringLiteral("runtime")));
    QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.filePath(QStringLiteral("runtime"))));
    // Nor the user's session bus: with none, each program would start one on demand, a child
    // forked beside the start-up's threads, which under the sanitizers can hang before it execs.
    qputenv("DBUS_SESSION_BUS_ADDRESS",
            "unix:path=" + QFile::encodeName(home.filePath(QStringLiteral("runtime/no-bus"))));

    Desktop::Session session;
    if (!session.start(screen, windowManager, home.filePath(QStringLiteral("desktop")))) {
        std::fprintf(stderr, "test_desktop: %s\n", qPrintable(session.why()));
        return 1;
    }
    qputenv("DISPLAY", session.display().toLatin1());
    qputenv("QT_QPA_PLATFORM", "xcb");

    int result = 1;
    {
        QApplication app(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        AppInfo::installFontSubstitutions();
        AppInfo::installTranslations();
        Desktop::setSetup({session.display(), session.hasWindowManager(), app.devicePixelRatio()});
        if (!Desktop::x11().ok()) {
            std::fprintf(stderr, "test_desktop: cannot watch %s\n", qPrintable(session.display()));
            return 1;
        }
        result = RUN_ALL_TESTS();
    }
    session.stop();
    return result;
}
