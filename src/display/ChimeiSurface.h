// SPDX-License-Identifier: MIT
#pragma once

// One drawing surface of the stop-name display (Picture1, Picture2, Picture3): a widget with a
// persistent back buffer in logical pixels. Setting the background colour erases what is drawn.
// The surface paints nothing itself: the display element paints its surfaces at the scale and
// pixel ratio of the screen (shown()), so they stay sharp at any size.

#include <QFont>
#include <QImage>
#include <QRawFont>
#include <QWidget>

#include "display/DotCell.h"

class ChimeiSurface : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int BackColor READ BackColor WRITE setBackColor)
    Q_PROPERTY(int ForeColor READ ForeColor WRITE setForeColor)

public:
    explicit ChimeiSurface(QWidget *parent = nullptr);

    int BackColor() const { return m_BackColor; }
    // Colours are 0x00BBGGRR. Erases the surface.
    void setBackColor(int color);
    int ForeColor() const { return m_ForeColor; }
    void setForeColor(int color) { m_ForeColor = color; }

    // Clears the buffer to the background colour.
    void Cls();
    // Resizes the widget to width × height, and its buffer to the columns from 0 to bufferWidth of
    // it (0: all of them): a long name keeps in memory only the part on its way through the frame.
    // What the buffer held stays where it was; new room is cleared to the background.
    void setSurfaceSize(int width, int height, int bufferWidth = 0);
    // The column of the surface where the buffer starts. Moving it clears it.
    int bufferFrom() const { return m_bufferFrom; }
    int bufferWidth() const { return m_image.width(); }
    void moveBuffer(int from);

    // Draws text in the fore colour, its baseline `baseline` pixels down from the top left, without
    // smoothing and with the font's own face only: a character that face lacks stays blank (no
    // glyph of a fallback face, no missing-glyph box).
    void drawText(const QFont &font, int baseline, const QString &text);

    // The exactly black pixels of the top left 18 × 18 (the glyph surface's sampling).
    DotCell blackDots() const;
    // The glyph surface showing dots in black on white, as drawing their glyph leaves it.
    void showDots(const DotCell &cell);
    // Every dot of the cell as a 2 × 2 square in `color` at a pitch of 3 pixels from (x, y) of the
    // surface; what falls outside the buffer is left out.
    void fillDots(int x, int y, const DotCell &cell, int color);

    // What the buffer holds (from bufferFrom()). Writing through the non-const one marks the surface
    // changed.
    QImage &image();
    const QImage &image() const { return m_image; }

    // The buffer in device pixels at `density` device pixels per logical pixel: every logical
    // pixel a block of its own (the dots are whole logical pixels, so they stay square and sharp).
    const QImage &shown(qreal density)
    {
        int first = 0;
        return shown(density, 0, m_image.width(), &first);
    }
    // The same for at least the columns from `fromX`, `width` of them, as they lie in the whole
    // surface (those the buffer holds); *first is the column of the surface the image starts at. A frame showing part
    // of a long name enlarges only that part and the next kShownAhead columns, which the passes of its scroll then
    // reuse.
    const QImage &shown(qreal density, int fromX, int width, int *first);
    static constexpr int kShownAhead = 2048;

Q_SIGNALS:
    // The buffer changed; the element repaints.
    void changed();

private:
    void touch();
    QSize bufferSize() const { return {m_bufferWidth > 0 ? m_bufferWidth : width(), height()}; }

    int m_BackColor = 0x808080;
    int m_ForeColor = 0;
    QImage m_image;
    int m_bufferFrom = 0;
    int m_bufferWidth = 0; // 0: as wide as the surface
    // The face behind the font of the last drawText: most cells share one.
    QFont m_ownFont;
    QRawFont m_ownFace;
    QImage m_shown;
    qreal m_shownDensity = 0;
    int m_shownFrom = 0, m_shownWidth = -1;
    bool m_shownStale = true;
};
