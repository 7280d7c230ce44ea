// SPDX-License-Identifier: MIT
#include "Render.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QRegularExpression>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "ToolCommandLine.h"
#include "base/AppInfo.h"
#include "core/DataIo.h"

namespace Render {

namespace {

// Takes 1 to maxLength ASCII digits and nothing else: no sign, no space, no digits of other
// scripts. The text is only checked, never converted, so leading zeros survive and 00021 stays
// five characters long. Empty text is refused.
bool allDigits(const QString &text, int maxLength)
{
    if (text.isEmpty() || text.size() > maxLength)
        return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Both bounds are inclusive, and 0 passes when min is 0, as for --backlight. toInt clears ok on an
// overflow as well as on stray characters, so both end as nullopt.
std::optional<int> positiveNumber(const QString &text, int min, int max)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < min || value > max)
        return std::nullopt;
    return value;
}

// Zero is accepted here because a step may fall at the very start; --duration refuses it on its
// own.
std::optional<double> seconds(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !(value >= 0) || value > kMaxDurationSeconds)
        return std::nullopt;
    return value;
}

// Rounds to the nearest nanosecond instead of cutting off, so a decimal that a double holds
// slightly too low does not lose one. 2.5 gives 2500000000. Both callers pass values that
// seconds() has already bounded.
qint64 nanoseconds(double seconds)
{
    return std::llround(seconds * 1e9);
}

// "T:KIND" pieces, comma-separated.
std::optional<QList<Step>> parseSteps(const QString &text, QString &error)
{
    // Matched whole and case-sensitively against the trimmed text after the colon. The list in the
    // error message below is written out by hand and has to change with this one.
    static const QList<std::pair<QString, Step::Kind>> kinds{
        {QStringLiteral("next"), Step::Kind::Next},   {QStringLiteral("back"), Step::Kind::Back},
        {QStringLiteral("tape"), Step::Kind::Tape},   {QStringLiteral("tape-back"), Step::Kind::TapeBack},
        {QStringLiteral("clear"), Step::Kind::Clear},
    };
    constexpr int kMaxSteps = 10000;
    QList<Step> steps;
    // Empty pieces are kept, so "8:next," leaves an empty second piece and is refused below. Empty
    // text gives one empty piece, so a successful result holds at least one step.
    const QStringList pieces = text.split(QLatin1Char(','));
    if (pieces.size() > kMaxSteps) {
        error = QStringLiteral("--steps takes at most %1 steps").arg(kMaxSteps);
        return std::nullopt;
    }
    for (const QString &piece : pieces) {
        const QString time = piece.section(QLatin1Char(':'), 0, 0).trimmed();
        // Everything after the first colon, so "8:next:x" gives the kind "next:x", which matches
        // nothing.
        const QString kind = piece.section(QLatin1Char(':'), 1).trimmed();
        const std::optional<double> at = seconds(time);
        auto found = std::find_if(kinds.cbegin(), kinds.cend(), [&](const auto &k) { return k.first == kind; });
        if (!piece.contains(QLatin1Char(':')) || !at || found == kinds.cend()) {
            error = QStringLiteral("--steps takes SECONDS:next|back|tape|tape-back|clear, comma-separated, not \"%1\"")
                        .arg(piece);
            return std::nullopt;
        }
        steps << Step{nanoseconds(*at), found->second};
    }
    // Steps may be given in any order. The stable sort keeps those at the same time as typed:
    // 12:tape,8:next,12:back becomes 8 next, 12 tape, 12 back. parseArguments counts on the last
    // entry being the latest.
    std::stable_sort(steps.begin(), steps.end(), [](const Step &a, const Step &b) { return a.atNs < b.atNs; });
    return steps;
}

// ROUTE or ROUTE:SECTION, as the keypad takes them.
bool parseTrip(const QString &text, Options &o)
{
    const QString route = text.section(QLatin1Char(':'), 0, 0);
    const QString section = text.contains(QLatin1Char(':')) ? text.section(QLatin1Char(':'), 1) : QString();
    // The colon is looked for again so that "21:" is refused; by its empty section alone it would
    // look like "21", which is valid and means no section. o is written only after both parts have
    // passed.
    if (!allDigits(route, 5) || (text.contains(QLatin1Char(':')) && !allDigits(section, 3)))
        return false;
    o.route = route;
    o.section = section;
    o.trip = true;
    return true;
}

