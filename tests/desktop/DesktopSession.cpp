// SPDX-License-Identifier: MIT
#include "DesktopSession.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <xcb/xcb.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace Desktop {

namespace {

// Runs argv with its output into log; the child ends when the test program does.
pid_t spawn(const std::vector<QByteArray> &argv, const QByteArray &log, int keepFd = -1,
            const std::vector<std::pair<QByteArray, QByteArray>> &env = {})
{
    const pid_t pid = fork();
    // The parent, or a failed fork with -1, leaves here; everything below runs in the child.
    if (pid != 0)
        return pid;
    // The setting survives execvp. Linux sends the signal when the thread that forked ends, so the
    // session has to be started from a thread that lives as long as the desktop is needed.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    for (const auto &[name, value] : env)
        setenv(name.constData(), value.constData(), 1);
    const int out = open(log.constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (out >= 0) {
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
    }
    const int devnull = open("/dev/null", O_RDONLY);
    if (devnull >= 0)
        dup2(devnull, STDIN_FILENO);
    (void)keepFd; // inherited: it is not close-on-exec
    std::vector<char *> args;
    for (const QByteArray &a : argv)
        args.push_back(const_cast<char *>(a.constData()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only if execvp failed. _exit skips the exit handlers and buffered output copied from
    // the test program, and 127 is the shell's usual code for a command not found.
    _exit(127);
}

// Asks with SIGTERM, waits up to five seconds, then uses SIGKILL. The child is reaped either way,
// and the -1 at the end makes a second call harmless, as when stop() is followed by the
// destructor.
void end(pid_t &pid)
{
    // kill() with 0 or -1 would signal a whole group of processes instead of one.
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    QElapsedTimer clock;
    clock.start();
    int status = 0;
    // 0 means still running; the child's id or an error ends the loop.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (clock.elapsed() > 5000) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        QThread::msleep(10);
    }
    pid = -1;
}

// The display number Xvfb writes once it accepts connections.
QString readDisplay(int fd, int timeoutMs)
{
    QByteArray digits;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        pollfd p{fd, POLLIN, 0};
        // Waits in steps of 100 ms so that the overall time limit is looked at in between.
        if (poll(&p, 1, 100) <= 0)
            continue;
        char c = 0;
        const ssize_t n = read(fd, &c, 1);
        // End of file is seen only when no write end is open any more, which is why start() closes
        // its own copy before reading.
        if (n <= 0)
            break; // Xvfb ended without a display
        // The newline marks the number as complete: "99" and a newline give ":99".
        if (c == '\n')
            return QStringLiteral(":") + QString::fromLatin1(digits);
        digits += c;
    }
    return {};
}

// EWMH: a window manager that has taken the screen names its check window on the root window.
bool windowManagerIsUp(xcb_connection_t *c, xcb_window_t root)
{
    xcb_intern_atom_reply_t *a =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 24, "_NET_SUPPORTING_WM_CHECK"), nullptr);
    if (!a)
        return false;
    const xcb_atom_t check = a->atom;
    free(a);
    auto windowIn = [&](xcb_window_t w) -> xcb_window_t {
        xcb_get_property_reply_t *r =
            xcb_get_property_reply(c, xcb_get_property(c, 0, w, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
        xcb_window_t found = XCB_WINDOW_NONE;
        if (r && r->format == 32 && xcb_get_property_value_length(r) == 4)
            found = *static_cast<xcb_window_t *>(xcb_get_property_value(r));
        free(r);
        return found;
    };
    const xcb_window_t named = windowIn(root);
    // The check window must carry the property too and name itself. A value left on the root by a
    // window manager that has ended fails this test.
    return named != XCB_WINDOW_NONE && windowIn(named) == named;
}

} // namespace

Session::~Session()
{
    stop();
}

// After a failure the processes already started keep running until stop() or the destructor ends
// them.
bool Session::start(QSize screen, bool withWindowManager, const QString &home)
{
    QDir().mkpath(home);
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        m_why = QStringLiteral("no pipe");
        return false;
    }
    const QByteArray size = QByteArray::number(screen.width()) + 'x' + QByteArray::number(screen.height()) + "x24";
    // Xvfb learns the descriptor's number from its command line and inherits the descriptor
    // itself, since pipe() does not mark it close-on-exec.
    m_xvfb = spawn(
        {"Xvfb", "-displayfd", QByteArray::number(pipeFds[1]), "-screen", "0", size, "-nolisten", "tcp", "-noreset"},
        QFile::encodeName(home + QStringLiteral("/xvfb.log")), pipeFds[1]);
    close(pipeFds[1]);
    m_display = readDisplay(pipeFds[0], 30000);
    close(pipeFds[0]);
    if (m_xvfb < 0 || m_display.isEmpty()) {
        m_why = QStringLiteral("Xvfb did not start (is xvfb installed? see %1/xvfb.log)").arg(home);
        return false;
    }
    if (!withWindowManager)
        return true;

    // HOME and XDG_CONFIG_HOME point into the session's own folder, so the settings of the user
    // running the tests stay out of it.
    m_wm = spawn({"openbox", "--sm-disable"}, QFile::encodeName(home + QStringLiteral("/openbox.log")), -1,
                 {{"DISPLAY", m_display.toLatin1()},
                  {"HOME", QFile::encodeName(home)},
                  {"XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config"))}});
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(m_display.toLatin1().constData(), &screenNumber);
    bool up = false;
    if (!xcb_connection_has_error(c)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        QElapsedTimer clock;
        clock.start();
        while (!(up = windowManagerIsUp(c, root)) && clock.elapsed() < 30000) {
            // This call has already reaped openbox. Resetting m_wm keeps end() from signalling a
            // process number that may be in use again, and ends the wait early.
            if (waitpid(m_wm, nullptr, WNOHANG) == m_wm) {
                m_wm = -1;
                break;
            }
            QThread::msleep(20);
        }
    }
    // xcb_connect returns an object even when it fails, and that one has to be released as well.
    xcb_disconnect(c);
    if (!up)
        m_why = QStringLiteral("openbox did not take the screen (is openbox installed? see %1/openbox.log)").arg(home);
    return up;
}

void Session::stop()
{
    // The window manager goes first, while its server is still there.
    end(m_wm);
    end(m_xvfb);
}

} // namespace Desktop
