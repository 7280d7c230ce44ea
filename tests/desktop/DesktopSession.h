// SPDX-License-Identifier: MIT
#pragma once

// A private X desktop for one test program: Xvfb on a display number it picks itself (-displayfd,
// so parallel runs never collide), optionally openbox on it, both ended with the test program
// (also when it dies). Started before the QApplication, so that the program under test connects
// to it.

#include <QSize>
#include <QString>

#include <sys/types.h>

namespace Desktop {

class Session
{
public:
    Session() = default;
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // Starts Xvfb with one screen of that size and, with withWindowManager, openbox with a home of
    // its own; returns once the window manager has taken the screen (or false with why()).
    bool start(QSize screen, bool withWindowManager, const QString &home);
    void stop();

    QString display() const { return m_display; } // ":N"
    bool hasWindowManager() const { return m_wm > 0; }
    QString why() const { return m_why; }

private:
    pid_t m_xvfb = -1;
    pid_t m_wm = -1;
    QString m_display;
    QString m_why;
};

} // namespace Desktop