// A keying colour by the name the view file gives it, or any colour as #RRGGBB.
bool parseBackground(const QString &text, Options &o)
{
    // Each name is found by writing a ViewSettings to JSON and reading its "background" back, so
    // the names accepted here follow the view file without a second list. The comparison is
    // case-sensitive.
    for (const ViewSettings::Backdrop b :
         {ViewSettings::Backdrop::Black, ViewSettings::Backdrop::Green, ViewSettings::Backdrop::Blue}) {
        ViewSettings view;
        view.backdrop = b;
        if (QJsonDocument::fromJson(view.toJson()).object().value(QLatin1String("background")).toString() == text) {
            o.backdrop = b;
            o.background = ViewSettings::color(b);
            return true;
        }
    }
    // Six digits exactly. QColor::fromString would also take colour names, #RGB and forms with
    // alpha, so this check has to come before it.
    static const QRegularExpression hex(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    if (!hex.match(text).hasMatch())
        return false;
    // Drawn on black with its rounded corners cut, then laid on the colour.
    o.backdrop = ViewSettings::Backdrop::Black;
    o.background = QColor::fromString(text);
    return true;
}

} // namespace

namespace {

// Decoded with fromLatin1 in usage(), so the text must stay within Latin-1.
const char kUsage[] = "usage: ved4-render [--settings FILE.in4] --route R [--section S] [--stop N]\n"
                      "                   [--backlight 0|1|2] [--late-night] [--steps LIST] -o OUT.png\n"
                      "       ved4-render ... [--video OUT.webm|OUT.mp4] [--frames DIR/] [--fps 30|60]\n"
                      "                   [--duration SECONDS] [--speech FILE.json]\n"
                      "       ved4-render [--settings FILE.in4] --trip R[:S] [--every SECONDS|gtfs[:SPEEDUP]]\n"
                      "                   --video OUT.webm|--frames DIR/ ...\n"
                      "  any of them:   [--scale 1|2|3|4] [--background black|green|blue|#RRGGBB]\n"
                      "                 [--dot-font] [--english-names]\n";

using ToolCommandLine::OptionText;

// The one table behind the parser, the help text and the loop in parseArguments. An entry with
// nullptr as its value name is a switch, which that loop skips and which is read with isSet.
// Values are checked in the order of this table, not of the command line, so with two wrong values
// the one listed first here is reported.
const std::initializer_list<OptionText> kOptions = {
    {"settings", "FILE.in4",
     "the settings file (.in4) to start with; only read, never written (default: the program's own "
     "ved4.in4, beside this tool, or in $XDG_CONFIG_HOME/ved4 when installed or its folder is read-only)"},
    {"route", "R", "route number, one to five digits, typed on the keypad as given (00021)"},
    {"section", "S", "section, one to three digits (default: none typed, the first stop)"},
    {"stop", "N", "the stop (row of the fare table) to go to after route setting"},
    {"backlight", "0|1|2", "0 OFF, 1 ON1, 2 ON2 (default: as the settings file says)"},
    {"late-night", nullptr, "late-night fares (深夜料金); without it they are off"},
    {"steps", "LIST",
     "clicks at seconds from the start: 8:next,12:tape,20:back,25:tape-back,30:clear (next/back データ送り/戻し, "
     "tape/tape-back 放送 送り/戻し, clear 表示消去)"},
    {"o", "OUT.png", "one picture, once route setting, the stop and the steps are done"},
    {"video", "OUT.webm", "a recording with its sound: WebM (VP8, Vorbis), or .mp4 (H.264, AAC)"},
    {"frames", "DIR", "a recording as frame-001.png … and its sound as audio.wav"},
    {"fps", "30|60", "frames per second of a recording (default 30)"},
    {"duration", "SECONDS", "length of a recording (default: 5 s after the last step)"},
    {"speech", "FILE.json", "speech settings (default: ved4-speech.json beside the settings file)"},
    {"trip", "R[:S]",
     "a whole automatic trip (自動運行) of route R from section S, to its last stop; the recording ends 5 s after "
     "the last stop's name has been shown"},
    {"every", "PACE",
     "the trip's pace: SECONDS between stops (1 to 3600, default 20), gtfs (the route's <route>times.json) or "
     "gtfs:SPEEDUP (those times sped up)"},
    {"scale", "K", "the unit drawn at K (1 to 4) times its size, as the view menu does (default 1)"},
    {"background", "COLOUR",
     "the colour around the unit's rounded corners: black, green (#00FF00), blue (#0000FF) or #RRGGBB (default: a "
     "picture keeps them transparent)"},
    {"dot-font", nullptr, "the stop names in the 16-dot font, as the view menu offers"},
    {"english-names", nullptr,
     "a route's English names (<route>names.json) alternate with the Japanese ones, as the view menu offers"},
};

// Shared by helpText and parseArguments, so the help lists the very options that are parsed.
void define(QCommandLineParser &parser)
{
    parser.addOption(ToolCommandLine::helpOption());
    ToolCommandLine::addOptions(parser, kOptions);
}

// The option's value, checked; an error message when it is wrong.
QString takeValue(const QString &name, const QString &v, Options &o)
{
    if (name == u"settings") {
        o.settingsFile = v;
    } else if (name == u"route") {
        if (!allDigits(v, 5))
            return QStringLiteral("--route takes one to five digits, not \"%1\"").arg(v);
        o.route = v;
    } else if (name == u"section") {
        if (!allDigits(v, 3))
            return QStringLiteral("--section takes one to three digits, not \"%1\"").arg(v);
        o.section = v;
    } else if (name == u"stop") {
        // Counted from 1, up to and including the number of fare rows.
        const auto n = positiveNumber(v, 1, DataIo::kFareRows);
        if (!n)
            return QStringLiteral("--stop takes a number from 1 to %1, not \"%2\"").arg(DataIo::kFareRows).arg(v);
        o.stop = *n;
    } else if (name == u"backlight") {
        const auto n = positiveNumber(v, 0, 2);
        if (!n)
            return QStringLiteral("--backlight takes 0, 1 or 2, not \"%1\"").arg(v);
        o.backlight = *n;
    } else if (name == u"steps") {
        QString error;
        const std::optional<QList<Step>> steps = parseSteps(v, error);
        if (!steps)
            return error;
        o.steps = *steps;
    } else if (name == u"fps") {
        // Compared as text, so "030" and "+30" are refused and the toInt below cannot fail.
        if (v != QLatin1String("30") && v != QLatin1String("60"))
            return QStringLiteral("--fps takes 30 or 60, not \"%1\"").arg(v);
        o.fps = v.toInt();
    } else if (name == u"duration") {
        const std::optional<double> d = seconds(v);
        if (!d || *d <= 0)
            return QStringLiteral("--duration takes seconds above 0, up to %1, not \"%2\"")
                .arg(kMaxDurationSeconds)
                .arg(v);
        o.durationNs = nanoseconds(*d);
    } else if (name == u"video") {
        // Lower-cased for the check only: OUT.WEBM passes, and the path is kept as given.
        const QString suffix = QFileInfo(v).suffix().toLower();
        if (suffix != QLatin1String("webm") && suffix != QLatin1String("mp4"))
            return QStringLiteral("--video writes .webm or .mp4 files, not \"%1\"").arg(v);
        o.video = v;
    } else if (name == u"frames") {
        o.frames = v;
    } else if (name == u"speech") {
        o.speechFile = v;
    } else if (name == u"trip") {
        if (!parseTrip(v, o))
            return QStringLiteral("--trip takes ROUTE or ROUTE:SECTION (one to five digits, then one to three), not "
                                  "\"%1\"")
                .arg(v);
    } else if (name == u"every") {
        QString error;
        const std::optional<AutoTrip::Pace> pace = AutoTrip::parsePace(v, &error, QStringLiteral("--every"));
        if (!pace)
            return error;
        o.pace = *pace;
    } else if (name == u"scale") {
        const auto n = positiveNumber(v, ViewSettings::kMinScale, ViewSettings::kMaxScale);
        if (!n)
            return QStringLiteral("--scale takes %1 to %2, not \"%3\"")
                .arg(ViewSettings::kMinScale)
                .arg(ViewSettings::kMaxScale)
                .arg(v);
        o.scale = *n;
    } else if (name == u"background") {
        if (!parseBackground(v, o))
            return QStringLiteral("--background takes black, green, blue or a colour as #RRGGBB, not \"%1\"").arg(v);
    } else {
        // Reached by "o", the one value option without a branch above. A new value option in
        // kOptions needs its own branch, or its value would end up here as the picture's path.
        o.output = v;
    }
    return {};
}

} // namespace

