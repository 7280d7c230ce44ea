// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>

// Colours of the design are 0x00BBGGRR.
inline QColor bgrColor(int bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

inline int toBgr(const QColor &c)
{
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}
