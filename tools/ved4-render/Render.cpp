// SPDX-License-Identifier: MIT
#include "Render.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "core/DataIo.h"

namespace Render {

namespace {

// Turns the command line into Options and supplies the file names and the window picture a render
// needs. parseArguments walks the arguments once, checks values with the small parsers before it,
// then tests the options against each other and fills in the default length. The number parsers
// only report that a value is bad and leave the wording to their caller, while parseSteps sets the
// error text itself. speechSettingsFile works from the finished Options; grabWindow and
// frameFileName stand apart from them and serve the frames as they are taken and written.
bool allDigits(const QString &text, int maxLength)
{
    if (text.isEmpty() || text.size() > maxLength)
        return false;
    // Compared with ASCII 0 to 9, because QChar::isDigit would also accept the digits of other
    // scripts.
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Both limits are included, and min may be 0, as for the backlight. Text that is no number, or too
// large for an int, gives nothing.
std::optional<int> positiveNumber(const QString &text, int min, int max)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < min || value > max)
        return std::nullopt;
    return value;
}

std::optional<double> seconds(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    // Written as a negation so that NaN is refused too: it would slip through value < 0. Zero
    // passes, since a step may be at the very start.
    if (!ok || !(value >= 0) || value > kMaxDurationSeconds)
        return std::nullopt;
    return value;
}

qint64 nanoseconds(double seconds)
{
    // Rounded, not cut, so a decimal that a double holds slightly too low does not lose a
    // nanosecond. The largest accepted time, 36000 s, is 3.6e13 ns and fits easily.
    return std::llround(seconds * 1e9);
}

// "T:KIND" pieces, comma-separated.
std::optional<QList<Step>> parseSteps(const QString &text, QString &error)
{
    static const QList<std::pair<QString, Step::Kind>> kinds{
        {QStringLiteral("next"), Step::Kind::Next},   {QStringLiteral("back"), Step::Kind::Back},
        {QStringLiteral("tape"), Step::Kind::Tape},   {QStringLiteral("tape-back"), Step::Kind::TapeBack},
        {QStringLiteral("clear"), Step::Kind::Clear},
    };
    constexpr int kMaxSteps = 10000;
    QList<Step> steps;
    const QStringList pieces = text.split(QLatin1Char(','));
    // Checked before any piece is parsed, so an overlong list is refused at once.
    if (pieces.size() > kMaxSteps) {
        error = QStringLiteral("--steps takes at most %1 steps").arg(kMaxSteps);
        return std::nullopt;
    }
    for (const QString &piece : pieces) {
        // The time is what stands before the first colon and the kind is all the rest, so 8:next:x
        // has the kind next:x and is refused. Spaces around either are dropped: "8: next, 12:tape"
        // works.
        const QString time = piece.section(QLatin1Char(':'), 0, 0).trimmed();
        const QString kind = piece.section(QLatin1Char(':'), 1).trimmed();
        const std::optional<double> at = seconds(time);
        auto found = std::find_if(kinds.cbegin(), kinds.cend(), [&](const auto &k) { return k.first == kind; });
        // An empty piece fails here too, so a trailing comma or an empty list is an error.
        if (!piece.contains(QLatin1Char(':')) || !at || found == kinds.cend()) {
            error = QStringLiteral("--steps takes SECONDS:next|back|tape|tape-back|clear, comma-separated, not \"%1\"")
                        .arg(piece);
            return std::nullopt;
        }
        steps << Step{nanoseconds(*at), found->second};
    }
    // The steps may be typed in any order. The sort is stable, so steps at the same time keep
    // theirs: 5:tape,5:next does tape first. The default length relies on the last one being the
    // latest.
    std::stable_sort(steps.begin(), steps.end(), [](const Step &a, const Step &b) { return a.atNs < b.atNs; });
    return steps;
}

} // namespace

