// SPDX-License-Identifier: MIT
#include "Desktop.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>
#include <QWidget>

#include <memory>

namespace Desktop {

namespace {

// Has to be filled through setSetup before the helpers below are used: they take the display name
// and the scale from it.
Setup g_setup;

} // namespace

const Setup &setup()
{
    return g_setup;
}

void setSetup(const Setup &s)
{
    g_setup = s;
}

// The connection is made on the first call, with the display known at that moment. A later
// setSetup does not move it to another display.
X11 &x11()
{
    static std::unique_ptr<X11> observer;
    if (!observer)
        observer = std::make_unique<X11>(g_setup.display);
    return *observer;
}

// The condition is tested before the deadline, so one that already holds succeeds even with a
// timeout of 0.
bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

QPoint toDevice(const QPoint &logical)
{
    return (QPointF(logical) * g_setup.scale).toPoint();
}

QRect toDevice(const QRect &logical)
{
    // The size is scaled by itself, since QRect's right edge is left + width - 1: at scale 2 a
    // width of 10 becomes 20, where scaled corners would give 19.
    return QRect(toDevice(logical.topLeft()), (QSizeF(logical.size()) * g_setup.scale).toSize());
}

bool atLogical(QPoint device, QPoint logical)
{
    const QPoint want = toDevice(logical);
    // Strictly less than the scale: at 1 only an exact match passes, at 2 one pixel off does.
    return qAbs(device.x() - want.x()) < g_setup.scale && qAbs(device.y() - want.y()) < g_setup.scale;
}

bool inBottomRightCorner(const QRect &frame, const QRect &screen)
{
    // contains comes first, so neither difference can be negative.
    return screen.contains(frame) && screen.right() - frame.right() < g_setup.scale &&
           screen.bottom() - frame.bottom() < g_setup.scale;
}

bool xdotool(const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), g_setup.display);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xdotool"), args);
    // The program under test runs in this process: let it take the events while xdotool works.
    if (!waitUntil([&p] { return p.state() == QProcess::NotRunning; }, 20000)) {
        p.kill();
        // Reaps the killed process before p is destroyed.
        p.waitForFinished();
        return false;
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool inFrontAt(QWidget *widget, QPoint at)
{
    const QPoint screen = toDevice(widget->mapToGlobal(at));
    const QList<xcb_window_t> order = x11().stacking(); // bottom first
    const xcb_window_t own = xcb_window_t(widget->window()->winId());
    // A window the window manager does not stack (a menu) stands above every one it does.
    if (!order.contains(own))
        return x11().viewable(own);
    // Walks from the top down; the first viewable frame holding the point decides.
    for (auto it = order.crbegin(); it != order.crend(); ++it)
        if (x11().viewable(*it) && x11().frameOf(*it).contains(screen))
            return *it == own;
    return false;
}

bool clickAt(QWidget *widget, QPoint at, int button)
{
    if (!waitUntil([&] { return inFrontAt(widget, at); }))
        return false;
    // Worked out after the wait, during which events ran and the window may have moved.
    const QPoint screen = toDevice(widget->mapToGlobal(at));
    return xdotool({QStringLiteral("mousemove"), QString::number(screen.x()), QString::number(screen.y()),
                    QStringLiteral("click"), QString::number(button)});
}

} // namespace Desktop
