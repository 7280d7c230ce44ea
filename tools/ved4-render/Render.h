// SPDX-License-Identifier: MIT
#pragma once

// ved4-render: the display unit for a route, drawn offscreen by the program itself: one picture
// of a stop, or a recording (PNG frames, a video with its sound) of route setting and the steps
// that follow, on a virtual clock. The real start-up reads the given settings file; the control
// panel's own keypad, "リセット", "データ送り"/"データ戻し" and the announcement buttons are
// clicked at their times (Timeline.h), and the main window is drawn frame by frame
// (Recording.h).

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "base/ViewSettings.h"
#include "core/AutoTrip.h"

class QWidget;

namespace Render {

// A click of the render's timeline, at a time from the start of the render.
struct Step
{
    enum class Kind {
        Next,     // "データ送り"
        Back,     // "データ戻し"
        Tape,     // the announcement button "送り"
        TapeBack, // the announcement button "戻し"
        Clear,    // "表示消去", on or off
    };
    qint64 atNs = 0;
    Kind kind = Kind::Next;
};

struct Options
{
    QString settingsFile; // empty: the program's own beside the tool (ved4.in4)
    QString speechFile;   // the speech settings; empty: <settings>-speech.json beside the settings file
    QString route;        // one to five digits, as typed on the keypad
    QString section;      // empty, or one to three digits
    int stop = 0;         // the row to show; 0: the starting stop
    int backlight = -1;   // 0 OFF, 1 ON1, 2 ON2; -1: as the settings say
    bool lateNight = false;
    QList<Step> steps; // in time order
    QString output;    // -o: one picture of the stop
    QString video;     // --video: a video file with sound
    QString frames;    // --frames: a folder of numbered pictures and the sound as audio.wav
    int fps = 30;
    qint64 durationNs = 0; // of a recording; none for a trip, which ends with itself
    bool trip = false;     // --trip: the whole automatic trip of route and section
    AutoTrip::Pace pace;   // --every
    int scale = 1;         // --scale: the unit drawn at 1 to 4 times its size
    ViewSettings::Backdrop backdrop = ViewSettings::Backdrop::Black;
    std::optional<QColor> background; // --background: every output painted on it
    bool dotFont = false;             // --dot-font: the stop names in the 16-dot face, as the view menu offers
    bool englishNames = false;        // --english-names: a route's English names alternate with the Japanese

    bool recording() const { return !video.isEmpty() || !frames.isEmpty(); }
};

// The settings file a render reads: the one given, or the program's own beside the tool.
QString settingsFile(const Options &options);

// How long a recording lasts when --duration is not given: this long after its last step, or
// after the hold of route setting when that comes later.
constexpr qint64 kTailNs = 5'000'000'000;
constexpr qint64 kResetHoldNs = 3'000'000'000;
constexpr double kMaxDurationSeconds = 36000;

// Parses the arguments after the program name. On failure returns nothing and sets error to
// a one-line reason; when help is asked for (-h, --help), returns nothing and sets *help.
std::optional<Options> parseArguments(const QStringList &args, QString &error, bool *help = nullptr);

// The usage lines, and the whole help: them, every option described, and notes.
QString usage();
QString helpText();

// The speech settings a render uses: the given file, or the one beside the settings file named
// after it (ved4.in4 → ved4-speech.json), as the program keeps them beside itself.
QString speechSettingsFile(const Options &options);

// One frame of the main window, drawn where each output wants it: once as a picture for the PNG
// outputs, or straight into the memory of a video frame, which the encoder then takes as it is.
class Shot
{
public:
    Shot(QWidget *window, std::optional<QColor> background) : m_window(window), m_background(background) {}
    // The window's own pixels, with what lies outside its rounded window region transparent, or on
    // the background where one is given. Drawn at the first call.
    const QImage &picture() const;
    // The same drawn into canvas (RGB32, at least the window's size) from its top left corner, on
    // black outside the window region where no background is given; the rest of canvas black.
    void drawInto(QImage &canvas) const;

private:
    void draw(QImage &target) const;

    QWidget *m_window;
    std::optional<QColor> m_background;
    mutable QImage m_picture;
};

// Writes image as a PNG file through OutputFile (an old file stays on any failure). An empty
// text when done, else why not.
QString writePng(const QImage &image, const QString &path);

// The name of frame index (0-based) of count in folder.
QString frameFileName(const QString &folder, int index, int count);

} // namespace Render