QString usage()
{
    return QString::fromLatin1(kUsage);
}

QString helpText()
{
    QCommandLineParser parser;
    define(parser);
    return ToolCommandLine::helpText(
        parser,
        usage() + QStringLiteral("\nThe display unit for a route, drawn offscreen by the program itself: one picture "
                                 "of a stop, or a\nrecording of route setting and the steps after it, with its "
                                 "sound.\n"),
        QStringLiteral("Route setting is clicked at 0 s and holds for 3 s; a recording runs on its own clock, frame\n"
                       "by frame, so every run gives the same frames and sound.\n"
                       "Exit status: 0 done, 1 refused (the reason, or the program's message, on standard error),\n"
                       "2 wrong usage.\n"));
}

// Works in stages, each ending at the first error: syntax, single values, combinations, then the
// default duration. nullopt means either help or an error, so a caller passing help must look at
// it first. error has to come in empty, since it is tested without being cleared.
std::optional<Options> parseArguments(const QStringList &args, QString &error, bool *help)
{
    QCommandLineParser parser;
    define(parser);
    // QCommandLineParser takes the first entry for the program's name, so an empty one is put
    // before args.
    const ToolCommandLine::Refusal refusal = ToolCommandLine::parse(parser, QStringList(QString()) + args);
    if (help)
        *help = parser.isSet(QStringLiteral("help"));
    // Help wins over whatever else is wrong on the line.
    if (help && *help)
        return std::nullopt;
    if (refusal.kind == ToolCommandLine::Refusal::Kind::UnknownOption)
        error = refusal.option == u"--interval"
                    ? QStringLiteral("--interval is gone: a recording has --fps 30 or 60 frames a second")
                    : QStringLiteral("unknown argument %1").arg(refusal.option);
    else if (refusal)
        error = refusal.why();
    else if (!parser.positionalArguments().isEmpty())
        error = QStringLiteral("unknown argument %1").arg(parser.positionalArguments().first());
    if (!error.isEmpty())
        return std::nullopt;

    Options o;
    for (const OptionText &t : kOptions) {
        const QString name = QString::fromLatin1(t.name);
        if (!t.valueName)
            continue;
        // An option given twice has each value checked, and the last one stays.
        for (const QString &v : parser.values(name)) {
            error = takeValue(name, v, o);
            if (!error.isEmpty())
                return std::nullopt;
        }
    }
    o.lateNight = parser.isSet(QStringLiteral("late-night"));
    o.dotFont = parser.isSet(QStringLiteral("dot-font"));
    o.englishNames = parser.isSet(QStringLiteral("english-names"));
    const bool haveDuration = parser.isSet(QStringLiteral("duration"));

    // A trip takes its route, its steps and its end from the automatic trip.
    static const QStringList notWithTrip{QStringLiteral("route"), QStringLiteral("section"), QStringLiteral("stop"),
                                         QStringLiteral("steps"), QStringLiteral("duration")};
    // Asks the parser, not o, what was typed: parseTrip has already filled o.route and o.section,
    // so they cannot tell --route from --trip.
    const auto clash =
        std::find_if(notWithTrip.cbegin(), notWithTrip.cend(), [&](const QString &name) { return parser.isSet(name); });
    // The order decides which message appears. The trip cases come first, so --every alone is told
    // about --trip and not about a missing route. A trip passes the route check because parseTrip
    // has set o.route.
    if (o.trip && clash != notWithTrip.cend())
        error = QStringLiteral("--%1 does not go with --trip, which sets the route (--trip R:S) and steps to the last "
                               "stop by itself")
                    .arg(*clash);
    else if (parser.isSet(QStringLiteral("every")) && !o.trip)
        error = QStringLiteral("--every goes with --trip");
    else if (o.trip && !o.recording())
        error = QStringLiteral("--trip is a recording: give --video or --frames");
    else if (o.route.isEmpty())
        error = QStringLiteral("--route R or --trip R is required");
    else if (o.output.isEmpty() && !o.recording())
        error = QStringLiteral("-o OUT.png, --video or --frames is required");
    else if (!o.output.isEmpty() && o.recording())
        error = QStringLiteral("-o is one picture; a recording goes to --video or --frames");
    else if (haveDuration && !o.recording())
        error = QStringLiteral("--duration goes with --video or --frames");
    if (!error.isEmpty())
        return std::nullopt;
    if (!haveDuration) {
        const qint64 last = o.steps.isEmpty() ? 0 : o.steps.last().atNs;
        // The maximum covers steps that fall within the hold of route setting, or no steps. With
        // the 3 s hold and 5 s tail of the help text, a last step at 20 s gives 25 s, and no steps
        // give 8 s.
        o.durationNs = std::max(last, kResetHoldNs) + kTailNs;
    }
    return o;
}