// The defaults in this text are typed out, not taken from the code: a change to kTailNs (5 s),
// kResetHoldNs (3 s) or the fps of Options (30) has to be made here as well.
QString usageText()
{
    return QStringLiteral(
        "usage: ved4-render --settings FILE.in4 --route R [--section S] [--stop N]\n"
        "                   [--backlight 0|1|2] [--late-night] [--steps LIST] -o OUT.png\n"
        "       ved4-render ... [--video OUT.webm|OUT.mp4] [--frames DIR/] [--fps 30|60]\n"
        "                   [--duration SECONDS] [--speech FILE.json]\n"
        "  --settings F   the settings file (.in4) to start with; only read, never written\n"
        "  --route R      route number, one to five digits, typed on the keypad as given (00021)\n"
        "  --section S    section, one to three digits (default: none typed, the first stop)\n"
        "  --stop N       the stop (row of the fare table) to go to after route setting\n"
        "  --backlight    0 OFF, 1 ON1, 2 ON2 (default: as the settings file says)\n"
        "  --late-night   late-night fares (深夜料金); without it they are off\n"
        "  --steps LIST   clicks at seconds from the start: 8:next,12:tape,20:back,25:tape-back,30:clear\n"
        "                 (next/back データ送り/戻し, tape/tape-back 放送 送り/戻し, clear 表示消去)\n"
        "  -o OUT.png     one picture, once route setting, the stop and the steps are done\n"
        "  --video F      a recording with its sound: WebM (VP8, Vorbis), or MP4 (H.264, AAC)\n"
        "  --frames DIR   a recording as frame-001.png … and its sound as audio.wav\n"
        "  --fps 30|60    frames per second of a recording (default 30)\n"
        "  --duration S   length of a recording (default: 5 s after the last step)\n"
        "  --speech F     speech settings (default: ved4-speech.json beside the settings file)\n"
        "Route setting is clicked at 0 s and holds for 3 s; a recording runs on its own clock, frame\n"
        "by frame, so every run gives the same frames and sound.\n");
}

// The error text must be empty on entry, because the checks at the end take any text in it as a
// failure. An option given twice keeps its last value.
std::optional<Options> parseArguments(const QStringList &args, QString &error)
{
    Options o;
    bool haveDuration = false;
    static const QStringList withValue{
        QStringLiteral("--settings"), QStringLiteral("--route"),     QStringLiteral("--section"),
        QStringLiteral("--stop"),     QStringLiteral("--backlight"), QStringLiteral("--steps"),
        QStringLiteral("-o"),         QStringLiteral("--video"),     QStringLiteral("--frames"),
        QStringLiteral("--fps"),      QStringLiteral("--duration"),  QStringLiteral("--speech"),
    };
    // The index also moves inside the loop: an option with a value uses up two arguments.
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (arg == QLatin1String("--late-night")) {
            o.lateNight = true;
            continue;
        }
        if (arg == QLatin1String("--interval")) {
            error = QStringLiteral("--interval is gone: a recording has --fps 30 or 60 frames a second");
            return std::nullopt;
        }
        if (!withValue.contains(arg)) {
            error = QStringLiteral("unknown argument %1").arg(arg);
            return std::nullopt;
        }
        if (i + 1 >= args.size()) {
            error = QStringLiteral("%1 needs a value").arg(arg);
            return std::nullopt;
        }
        // The next argument is taken whatever it looks like: in "--route --stop 3" the route is
        // --stop, which then fails the digit check.
        const QString v = args[++i];
        if (arg == QLatin1String("--settings")) {
            o.settingsFile = v;
        } else if (arg == QLatin1String("--route")) {
            if (!allDigits(v, 5)) {
                error = QStringLiteral("--route takes one to five digits, not \"%1\"").arg(v);
                return std::nullopt;
            }
            // Kept as text, so leading zeros survive: 00021 is keyed in as five digits.
            o.route = v;
        } else if (arg == QLatin1String("--section")) {
            if (!allDigits(v, 3)) {
                error = QStringLiteral("--section takes one to three digits, not \"%1\"").arg(v);
                return std::nullopt;
            }
            o.section = v;
        } else if (arg == QLatin1String("--stop")) {
            // 0 is refused because Options uses it for no stop given.
            const auto n = positiveNumber(v, 1, DataIo::kFareRows);
            if (!n) {
                error = QStringLiteral("--stop takes a number from 1 to %1, not \"%2\"").arg(DataIo::kFareRows).arg(v);
                return std::nullopt;
            }
            o.stop = *n;
        } else if (arg == QLatin1String("--backlight")) {
            // 0 is a real choice here (OFF), which is why the unset value in Options is -1.
            const auto n = positiveNumber(v, 0, 2);
            if (!n) {
                error = QStringLiteral("--backlight takes 0, 1 or 2, not \"%1\"").arg(v);
                return std::nullopt;
            }
            o.backlight = *n;
        } else if (arg == QLatin1String("--steps")) {
            const std::optional<QList<Step>> steps = parseSteps(v, error);
            if (!steps)
                return std::nullopt;
            o.steps = *steps;
        } else if (arg == QLatin1String("--fps")) {
            if (v != QLatin1String("30") && v != QLatin1String("60")) {
                error = QStringLiteral("--fps takes 30 or 60, not \"%1\"").arg(v);
                return std::nullopt;
            }
            o.fps = v.toInt();
        } else if (arg == QLatin1String("--duration")) {
            const std::optional<double> d = seconds(v);
            // The parser lets 0 through for steps, so a length of 0 is refused here.
            if (!d || *d <= 0) {
                error = QStringLiteral("--duration takes seconds above 0, up to %1, not \"%2\"")
                            .arg(kMaxDurationSeconds)
                            .arg(v);
                return std::nullopt;
            }
            o.durationNs = nanoseconds(*d);
            haveDuration = true;
        } else if (arg == QLatin1String("--video")) {
            // Only the part after the last dot counts, in any case: OUT.MP4 is accepted.
            const QString suffix = QFileInfo(v).suffix().toLower();
            if (suffix != QLatin1String("webm") && suffix != QLatin1String("mp4")) {
                error = QStringLiteral("--video writes .webm or .mp4 files, not \"%1\"").arg(v);
                return std::nullopt;
            }
            o.video = v;
        } else if (arg == QLatin1String("--frames")) {
            o.frames = v;
        } else if (arg == QLatin1String("--speech")) {
            o.speechFile = v;
        } else {
            // Only -o is left at this point. An option added to withValue without a branch of its
            // own would land here and overwrite the output path.
            o.output = v;
        }
    }
    // Only the first failed check is reported. --video and --frames may be given together; -o goes
    // with neither.
    if (o.settingsFile.isEmpty())
        error = QStringLiteral("--settings FILE.in4 is required");
    else if (o.route.isEmpty())
        error = QStringLiteral("--route R is required");
    else if (o.output.isEmpty() && !o.recording())
        error = QStringLiteral("-o OUT.png, --video or --frames is required");
    else if (!o.output.isEmpty() && o.recording())
        error = QStringLiteral("-o is one picture; a recording goes to --video or --frames");
    else if (haveDuration && !o.recording())
        error = QStringLiteral("--duration goes with --video or --frames");
    if (!error.isEmpty())
        return std::nullopt;
    if (!haveDuration) {
        // Without steps this gives max(0, 3) + 5 = 8 s; with a last step at 12 s it gives 17 s. A
        // last step at 2 s still gives 8 s, as the hold of route setting ends later.
        const qint64 last = o.steps.isEmpty() ? 0 : o.steps.last().atNs;
        o.durationNs = std::max(last, kResetHoldNs) + kTailNs;
    }
    return o;
}

