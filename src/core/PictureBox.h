// SPDX-License-Identifier: MIT
#pragma once

#include <QPixmap>
#include <QWidget>

// A picture box whose drawing persists: everything is drawn into its own back buffer (the
// "device context" handed to the ticket plug-in), and paintEvent only copies that buffer. The
// buffer has the screen's pixel ratio, so what is drawn into it is sharp on a scaled screen.
class PictureBox : public QWidget
{
    Q_OBJECT

public:
    explicit PictureBox(QWidget *parent = nullptr);

    // The back buffer, in the box's size in logical pixels (its device pixel ratio set). Draw into
    // it with a QPainter, then call Refresh() to show it.
    QPixmap &image() { return m_image; }
    const QPixmap &image() const { return m_image; }

    // Sizes the box and its buffer (the box is sized to its content), clearing the buffer.
    void setImageSize(const QSize &size);

    // Colour the buffer is cleared to, 0x00BBGGRR.
    int backColor() const { return m_backColor; }
    void setBackColor(int color);

    // Clears the buffer to the back colour and repaints (at the screen's pixel ratio of now).
    void Cls();
    // Shows what was drawn into the buffer.
    void Refresh();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void makeBuffer();

    QPixmap m_image;
    QSize m_size;
    int m_backColor = 0xFFFFFF;
};
