// SPDX-License-Identifier: MIT
#pragma once

// Pictures compared pixel by pixel.

#include <QImage>

namespace TestSupport {

// Every pixel of the picture as a k × k block: what a sharp drawing at k times the size shows
// where the design's pixels are whole.
inline QImage enlarged(const QImage &one, int k)
{
    QImage out(one.size() * k, QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            out.setPixel(x, y, one.pixel(x / k, y / k) | 0xFF000000u);
    return out;
}

// The picture as plain RGB32 of pixel ratio 1, so that two compare by their pixels alone.
inline QImage rgb32(const QImage &img)
{
    QImage out = img.convertToFormat(QImage::Format_RGB32);
    out.setDevicePixelRatio(1);
    return out;
}

} // namespace TestSupport
