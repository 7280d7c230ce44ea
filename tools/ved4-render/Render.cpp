// SPDX-License-Identifier: MIT
#include "Render.h"

#include <QBitmap>
#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <memory>

#include "app/Windows.h"
#include "base/OutputFile.h"
#include "core/DataIo.h"
#include "core/Form1.h"
#include "core/frmCtl.h"
#include "display/ChimeiCtl_C2.h"

namespace Render {

namespace {

bool allDigits(const QString &text, int maxLength)
{
    if (text.isEmpty() || text.size() > maxLength)
        return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

std::optional<int> positiveNumber(const QString &text, int min, int max)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < min || value > max)
        return std::nullopt;
    return value;
}

} // namespace

QString usageText()
{
    return QStringLiteral("usage: ved4-render --settings FILE.in4 --route R [--section S] [--stop N]\n"
                          "                   [--backlight 0|1|2] [--late-night] -o OUT.png\n"
                          "       ved4-render ... --frames K --interval MS -o DIR/\n"
                          "  --settings F   the settings file (.in4) to start with; only read, never written\n"
                          "  --route R      route number, one to five digits, typed on the keypad as given (00021)\n"
                          "  --section S    section, one to three digits (default: none typed, the first stop)\n"
                          "  --stop N       the stop (row of the fare table) to show; default: the starting stop\n"
                          "  --backlight    0 OFF, 1 ON1, 2 ON2 (default: as the settings file says)\n"
                          "  --late-night   late-night fares (深夜料金); without it they are off\n"
                          "  --frames K     K pictures, one every MS milliseconds (default 100), into DIR\n");
}

std::optional<Options> parseArguments(const QStringList &args, QString &error)
{
    Options o;
    bool haveInterval = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        auto value = [&]() -> std::optional<QString> {
            if (i + 1 >= args.size()) {
                error = QStringLiteral("%1 needs a value").arg(arg);
                return std::nullopt;
            }
            return args[++i];
        };
        if (arg == QLatin1String("--late-night")) {
            o.lateNight = true;
            continue;
        }
        if (arg != QLatin1String("--settings") && arg != QLatin1String("--route") &&
            arg != QLatin1String("--section") && arg != QLatin1String("--stop") &&
            arg != QLatin1String("--backlight") && arg != QLatin1String("--frames") &&
            arg != QLatin1String("--interval") && arg != QLatin1String("-o")) {
            error = QStringLiteral("unknown argument %1").arg(arg);
            return std::nullopt;
        }
        const std::optional<QString> v = value();
        if (!v)
            return std::nullopt;
        if (arg == QLatin1String("--settings")) {
            o.settingsFile = *v;
        } else if (arg == QLatin1String("--route")) {
            if (!allDigits(*v, 5)) {
                error = QStringLiteral("--route takes one to five digits, not \"%1\"").arg(*v);
                return std::nullopt;
            }
            o.route = *v;
        } else if (arg == QLatin1String("--section")) {
            if (!allDigits(*v, 3)) {
                error = QStringLiteral("--section takes one to three digits, not \"%1\"").arg(*v);
                return std::nullopt;
            }
            o.section = *v;
        } else if (arg == QLatin1String("--stop")) {
            const auto n = positiveNumber(*v, 1, DataIo::kFareRows);
            if (!n) {
                error = QStringLiteral("--stop takes a number from 1 to %1, not \"%2\"").arg(DataIo::kFareRows).arg(*v);
                return std::nullopt;
            }
            o.stop = *n;
        } else if (arg == QLatin1String("--backlight")) {
            const auto n = positiveNumber(*v, 0, 2);
            if (!n) {
                error = QStringLiteral("--backlight takes 0, 1 or 2, not \"%1\"").arg(*v);
                return std::nullopt;
            }
            o.backlight = *n;
        } else if (arg == QLatin1String("--frames")) {
            const auto n = positiveNumber(*v, 1, 10000);
            if (!n) {
                error = QStringLiteral("--frames takes a number from 1 to 10000, not \"%1\"").arg(*v);
                return std::nullopt;
            }
            o.frames = *n;
        } else if (arg == QLatin1String("--interval")) {
            const auto n = positiveNumber(*v, 1, 60000);
            if (!n) {
                error = QStringLiteral("--interval takes milliseconds from 1 to 60000, not \"%1\"").arg(*v);
                return std::nullopt;
            }
            o.intervalMs = *n;
            haveInterval = true;
        } else {
            o.output = *v;
        }
    }
    if (o.settingsFile.isEmpty())
        error = QStringLiteral("--settings FILE.in4 is required");
    else if (o.route.isEmpty())
        error = QStringLiteral("--route R is required");
    else if (o.output.isEmpty())
        error = QStringLiteral("-o is required");
    else if (haveInterval && o.frames == 0)
        error = QStringLiteral("--interval goes with --frames");
    if (!error.isEmpty())
        return std::nullopt;
    return o;
}

QImage grabWindow(QWidget *window)
{
    QImage image = window->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QRegion region = window->mask();
    if (region.isEmpty())
        return image;
    // The offscreen platform keeps the window rectangular: cut the rounded corners here.
    QImage cut(image.size(), QImage::Format_ARGB32);
    cut.setDevicePixelRatio(image.devicePixelRatio());
    cut.fill(Qt::transparent);
    QPainter painter(&cut);
    painter.setClipRegion(region);
    painter.drawImage(0, 0, image);
    painter.end();
    return cut;
}

QString writePng(const QImage &image, const QString &path)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return QStringLiteral("the picture cannot be encoded as PNG");
    if (const std::optional<OutputFile::Error> e = OutputFile::write(path, bytes))
        return OutputFile::describe(*e);
    return {};
}