QString settingsFile(const Options &options)
{
    if (!options.settingsFile.isEmpty())
        return options.settingsFile;
    return AppInfo::settingsFile(QStringLiteral(".in4"));
}

QString speechSettingsFile(const Options &options)
{
    if (!options.speechFile.isEmpty())
        return options.speechFile;
    const QFileInfo settings(settingsFile(options));
    // completeBaseName drops only the last suffix: my.set.in4 leads to my.set-speech.json in the
    // same folder.
    return settings.absoluteDir().filePath(settings.completeBaseName() + QStringLiteral("-speech.json"));
}

// The window region's outside keeps what target holds: the offscreen platform keeps the window
// rectangular, so the rounded corners are cut here.
void Shot::draw(QImage &target) const
{
    QPainter painter(&target);
    if (m_background)
        painter.fillRect(QRect(QPoint(), m_window->size()), *m_background);
    // A window without a mask reports an empty region; the whole rectangle is drawn then.
    const QRegion region = m_window->mask();
    m_window->render(&painter, QPoint(), region.isEmpty() ? QRegion(m_window->rect()) : region);
}

const QImage &Shot::picture() const
{
    // Drawn at the first call and kept, so later calls return the same pixels even if the window
    // has changed since.
    if (m_picture.isNull()) {
        const qreal ratio = m_window->devicePixelRatioF();
        // Sized in device pixels: a 200x100 window at ratio 2 gives 400x200. Alpha is needed only
        // without a background, where the corners stay transparent.
        m_picture = QImage(m_window->size() * ratio, m_background ? QImage::Format_RGB32 : QImage::Format_ARGB32);
        // Set before drawing, so that draw can work in the window's own coordinates at any ratio.
        m_picture.setDevicePixelRatio(ratio);
        // A new QImage holds uninitialised memory, and without a background draw leaves the
        // corners untouched.
        m_picture.fill(Qt::transparent);
        draw(m_picture);
    }
    return m_picture;
}

void Shot::drawInto(QImage &canvas) const
{
    // Clears what a reused canvas still holds, including any part beyond the window, which draw
    // does not reach.
    canvas.fill(Qt::black);
    draw(canvas);
}

QString frameFileName(const QString &folder, int index, int count)
{
    // Padded to the width of count, at least three digits, so names sort in frame order. Index 0
    // of 90 is frame-001.png, and of 1500 frame-0001.png.
    const int width = qMax(3, int(QString::number(count).size()));
    return QDir(folder).filePath(QStringLiteral("frame-%1.png").arg(index + 1, width, 10, QLatin1Char('0')));
}

} // namespace Render
