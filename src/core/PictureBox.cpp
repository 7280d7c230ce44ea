// SPDX-License-Identifier: MIT
#include "PictureBox.h"

#include <QColor>
#include <QPainter>

#include "base/BgrColor.h"

PictureBox::PictureBox(QWidget *parent) : QWidget(parent)
{
    // paintEvent covers the whole widget with the buffer, so Qt need not erase the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setImageSize(QSize(1, 1));
}

void PictureBox::setImageSize(const QSize &size)
{
    m_size = size;
    makeBuffer();
    setFixedSize(size);
    update();
}

void PictureBox::makeBuffer()
{
    const qreal ratio = devicePixelRatioF();
    m_image = QPixmap(m_size * ratio);
    m_image.setDevicePixelRatio(ratio);
    m_image.fill(bgrColor(m_backColor));
}

void PictureBox::setBackColor(int color)
{
    // Keeps the three colour bytes; a top byte is dropped, so 0x120000FF becomes 0x0000FF.
    m_backColor = color & 0xFFFFFF;
    Cls();
}

void PictureBox::Cls()
{
    // The ratio changes when the window moves to a screen with another scale.
    if (m_image.devicePixelRatio() != devicePixelRatioF())
        makeBuffer();
    m_image.fill(bgrColor(m_backColor));
    update();
}

void PictureBox::Refresh()
{
    repaint();
}

void PictureBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_image);
}
