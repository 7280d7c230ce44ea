// SPDX-License-Identifier: MIT
#pragma once

// ved4-render: the display unit for a route and a stop, drawn offscreen by the program itself.
// The real start-up reads the given settings file; the control panel's own keypad, "リセット"
// and "データ送り"/"データ戻し" reach the stop; then the main window is grabbed.

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QTimer;

namespace Render {

struct Options
{
    QString settingsFile;
    QString route;      // one to five digits, as typed on the keypad
    QString section;    // empty, or one to three digits
    int stop = 0;       // the row to show; 0: the starting stop
    int backlight = -1; // 0 OFF, 1 ON1, 2 ON2; -1: as the settings say
    bool lateNight = false;
    int frames = 0; // 0: one picture to output; otherwise frames into the folder output
    int intervalMs = 100;
    QString output;
};

// Parses the arguments after the program name. On failure returns nothing and sets error to
// a one-line reason.
std::optional<Options> parseArguments(const QStringList &args, QString &error);

QString usageText();

// The main window as a picture: its own pixels, with what lies outside its rounded window region
// transparent.
QImage grabWindow(QWidget *window);

// Writes image as a PNG file through OutputFile (an old file stays on any failure). An empty
// text when done, else why not.
QString writePng(const QImage &image, const QString &path);

// The name of frame index (0-based) of count in folder.
QString frameFileName(const QString &folder, int index, int count);

// Runs the drive once the event loop runs: each step is a click on a control of the control
// panel. A step whose stop name scrolls does not return until a later name stops the scroll, so
// the next step is started from the scroll's own event loop as soon as the scroll runs.
class Driver : public QObject
{
    Q_OBJECT

public:
    // finish(code) ends the program; it is called once, after the pictures are written or at the
    // first failure (with its text already printed).
    Driver(Options options, std::function<void(int)> finish);

    void start();

private:
    void advance();
    void release(int step);
    void poll();
    void picturesDue();
    void grabFrame();
    void fail(const QString &text);

    Options m_options;
    std::function<void(int)> m_finish;
    std::vector<std::function<void()>> m_steps;
    int m_next = 0;
    int m_current = -1;
    bool m_released = true;
    QTimer *m_poll = nullptr;
    int m_framesWritten = 0;
    qint64 m_firstFrameMs = 0;
};

} // namespace Render
