// SPDX-License-Identifier: MIT
#include "ChimeiSurface.h"

#include <QPaintEvent>
#include <QPainter>

#include "base/BgrColor.h"

ChimeiSurface::ChimeiSurface(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ChimeiSurface::setBackColor(int color)
{
    m_BackColor = color;
    Cls();
}

void ChimeiSurface::Cls()
{
    if (m_image.size() != size())
        m_image = QImage(size(), QImage::Format_RGB32);
    if (!m_image.isNull())
        m_image.fill(bgrColor(m_BackColor));
    update();
}

void ChimeiSurface::setSurfaceSize(int width, int height)
{
    if (QSize(width, height) == m_image.size() && size() == m_image.size())
        return;
    QImage next(width, height, QImage::Format_RGB32);
    if (!next.isNull()) {
        next.fill(bgrColor(m_BackColor));
        if (!m_image.isNull()) {
            QPainter p(&next);
            p.drawImage(0, 0, m_image);
        }
    }
    m_image = next;
    resize(width, height);
    update();
}

void ChimeiSurface::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    const QRect r = event->rect();
    if (m_image.isNull()) {
        p.fillRect(r, bgrColor(m_BackColor));
        return;
    }
    p.drawImage(r.topLeft(), m_image, r);
    // Outside the buffer (a surface resized by its parent) shows the background.
    const QRegion rest = QRegion(r).subtracted(QRegion(m_image.rect()));
    for (const QRect &part : rest)
        p.fillRect(part, bgrColor(m_BackColor));
}
