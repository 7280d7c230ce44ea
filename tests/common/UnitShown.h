// SPDX-License-Identifier: MIT
#pragma once

// The routes a test of the clear display runs, and what the unit shows, as such a test reads it.

#include <QDir>
#include <QImage>
#include <QStringList>
#include <QVariant>

#include "core/Form1.h"
#include "display/ChimeiCtl_C2.h"
#include "display/ChimeiSurface.h"
#include "display/V_Edavo.h"
#include "route/FareFile.h"

namespace TestSupport {

// Route 31 starts on a name that scrolls, route 32 on one that fits; `later` names their other stops.
// Every fare of row r of route R is 100 × R + r.
inline const QString kScrollingName = QStringLiteral("停留所の長い名前の例です");
inline bool writeClearDisplayRoutes(const QString &folder, const QStringList &later)
{
    for (const auto &[route, first] : {std::pair{31, kScrollingName}, std::pair{32, QStringLiteral("駅前")}}) {
        QList<StopRecord> stops;
        const QStringList names = QStringList{first} + later;
        for (int r = 1; r <= names.size(); ++r) {
            StopRecord s;
            s.Chimei = names[r - 1];
            for (int k = 1; k <= kCellCount; ++k)
                s.Fare[k] = qint16(100 * route + r);
            stops << s;
        }
        if (!FareFile::write(QDir(folder).filePath(QStringLiteral("%1.hy3").arg(route)), stops))
            return false;
    }
    return true;
}

// No dot of a name on the stop-name display's text surface: one colour throughout.
inline bool nameBlank(const Form1 &form)
{
    const QImage image = form.ChimeiCtl->Picture1->image();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != image.pixel(0, 0))
                return false;
    return true;
}

// No fare cell holds a value to show.
inline bool faresBlank(const Form1 &form)
{
    for (int k = 1; k <= kCellCount; ++k)
        if (!form.Degit(k)->Value().toString().trimmed().isEmpty())
            return false;
    return true;
}

} // namespace TestSupport
