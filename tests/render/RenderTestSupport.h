// SPDX-License-Identifier: MIT
#pragma once

// What the ved4-render tests share: settings files made with ved4-in4 over the sample routes of
// the build, in colours the pictures are read by, and masks of what is lit where.

#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRect>
#include <QTemporaryDir>

#include "common/TestSupport.h"
#include "core/Form1.h"
#include "display/ChimeiCtl_C2.h"
#include "display/V_Edavo.h"

namespace RenderTest {

// Lit segments pure red, stop-name dots pure yellow, on black.
constexpr int kLitBgr = 0x0000FF;
constexpr int kNameBgr = 0x00FFFF;

inline bool isLit(QRgb p)
{
    return qRed(p) > 180 && qGreen(p) < 90 && qBlue(p) < 90;
}

inline bool isNameDot(QRgb p)
{
    return qRed(p) > 180 && qGreen(p) > 180 && qBlue(p) < 90;
}

// The lit pixels of a rectangle, as a mask that does not depend on where the rectangle is.
inline QImage litMask(const QImage &image, const QRect &rect, bool (*test)(QRgb))
{
    QImage mask(rect.size(), QImage::Format_Mono);
    mask.fill(0);
    for (int y = 0; y < rect.height(); ++y)
        for (int x = 0; x < rect.width(); ++x)
            if (test(image.pixel(rect.x() + x, rect.y() + y)))
                mask.setPixel(x, y, 1);
    return mask;
}

inline int count(const QImage &mask)
{
    int n = 0;
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x)
            n += mask.pixelIndex(x, y);
    return n;
}

// Where a cell and the name display lie in the real main window.
inline QRect cellRect(int k)
{
    Form1 form;
    return form.Degit(k)->geometry();
}

inline QRect nameRect()
{
    Form1 form;
    return form.ChimeiCtl->geometry();
}

inline QImage picture(const QString &path)
{
    return QImage(path).convertToFormat(QImage::Format_ARGB32);
}

// A settings file in dir: the build's sample routes, the colours above, then extra's keys.
inline QString makeSettings(const QTemporaryDir &dir, const QString &name, const QJsonObject &extra)
{
    const QString routes = QDir(QStringLiteral(VED4_BIN_DIR "/../data/routes")).absolutePath();
    QJsonObject json{
        {QStringLiteral("FareDataDir"), routes},       {QStringLiteral("AnnounceDataDir"), routes},
        {QStringLiteral("DigitLitColor"), kLitBgr},    {QStringLiteral("DigitUnlitColor"), 0x404040},
        {QStringLiteral("DigitBackColor"), 0x000000},  {QStringLiteral("ChimeiBackColor"), 0x000000},
        {QStringLiteral("ChimeiTextColor"), kNameBgr}, {QStringLiteral("TsugiwaTextColor"), kNameBgr},
    };
    for (auto it = extra.begin(); it != extra.end(); ++it)
        json.insert(it.key(), it.value());
    const QString jsonPath = dir.filePath(name + QStringLiteral(".json"));
    const QString in4 = dir.filePath(name + QStringLiteral(".in4"));
    if (!TestSupport::writeAll(jsonPath, QJsonDocument(json).toJson()))
        return QString();
    const TestSupport::ToolRun built = TestSupport::runTool(QStringLiteral("ved4-in4"), {"build", jsonPath, "-o", in4});
    return built.exitCode == 0 ? in4 : QString();
}

} // namespace RenderTest
