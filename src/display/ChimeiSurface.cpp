// SPDX-License-Identifier: MIT
#include "ChimeiSurface.h"

#include <QGlyphRun>
#include <QPaintEvent>
#include <QPainter>
#include <QTextLayout>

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

void ChimeiSurface::drawText(const QFont &font, int baseline, const QString &text)
{
    if (m_image.isNull() || text.isEmpty())
        return;
    if (!m_ownFace.isValid() || font != m_ownFont) {
        m_ownFont = font;
        m_ownFace = QRawFont::fromFont(font);
    }
    const QRawFont &own = m_ownFace;
    QPainter p(&m_image);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setFont(font);
    p.setPen(bgrColor(m_ForeColor));

    bool whole = true;
    for (const char32_t c : text.toUcs4())
        whole = whole && own.supportsCharacter(c);
    if (whole) {
        p.drawText(0, baseline, text);
        return;
    }
    // Laid out as a whole, so the characters the face has keep their places; then only the runs of
    // that face are drawn, without its missing-glyph box (glyph 0).
    QTextLayout layout(text, font);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid())
        return;
    const QPointF origin(0, baseline - line.ascent());
    for (const QGlyphRun &run : layout.glyphRuns()) {
        const QRawFont face = run.rawFont();
        if (face.familyName() != own.familyName() || face.styleName() != own.styleName())
            continue;
        QList<quint32> glyphs;
        QList<QPointF> positions;
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> places = run.positions();
        for (qsizetype i = 0; i < indexes.size() && i < places.size(); ++i) {
            if (indexes[i] == 0)
                continue;
            glyphs.append(indexes[i]);
            positions.append(places[i]);
        }
        if (glyphs.isEmpty())
            continue;
        QGlyphRun drawn = run;
        drawn.setGlyphIndexes(glyphs);
        drawn.setPositions(positions);
        p.drawGlyphRun(origin, drawn);
    }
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