QString speechSettingsFile(const Options &options)
{
    if (!options.speechFile.isEmpty())
        return options.speechFile;
    const QFileInfo settings(options.settingsFile);
    // Only the last suffix is dropped: a.b.in4 gives a.b-speech.json. A relative settings path is
    // resolved against the current directory.
    return settings.absoluteDir().filePath(settings.completeBaseName() + QStringLiteral("-speech.json"));
}

QImage grabWindow(QWidget *window)
{
    QImage image = window->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // An empty region means the window has no mask, so there is nothing to cut.
    const QRegion region = window->mask();
    if (region.isEmpty())
        return image;
    // The offscreen platform keeps the window rectangular: cut the rounded corners here.
    QImage cut(image.size(), QImage::Format_ARGB32);
    // Set before painting, so that the region, which is in window coordinates, fits the pixels: at
    // a ratio of 2, a region 400 wide covers 800 pixels.
    cut.setDevicePixelRatio(image.devicePixelRatio());
    // A new QImage holds undefined pixels, and those outside the clip are never painted.
    cut.fill(Qt::transparent);
    QPainter painter(&cut);
    painter.setClipRegion(region);
    painter.drawImage(0, 0, image);
    painter.end();
    return cut;
}

QString frameFileName(const QString &folder, int index, int count)
{
    // At least three digits, more when the count needs them, so the names sort in frame order: 90
    // frames start at frame-001.png, 1800 frames at frame-0001.png. The index is 0-based and the
    // name 1-based. Another count can give another width, so all calls for one recording must pass
    // the same.
    const int width = qMax(3, int(QString::number(count).size()));
    return QDir(folder).filePath(QStringLiteral("frame-%1.png").arg(index + 1, width, 10, QLatin1Char('0')));
}

} // namespace Render
