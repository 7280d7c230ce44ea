// SPDX-License-Identifier: MIT
#pragma once

// One drawing surface of the stop-name display (Picture1, Picture2, Picture3): a widget with a
// persistent back buffer. Setting the background colour erases what is drawn; paintEvent only
// copies the buffer.

#include <QFont>
#include <QImage>
#include <QRawFont>
#include <QWidget>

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
    // Resizes the widget and its buffer; a wider buffer is cleared to the background.
    void setSurfaceSize(int width, int height);

    // Draws text in the fore colour, its baseline `baseline` pixels down from the top left, without
    // smoothing and with the font's own face only: a character that face lacks stays blank (no
    // glyph of a fallback face, no missing-glyph box).
    void drawText(const QFont &font, int baseline, const QString &text);

    QImage &image() { return m_image; }
    const QImage &image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_BackColor = 0x808080;
    int m_ForeColor = 0;
    QImage m_image;
    // The face behind the font of the last drawText: most cells share one.
    QFont m_ownFont;
    QRawFont m_ownFace;
};
