// SPDX-License-Identifier: MIT
// Start-up to shown windows: the time from starting a fresh process to the first paint of both
// the main window and the control panel, without and with the speech engine. The program runs
// itself as the child of each measurement, so every run pays for loading the libraries too.
//   bench_startup [RUNS] [SETTINGS.in4]   (default 7 runs each way; prints median, best and worst)
// With a settings file, every child starts with a copy of it beside itself, as the program reads
// its own; without one, with the design defaults.
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "BenchRoute.h"
#include "app/Windows.h"
#include "base/AppInfo.h"
#include "core/Form1.h"
#include "core/frmCtl.h"

extern char **environ;

namespace {

long long monotonicNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

// Waits for the first paint of both windows, then prints the monotonic clock and quits.
class PaintWatch : public QObject
{
public:
    PaintWatch(QWidget *a, QWidget *b) : m_a(a), m_b(b)
    {
        a->installEventFilter(this);
        b->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            if (watched == m_a)
                m_seenA = true;
            if (watched == m_b)
                m_seenB = true;
            if (m_seenA && m_seenB && !m_done) {
                m_done = true;
                // Report once the paint has been handed over, after this event.
                QTimer::singleShot(0, [] {
                    std::printf("%lld\n", monotonicNs());
                    std::fflush(stdout);
                    std::_Exit(0);
                });
            }
        }
        return false;
    }

private:
    QWidget *m_a, *m_b;
    bool m_seenA = false, m_seenB = false, m_done = false;
};

int child(int argc, char **argv, bool speech)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    AppInfo::installFontSubstitutions();
    BenchRoute::startWindows(speech);
    PaintWatch watch(Windows::form1(), Windows::ctl());
    QTimer::singleShot(20000, [] { std::_Exit(3); });
    return QApplication::exec();
}

// One measurement: milliseconds from spawning the child to both windows painted, or -1.
double measure(const char *self, bool speech)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // The platform plug-in's remarks of every child would bury the figures.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string mode = speech ? "--child-speech" : "--child";
    char *args[] = {const_cast<char *>(self), mode.data(), nullptr};
    pid_t pid = 0;
    const long long t0 = monotonicNs();
    const int rc = posix_spawn(&pid, self, &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return -1;
    }
    std::string out;
    char buf[64];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        out.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || out.empty())
        return -1;
    return double(std::atoll(out.c_str()) - t0) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    // On the X server when there is one (xvfb-run), else offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 1 && std::string(argv[1]) == "--child")
        return child(argc, argv, false);
    if (argc > 1 && std::string(argv[1]) == "--child-speech")
        return child(argc, argv, true);

    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const QString settings = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    char self[4096];
    const ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
    if (len <= 0)
        return 2;
    self[len] = 0;

    // The children read <their folder>/ved4.in4; one already there is left alone.
    const QString beside = QString::fromLocal8Bit(self).section(u'/', 0, -2) + QStringLiteral("/ved4.in4");
    bool placed = false;
    if (!settings.isEmpty()) {
        if (QFile::exists(beside)) {
            std::printf("%s exists already: not replaced\n", qPrintable(beside));
            return 2;
        }
        if (!QFile::copy(settings, beside)) {
            std::printf("cannot copy %s\n", qPrintable(settings));
            return 2;
        }
        placed = true;
    }
    std::printf("start-up to both windows painted (%s, %d runs each, first run discarded, %s)\n",
                qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ? "xcb" : qgetenv("QT_QPA_PLATFORM").constData(), runs,
                placed ? "with the settings file given" : "design defaults");
    int status = 0;
    for (bool speech : {false, true}) {
        std::vector<double> ms;
        measure(self, speech); // warms the page cache
        for (int i = 0; i < runs; ++i) {
            const double t = measure(self, speech);
            if (t < 0) {
                std::printf("  %s: run %d failed\n", speech ? "with speech" : "without speech", i + 1);
                status = 1;
                continue;
            }
            ms.push_back(t);
        }
        if (ms.empty())
            continue;
        std::sort(ms.begin(), ms.end());
        std::printf("  %-15s median %7.1f ms  best %7.1f ms  worst %7.1f ms  (target %d ms)\n",
                    speech ? "with speech" : "without speech", ms[ms.size() / 2], ms.front(), ms.back(),
                    speech ? 800 : 500);
    }
    if (placed)
        QFile::remove(beside);
    return status;
}
