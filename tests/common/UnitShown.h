// SPDX-License-Identifier: MIT
#pragma once

// What the unit shows, as a test of the clear display reads it.

#include <QImage>
#include <QVariant>

#include "core/Form1.h"
#include "display/ChimeiCtl_C2.h"
#include "display/ChimeiSurface.h"
#include "display/V_Edavo.h"

namespace TestSupport {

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