QString frameFileName(const QString &folder, int index, int count)
{
    const int width = qMax(3, int(QString::number(count).size()));
    return QDir(folder).filePath(QStringLiteral("frame-%1.png").arg(index + 1, width, 10, QLatin1Char('0')));
}

Driver::Driver(Options options, std::function<void(int)> finish)
    : m_options(std::move(options)), m_finish(std::move(finish))
{
}

void Driver::start()
{
    frmCtl *ctl = Windows::ctl();
    auto click = [](QPushButton *button) { return [button] { button->click(); }; };

    if (m_options.backlight >= 0)
        m_steps.push_back(click(ctl->Option4(m_options.backlight)));
    // Late-night fares are read at every display update, so they go in before route setting.
    m_steps.push_back([ctl, on = m_options.lateNight] { ctl->Check2->setChecked(on); });

    // Keypad: "系統", the digits, then "区間" and its digits when one is given, then "リセット".
    m_steps.push_back(click(ctl->CommandButton1(10)));
    for (QChar c : m_options.route)
        m_steps.push_back(click(ctl->CommandButton1(c.digitValue())));
    m_steps.push_back(click(ctl->CommandButton1(11)));
    for (QChar c : m_options.section)
        m_steps.push_back(click(ctl->CommandButton1(c.digitValue())));
    // Names passed on the way need not wait before they scroll: the display gets its start wait
    // back (the control panel's ｽｸﾛｰﾙ間隔) just before the name of the stop asked for is shown.
    ChimeiCtl_C2 *chimei = Windows::form1()->ChimeiCtl;
    const int startRow = DataIo::startSectionFromText(m_options.section);
    const bool stepsNeeded = m_options.stop > 0 && m_options.stop != startRow;
    auto savedWait = std::make_shared<int>(chimei->ScrollStartWait());
    auto restoreWait = [chimei, savedWait] { chimei->setScrollStartWait(*savedWait); };
    if (stepsNeeded)
        m_steps.push_back([chimei, savedWait] {
            *savedWait = chimei->ScrollStartWait();
            chimei->setScrollStartWait(0);
        });
    m_steps.push_back([reset = ctl->Command1(1), stepsNeeded, restoreWait] {
        if (!stepsNeeded)
            restoreWait();
        reset->click();
    });

    // Once the route is set, the steps to the stop asked for.
    m_steps.push_back([this, ctl, restoreWait] {
        if (DataIo::StopCount <= 0 || !ctl->Command2(1)->isEnabled()) {
            fail(QStringLiteral("route setting did not complete"));
            return;
        }
        const int here = DataIo::CurStop + 1;
        const int target = m_options.stop > 0 ? m_options.stop : here;
        if (target > DataIo::StopCount) {
            fail(QStringLiteral("route %1 has %2 stops; --stop %3 is past its last stop")
                     .arg(m_options.route)
                     .arg(DataIo::StopCount)
                     .arg(target));
            return;
        }
        QPushButton *button = ctl->Command2(target > here ? 1 : 0);
        const int count = qAbs(target - here);
        for (int i = 0; i < count; ++i) {
            const bool last = i == count - 1;
            m_steps.push_back([button, last, restoreWait] {
                if (last)
                    restoreWait();
                button->click();
            });
        }
        if (count == 0)
            restoreWait();
    });

    m_poll = new QTimer(this);
    m_poll->setInterval(10);
    connect(m_poll, &QTimer::timeout, this, &Driver::poll);
    m_poll->start();
    QTimer::singleShot(0, this, &Driver::advance);
}

void Driver::advance()
{
    if (m_next >= int(m_steps.size())) {
        m_poll->stop();
        QTimer::singleShot(0, this, &Driver::picturesDue);
        return;
    }
    const int step = m_next++;
    m_current = step;
    m_released = false;
    m_steps[step]();
    release(step);
}

void Driver::release(int step)
{
    if (step != m_current || m_released)
        return;
    m_released = true;
    QTimer::singleShot(0, this, &Driver::advance);
}

void Driver::poll()
{
    // A step blocked in the scroll cycle of its stop name: go on from inside that cycle.
    Form1 *form = Windows::form1();
    if (!m_released && form && form->ChimeiCtl->isScrolling())
        release(m_current);
}

void Driver::picturesDue()
{
    if (m_options.frames == 0) {
        const QString why = writePng(grabWindow(Windows::form1()), m_options.output);
        if (!why.isEmpty()) {
            fail(QStringLiteral("cannot write %1: %2").arg(m_options.output, why));
            return;
        }
        m_finish(0);
        return;
    }
    if (!QDir().mkpath(m_options.output)) {
        fail(QStringLiteral("cannot create the folder %1").arg(m_options.output));
        return;
    }
    m_firstFrameMs = QDateTime::currentMSecsSinceEpoch();
    grabFrame();
}

void Driver::grabFrame()
{
    const QString file = frameFileName(m_options.output, m_framesWritten, m_options.frames);
    const QString why = writePng(grabWindow(Windows::form1()), file);
    if (!why.isEmpty()) {
        fail(QStringLiteral("cannot write %1: %2").arg(file, why));
        return;
    }
    if (++m_framesWritten == m_options.frames) {
        m_finish(0);
        return;
    }
    // Frames keep to the clock: one held back by a blocking wait of the display comes late, the
    // next ones stay on time.
    const qint64 due = m_firstFrameMs + qint64(m_framesWritten) * m_options.intervalMs;
    const qint64 wait = due - QDateTime::currentMSecsSinceEpoch();
    QTimer::singleShot(int(qMax<qint64>(0, wait)), Qt::PreciseTimer, this, &Driver::grabFrame);
}

void Driver::fail(const QString &text)
{
    std::fprintf(stderr, "ved4-render: %s\n", qPrintable(text));
    m_finish(1);
}

} // namespace Render
