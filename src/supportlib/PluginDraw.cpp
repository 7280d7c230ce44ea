// SPDX-License-Identifier: MIT
// Filling a plug-in's layout for one ticket and drawing it: texts, lines, frames and Zint bar codes.
#include "Plugin.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>

#include <zint.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace TicketPlugin {
namespace {

// Turns a parsed layout and one ticket's fields into pixels. drawTicket walks the items in layout
// order: expand fills the templates, sending dates and times through format, and drawItem paints
// the result as text, line, frame or bar code. With a cache and a suitable raster target,
// drawSteady first handles the leading items, copying a kept picture or drawing them and keeping
// one. Fonts and texts are cached by item index, which ties a cache to one plug-in. One clock
// covers both stages; items not begun within this many milliseconds are left out.
constexpr qint64 kDrawingBudgetMs = 200;

// start is the era's first day and also fixes its year 1, from which format counts the era year.
struct Era
{
    QDate start;
    const char16_t *name;
    QChar letter;
};

// Newest first; dates before the first era of this list print no era.
const Era *eraOf(const QDate &date)
{
    static const Era kEras[] = {
        {QDate(2019, 5, 1), u"令和", QLatin1Char('R')},
        {QDate(1989, 1, 8), u"平成", QLatin1Char('H')},
        {QDate(1926, 12, 25), u"昭和", QLatin1Char('S')},
    };
    // The first hit wins, so the order of the table matters: 2019-04-30 fails the first entry and
    // stops at the second, whose start also lies before it.
    for (const Era &era : kEras) {
        if (date >= era.start)
            return &era;
    }
    return nullptr;
}

// The sign comes on top of the width, and longer numbers are not cut: (7, 3) gives "007", (-7, 3)
// gives "-007" and (1234, 3) gives "1234". The 64-bit parameter lets the lowest qint32 be negated
// without overflow.
QString padded(qint64 value, int width)
{
    const QString digits = QString::number(value < 0 ? -value : value).rightJustified(width, QLatin1Char('0'));
    return value < 0 ? QLatin1Char('-') + digits : digits;
}

// One formatter for both: a run of a token letter is replaced, text in '…' and every other
// character is copied. A date token with no date (or a time token with no time) prints nothing.
QString format(const QDate &date, const QTime &time, const QString &pattern)
{
    QString out;
    const qsizetype n = pattern.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('\'')) {
            // Without a closing quote the rest of the pattern is literal: end becomes n, and i = n
            // + 1 ends the loop.
            const qsizetype close = pattern.indexOf(QLatin1Char('\''), i + 1);
            if (close == i + 1) {
                out += c; // '' is a quote
                i += 2;
                continue;
            }
            const qsizetype end = close < 0 ? n : close;
            out += pattern.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        // The length of the run selects the form, so "yyyy" and "yy" are different tokens while
        // "yyy" is none and is copied as it stands.
        qsizetype run = 1;
        while (i + run < n && pattern.at(i + run) == c)
            ++run;
        const char16_t u = c.unicode();
        const Era *era = date.isValid() ? eraOf(date) : nullptr;
        QString piece;
        bool token = true;
        switch (u) {
        // The last branch sorts out what is left: a valid run without a valid date stays a token
        // with an empty piece, a run of another length becomes plain text. The month, day and time
        // cases follow the same scheme.
        case u'y':
            if (run == 4 && date.isValid())
                piece = padded(date.year(), 4);
            else if (run == 2 && date.isValid())
                piece = padded(date.year() % 100, 2);
            else
                token = run == 4 || run == 2;
            break;
        case u'M':
        case u'd':
            if (run <= 2 && date.isValid())
                piece = padded(u == u'M' ? date.month() : date.day(), int(run));
            else
                token = run <= 2;
            break;
        // "g" prints the era's letter and "ggg" its name. For a date before the oldest era the
        // piece stays empty, but the letters still count as a token and are not copied.
        case u'g':
            if (era)
                piece = run >= 3 ? QString::fromUtf16(era->name) : QString(era->letter);
            token = run == 1 || run == 3;
            break;
        // The era's first calendar year is year 1, however late in it the era began: 2024 gives
        // 2024 - 2019 + 1 = 6, printed "6" for "e" and "06" for "ee".
        case u'e':
            if (era)
                piece = padded(date.year() - era->start.year() + 1, int(run));
            token = run <= 2;
            break;
        case u'a':
            // dayOfWeek() runs from 1 for Monday to 7 for Sunday, so subtracting 1 gives the index
            // into the string.
            if (date.isValid())
                piece = QString(QChar(u"月火水木金土日"[date.dayOfWeek() - 1]));
            token = run == 1;
            break;
        case u'H':
        case u'm':
        case u's':
            if (run <= 2 && time.isValid())
                piece = padded(u == u'H' ? time.hour() : u == u'm' ? time.minute() : time.second(), int(run));
            else
                token = run <= 2;
            break;
        default:
            token = false;
        }
        out += token ? piece : pattern.mid(i, run);
        i += run;
    }
    return out;
}

// Seconds may be missing: "9:05" becomes 09:05:00, since an empty capture converts to 0. A text of
// the right shape but out of range, such as "25:00", gives an invalid time, which expand then
// prints as it came.
QTime parseTicketTime(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2}))?$"));
    const QRegularExpressionMatch m = re.match(text.trimmed());
    if (!m.hasMatch())
        return {};
    return QTime(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

QFont fontOf(const Item &item)
{
    static const struct
    {
        const char *name;
        const char *family;
    } kFaces[] = {
        {"gothic", "IPAGothic"},
        {"pgothic", "IPAPGothic"},
        {"mincho", "IPAMincho"},
        {"pmincho", "IPAPMincho"},
        {"sans", "DejaVu Sans"},
        {"serif", "DejaVu Serif"},
        {"condensed", "DejaVu Sans Condensed"},
    };
    QFont font(QStringLiteral("IPAPGothic"));
    const QString face = item.face.isEmpty() ? QStringLiteral("pgothic") : item.face;
    bool generic = false;
    for (const auto &f : kFaces) {
        if (face == QLatin1String(f.name)) {
            font.setFamilies({QLatin1String(f.family), QStringLiteral("DejaVu Sans"), QStringLiteral("IPAPGothic")});
            generic = true;
        }
    }
    if (!generic)
        font.setFamilies({face, QStringLiteral("IPAPGothic")});
    font.setPixelSize(item.size);
    font.setWeight(QFont::Weight(item.weight));
    if (item.spacing)
        font.setLetterSpacing(QFont::AbsoluteSpacing, item.spacing);
    // Fully hinted: a face's text larger than Qt caches as glyphs is filled from the face's
    // outlines, which FreeType hints from state that an unhinted text of another size leaves
    // behind; so an unhinted small text would change the pixels of every large one drawn after it.
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

// Measures each line by itself, because the drawn text breaks at newlines too; the longest line
// decides how far the text must be squeezed. An empty text gives 0.
qreal widestLine(const QFont &font, const QString &text)
{
    const QFontMetricsF metrics(font);
    qreal width = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        width = qMax(width, metrics.horizontalAdvance(line));
    return width;
}

// width() gives the widest line of text, asked only for a text that may be squeezed; draw(rect)
// draws text as painter.drawText(rect, align, text).
template <typename Width, typename Draw>
void drawText(QPainter &painter, const Item &item, const QString &text, const QFont &font, Width width, Draw draw)
{
    // The background is painted before the test for empty text, so a box with a fill shows even
    // when its text is empty.
    if (item.fill.isValid())
        painter.fillRect(item.rect, item.fill);
    if (text.isEmpty())
        return;
    // Font and pen must be set before draw is called: the cached path builds its layout from
    // painter.font().
    painter.setFont(font);
    painter.setPen(item.color);
    // A box without width is drawn unsqueezed, since the scale below would be 0 or negative.
    if (!item.fit || item.rect.width() <= 0) {
        draw(item.rect);
        return;
    }
    const qreal widest = width();
    if (widest <= item.rect.width()) {
        draw(item.rect);
        return;
    }
    // Real tickets squeeze a long stop name into its box rather than cut it.
    painter.save();
    // The origin moves to the box's left edge before scaling, so that edge stays fixed. For a box
    // at x 10, 100 wide, and a text 200 wide, the scale is 0.5 and a rect of 0…200 lands on
    // 10…110. Heights are unaffected.
    painter.translate(item.rect.left(), 0);
    painter.scale(item.rect.width() / widest, 1);
    draw(QRectF(0, item.rect.top(), widest, item.rect.height()));
    painter.restore();
}

// A text that a layout of its own draws as QPainter::drawText does: no tab (drawText turns it into
// a blank), carriage return or length variants (U+009C), and nothing that sets the text right to
// left, where drawText moves right-aligned lines by their trailing blanks.
bool layable(const QString &text)
{
    for (const QChar c : text) {
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c.unicode() == 0x9c)
            return false;
        // One such character anywhere rejects the whole text, and the caller falls back to
        // painter.drawText.
        switch (c.direction()) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirAN:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirLRE:
        case QChar::DirLRO:
        case QChar::DirPDF:
        case QChar::DirRLI:
        case QChar::DirLRI:
        case QChar::DirFSI:
        case QChar::DirPDI:
            return false;
        default:
            break;
        }
    }
    return true;
}

void drawBarcode(QPainter &painter, const Item &item, const QString &data)
{
    const QByteArray bytes = data.toUtf8();
    if (bytes.isEmpty() || bytes.size() > 256 || item.rect.isEmpty())
        return;
    // The symbol owns the vector read below, so it must live until the last rectangle is painted;
    // the deleter releases it on each return path.
    const std::unique_ptr<zint_symbol, void (*)(zint_symbol *)> symbol(ZBarcode_Create(), ZBarcode_Delete);
    if (!symbol)
        return;
    symbol->symbology = item.symbology;
    // The input is read as UTF-8, which is why the data is converted with toUtf8 above.
    symbol->input_mode = UNICODE_MODE;
    symbol->show_hrt = 0;
    symbol->output_options = BARCODE_NO_QUIET_ZONES;
    const int rc = ZBarcode_Encode_and_Buffer_Vector(
        symbol.get(), reinterpret_cast<const unsigned char *>(bytes.constData()), int(bytes.size()), 0);
    const zint_vector *vector = symbol->vector;
    // Data the code cannot carry prints no code, as a ticket machine would leave it out.
    if (rc >= ZINT_ERROR || !vector || vector->width <= 0 || vector->height <= 0)
        return;
    // A linear code is stretched separately in each direction to fill its box; only a 2D code gets
    // one common scale.
    qreal sx = item.rect.width() / vector->width;
    qreal sy = item.rect.height() / vector->height;
    QPointF origin = item.rect.topLeft();
    if (item.twoD) {
        // Whole pixels per module keep a small 2D code sharp enough to scan off the screen.
        const qreal s = qMin(sx, sy);
        // A 50 by 50 vector in a box of 120 by 130 gives s = 2.4, rounded down to 2; the code is
        // then 100 by 100 and moves in by 10 and 15 to sit in the middle. Below 1 the fraction is
        // kept, as rounding down would give 0.
        sx = sy = s >= 1 ? std::floor(s) : s;
        origin += QPointF((item.rect.width() - vector->width * sx) / 2, (item.rect.height() - vector->height * sy) / 2);
    }
    painter.save();
    // With antialiasing, edges that fall between pixels would blend into the paper instead of
    // staying sharp.
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const zint_vector_rect *r = vector->rectangles; r; r = r->next) {
        if (r->colour > 0 && r->colour != 7) // Zint's white and colour modules: paper
            continue;
        painter.fillRect(QRectF(origin.x() + r->x * sx, origin.y() + r->y * sy, r->width * sx, r->height * sy),
                         item.color);
    }
    painter.restore();
}

// Both ends of the stop range and the highest route belong to the accepted values; outside them
// the ticket is drawn without its bar code.
bool barcodeAccepted(const PlgInfo &info, const Fields &fields)
{
    return fields.routeNo >= 1 && fields.routeNo <= info.RouteMax && fields.stopPos >= info.StopFrom &&
           fields.stopPos <= info.StopTo;
}

} // namespace

// The separator decides the order of the parts: "05-01-2024" is month first, "2024/05/01" year
// first. A matching text that names no real day, such as "02-30-2024", still gives an invalid
// date.
QDate parseTicketDate(const QString &text)
{
    static const QRegularExpression mdy(QStringLiteral("^(\\d{1,2})-(\\d{1,2})-(\\d{4})$"));
    static const QRegularExpression ymd(QStringLiteral("^(\\d{4})/(\\d{1,2})/(\\d{1,2})$"));
    const QString t = text.trimmed();
    if (const QRegularExpressionMatch m = mdy.match(t); m.hasMatch())
        return QDate(m.captured(3).toInt(), m.captured(1).toInt(), m.captured(2).toInt());
    if (const QRegularExpressionMatch m = ymd.match(t); m.hasMatch())
        return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    return {};
}

QString formatDate(const QDate &date, const QString &pattern)
{
    return format(date, QTime(), pattern);
}

QString formatTime(const QTime &time, const QString &pattern)
{
    return format(QDate(), time, pattern);
}

// Joins the segments in order without separators. A company index outside the list, including the
// default -1, adds nothing, and numbers longer than their width are printed in full.
QString expand(const Template &text, const Plugin &plugin, const Fields &fields, const QString &dateFormat,
               const QString &timeFormat)
{
    QString out;
    for (const Segment &s : text) {
        switch (s.field) {
        case Segment::Field::Literal:
            out += s.literal;
            break;
        case Segment::Field::Number:
            out += padded(fields.seiriNum, s.width);
            break;
        case Segment::Field::Route:
            out += padded(fields.routeNo, s.width);
            break;
        case Segment::Field::Stop:
            out += padded(fields.stopPos, s.width);
            break;
        case Segment::Field::Chimei:
            out += fields.chimei;
            break;
        case Segment::Field::Corp:
            if (fields.corpIndex >= 0 && fields.corpIndex < plugin.companies.size())
                out += plugin.companies.at(fields.corpIndex);
            break;
        case Segment::Field::Date: {
            // A date text in neither form is printed as it came.
            const QDate date = parseTicketDate(fields.date);
            out += date.isValid() ? formatDate(date, dateFormat) : fields.date;
            break;
        }
        case Segment::Field::Time: {
            const QTime time = parseTicketTime(fields.time);
            out += time.isValid() ? formatTime(time, timeFormat) : fields.time;
            break;
        }
        }
    }
    return out;
}

// Fonts are built on first use and found by index alone, so the item at an index must not change
// during the cache's life. The reference points into m_fonts, and a later call with a higher index
// may move it.
const QFont &DrawCache::font(std::size_t index, const Item &item)
{
    if (m_fonts.size() <= index)
        m_fonts.resize(index + 1);
    if (!m_fonts[index])
        m_fonts[index] = fontOf(item);
    return *m_fonts[index];
}

// The lines of one text, laid out as QPainter::drawText(rect, flags, text) lays them out for a
// rect of the item's height: on whole pixels one below the other, no wider than the text needs.
struct DrawCache::Laid
{
    // dpi, direction and rectHeight are compared by DrawCache::drawText to decide whether this
    // layout still fits; a difference in one of them means a new layout.
    QTextLayout layout;
    qreal width = 0;  // the widest line
    qreal height = 0; // from the first line's top to the last line's bottom
    // What the layout was made for.
    qreal rectHeight = 0;
    int dpi = 0;
    Qt::LayoutDirection direction = Qt::LeftToRight;

    Laid(const QFont &font, const QString &text, qreal forHeight, int forDpi, Qt::LayoutDirection forDirection)
        : rectHeight(forHeight), dpi(forDpi), direction(forDirection)
    {
        QString lines = text;
        lines.replace(QLatin1Char('\n'), QChar::LineSeparator);
        layout.setText(lines);
        layout.setFont(font);
        QTextOption option;
        option.setTextDirection(direction);
        option.setAlignment(Qt::AlignLeft);
        layout.setTextOption(option);
        layout.setCacheEnabled(true);
        const qreal leading = QFontMetricsF(font).leading();
        height = -leading;
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(0x01000000);
            height = std::ceil(height + leading);
            line.setPosition(QPointF(0, height));
            height += line.ascent() + line.descent();
            width = qMax(width, line.naturalTextWidth());
            // Lines below the rect are never drawn.
            if (height >= rectHeight)
                break;
        }
        layout.endLayout();
    }

    void draw(QPainter &painter, const QRectF &r, int flags) const
    {
        // Vertical offset of the whole block: a block 16 high centred in a rect 40 high starts 12
        // down. It goes negative when the block is taller than the rect, and the clip below then
        // cuts what sticks out.
        qreal yoff = 0;
        if (flags & Qt::AlignBottom)
            yoff = r.height() - height;
        else if (flags & Qt::AlignVCenter)
            yoff = (r.height() - height) / 2;
        qreal xoff = 0;
        if (flags & Qt::AlignRight)
            xoff = r.width() - width;
        else if (flags & Qt::AlignHCenter)
            xoff = (r.width() - width) / 2;
        // This first xoff serves only the clip test on the block; the loop works out a new one for
        // each line. Skipping the clip when the block fits saves a save and restore.
        const bool clip = !r.contains(QRectF(r.x() + xoff, r.y() + yoff, width, height));
        if (clip) {
            painter.save();
            // Intersecting keeps the clip to the ticket, set by drawTicket, in force.
            painter.setClipRect(r, Qt::IntersectClip);
        }
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            // Each line is aligned by its own advance, so lines of different length are centred or
            // set right one by one.
            const qreal advance = line.horizontalAdvance();
            xoff = 0;
            if (flags & Qt::AlignRight)
                xoff = r.width() - advance;
            else if (flags & Qt::AlignHCenter)
                xoff = (r.width() - advance) / 2;
            line.draw(&painter, QPointF(r.x() + xoff, r.y() + yoff));
        }
        if (clip)
            painter.restore();
    }
};

// Finds or creates the entry for one text of one item. The reference holds only until the next
// call, because an insertion can move the entries of the hash.
DrawCache::Text &DrawCache::text(std::size_t index, const QString &text)
{
    Key key(index, text);
    if (const auto kept = m_texts.find(key); kept != m_texts.end())
        return *kept;
    Text found;
    // The older generation must be searched before the swap below, which discards it. The entry is
    // copied into the newer one, so a text still in use keeps its width and layout.
    if (const auto older = m_olderTexts.constFind(key); older != m_olderTexts.cend())
        found = *older;
    // At 1024 entries the current generation becomes the older one and filling starts anew, so at
    // most 2048 texts are held.
    if (m_texts.size() >= kTextsPerGeneration) {
        m_olderTexts = std::move(m_texts);
        m_texts.clear();
    }
    return *m_texts.insert(std::move(key), std::move(found));
}

// The font is not part of the key, so it must be the one font() gives for the same index. A
// measured width is at least 0, which leaves -1 free to mean not measured.
qreal DrawCache::width(std::size_t index, const QFont &font, const QString &text)
{
    Text &kept = this->text(index, text);
    if (kept.width < 0)
        kept.width = widestLine(font, text);
    return kept.width;
}

// On false the painter is untouched and the caller has to draw the text itself. The painter's font
// must already be set, as a new layout is made from it.
bool DrawCache::drawText(QPainter &painter, std::size_t index, const QRectF &rect, int flags, const QString &text)
{
    const Qt::LayoutDirection direction = painter.layoutDirection();
    const int dpi = painter.device()->logicalDpiY();
    // Left, right or centred, top, bottom or middle: what a layout's alignment may say.
    constexpr int kPlain =
        Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter | Qt::AlignTop | Qt::AlignBottom | Qt::AlignVCenter;
    if ((flags & ~kPlain) != 0 || direction == Qt::RightToLeft || !layable(text))
        return false;
    Text &kept = this->text(index, text);
    // The rect's width is not compared, because a layout does not depend on it; draw() aligns
    // within whatever width it receives. Height matters because the layout stops at the rect's
    // lower edge.
    if (kept.laid && kept.laid->dpi == dpi && kept.laid->direction == direction &&
        kept.laid->rectHeight == rect.height())
        ++m_layoutReuses;
    else
        kept.laid = std::make_shared<const Laid>(painter.font(), text, rect.height(), dpi, direction);
    kept.laid->draw(painter, rect, flags);
    return true;
}

namespace {

// corpIndex -1 matches no ordinary list of company indexes, so such a ticket shows only the items
// without one.
bool drawnFor(const Item &item, const Fields &fields)
{
    return item.corps.empty() || std::find(item.corps.begin(), item.corps.end(), fields.corpIndex) != item.corps.end();
}

// text: the item's template filled, for a text item.
void drawItem(QPainter &painter, const Plugin &plugin, const Fields &fields, std::size_t index, const QString &text,
              DrawCache *cache)
{
    const Item &item = plugin.items[index];
    switch (item.kind) {
    case Item::Kind::Text: {
        // A copy rather than a reference, so the font stays valid whatever happens to the cache's
        // vector.
        const QFont font = cache ? cache->font(index, item) : fontOf(item);
        drawText(
            painter, item, text, font, [&] { return cache ? cache->width(index, font, text) : widestLine(font, text); },
            [&](const QRectF &rect) {
                // Without a cache, or when the cache declines the text, the painter lays it out
                // itself.
                if (!cache || !cache->drawText(painter, index, rect, int(item.align), text))
                    painter.drawText(rect, int(item.align), text);
            });
        break;
    }
    case Item::Kind::Line: {
        // A flat cap ends the line exactly at its end points, with no extra half pen width.
        QPen pen(item.color, item.penWidth, item.penStyle, Qt::FlatCap);
        painter.setPen(pen);
        painter.drawLine(item.line);
        break;
    }
    case Item::Kind::Frame: {
        QPen pen(item.color, item.penWidth, item.penStyle, Qt::SquareCap, Qt::MiterJoin);
        // A QPen of width 0 would still draw a hairline, so a frame without a border needs NoPen.
        painter.setPen(item.penWidth > 0 ? pen : QPen(Qt::NoPen));
        painter.setBrush(item.fill.isValid() ? QBrush(item.fill) : QBrush(Qt::NoBrush));
        // The pen stays inside the frame's box.
        const qreal half = item.penWidth / 2;
        // A stroke is centred on its path. For a box at (10, 10) of 100 by 50 and a pen of 4, the
        // path is 96 by 46 at (12, 12), and the stroke's outer edge meets the box again.
        const QRectF box = item.rect.adjusted(half, half, -half, -half);
        if (item.radius > 0)
            painter.drawRoundedRect(box, item.radius, item.radius);
        else
            painter.drawRect(box);
        painter.setBrush(Qt::NoBrush);
        break;
    }
    case Item::Kind::Barcode:
        // The data is expanded here, not taken from text, because filled() returns an empty string
        // for anything but a text item.
        if (barcodeAccepted(plugin.info, fields))
            drawBarcode(painter, item, expand(item.text, plugin, fields, item.dateFormat, item.timeFormat));
        break;
    }
}

QString filled(const Plugin &plugin, const Fields &fields, const Item &item)
{
    return item.kind == Item::Kind::Text ? expand(item.text, plugin, fields, item.dateFormat, item.timeFormat)
                                         : QString();
}

// An item that prints the same on every ticket of a day, route and company.
bool steady(const Item &item)
{
    if (item.kind == Item::Kind::Line || item.kind == Item::Kind::Frame)
        return true;
    // Bar codes are excluded even with fixed data, since barcodeAccepted makes them depend on the
    // stop.
    if (item.kind != Item::Kind::Text)
        return false;
    // Ticket number, place, stop and time change from ticket to ticket, and one such segment is
    // enough to make the whole text unsteady.
    return std::all_of(item.text.begin(), item.text.end(), [](const Segment &s) {
        return s.field == Segment::Field::Literal || s.field == Segment::Field::Date ||
               s.field == Segment::Field::Route || s.field == Segment::Field::Corp;
    });
}

// The kind of picture the painter draws on, when the steady items' pixels can be copied back into
// it exactly: a 32-bit raster image or pixmap at one pixel per device pixel, the painter as it
// begins (no transform, clip, opacity or other composition), and paper that covers what was there.
// Empty otherwise.
QString copyableTarget(const QPainter &painter, const Plugin &plugin)
{
    // Translucent paper would mix with whatever lay below it, so a picture kept from one ticket
    // could be wrong on the next.
    if (plugin.paper.alpha() != 255 || !painter.worldTransform().isIdentity() || painter.hasClipping() ||
        painter.opacity() != 1.0 || painter.compositionMode() != QPainter::CompositionMode_SourceOver ||
        !painter.paintEngine() || painter.paintEngine()->type() != QPaintEngine::Raster)
        return {};
    QPaintDevice *device = painter.device();
    if (device->devType() == QInternal::Pixmap) {
        const auto *pixmap = static_cast<const QPixmap *>(device);
        // Kind and size go into the result, which begins the key in drawSteady; a target of
        // another size therefore never matches the kept picture.
        if (pixmap->depth() == 32 && pixmap->devicePixelRatio() == 1.0)
            return QStringLiteral("pixmap %1x%2").arg(pixmap->width()).arg(pixmap->height());
    } else if (device->devType() == QInternal::Image) {
        const auto *image = static_cast<const QImage *>(device);
        if ((image->format() == QImage::Format_RGB32 || image->format() == QImage::Format_ARGB32_Premultiplied) &&
            image->devicePixelRatio() == 1.0)
            return QStringLiteral("image %1 %2x%3").arg(int(image->format())).arg(image->width()).arg(image->height());
    }
    return {};
}

} // namespace

std::size_t DrawCache::drawSteady(QPainter &painter, const Plugin &plugin, const Fields &fields, const QString &target,
                                  const QElapsedTimer &clock, std::vector<QString> &texts)
{
    const QRectF ticket(0, 0, plugin.info.PrevWidth, plugin.info.PrevHeight);
    // Counting stops at the first item that varies. With frame, date, stop name and line the count
    // is 2: the line comes after a varying item and must be painted over it, so it cannot join the
    // picture.
    if (!m_steadyItems) {
        std::size_t n = 0;
        while (n < plugin.items.size() && steady(plugin.items[n]))
            ++n;
        m_steadyItems = n;
    }
    const std::size_t count = *m_steadyItems;
    // What they show on this ticket, and on what.
    QString key = target;
    for (std::size_t i = 0; i < count; ++i) {
        const Item &item = plugin.items[i];
        const bool drawn = drawnFor(item, fields);
        texts[i] = drawn ? filled(plugin, fields, item) : QString();
        // Two different marks separate an item left out for this company from one with an empty
        // text, whose fill is still painted. A key may read "pixmap 300x200", U+001F,
        // "2024/05/01", U+001E.
        key += drawn ? QLatin1Char('\x1f') + texts[i] : QStringLiteral("\x1e");
    }
    QPaintDevice *device = painter.device();
    // Limited to the device, so that a ticket larger than its target is not copied from beyond the
    // edge.
    const QRect area = ticket.toRect() & QRect(0, 0, device->width(), device->height());
    if (count > 0 && key == m_steadyKey) {
        painter.save();
        // Source mode replaces the pixels instead of blending, which makes the result equal to the
        // original drawing; the restore brings back normal composition for the remaining items.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        if (!m_steadyPixmap.isNull())
            painter.drawPixmap(area.topLeft(), m_steadyPixmap);
        else
            painter.drawImage(area.topLeft(), m_steadyImage);
        painter.restore();
        ++m_steadyReuses;
        return count;
    }
    painter.fillRect(ticket, plugin.paper);
    std::size_t index = 0;
    // The clock was started in drawTicket, so time spent here is taken from the items that follow.
    for (; index < count && clock.elapsed() <= kDrawingBudgetMs; ++index) {
        if (drawnFor(plugin.items[index], fields))
            drawItem(painter, plugin, fields, index, texts[index], this);
    }
    // The old picture goes before a new one is certain. An empty key matches nothing, as target is
    // not empty here, so a ticket cut short makes the next one draw afresh.
    m_steadyKey.clear();
    m_steadyImage = QImage();
    m_steadyPixmap = QPixmap();
    // Cut short by the budget, the picture would not be what they show.
    if (count > 0 && index == count && clock.elapsed() <= kDrawingBudgetMs) {
        // At this moment the device holds just paper and steady items within the ticket;
        // drawTicket adds the varying ones after this returns. Copying later would freeze them
        // into the picture.
        if (device->devType() == QInternal::Pixmap)
            m_steadyPixmap = static_cast<QPixmap *>(device)->copy(area);
        else
            m_steadyImage = static_cast<QImage *>(device)->copy(area);
        m_steadyKey = key;
    }
    return index;
}

void drawTicket(QPainter &painter, const Plugin &plugin, const Fields &fields, DrawCache *cache)
{
    const QRectF ticket(0, 0, plugin.info.PrevWidth, plugin.info.PrevHeight);
    // This must come before setClipRect below: copyableTarget refuses a painter with a clip, so
    // asking later would turn the kept picture off for good.
    const QString target = cache ? copyableTarget(painter, plugin) : QString();
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.setClipRect(ticket);
    // A layout built to be slow (hundreds of huge squeezed texts) must not hold the display update:
    // what is not drawn by then is left out. A real ticket takes well under a millisecond.
    QElapsedTimer clock;
    clock.start();
    std::vector<QString> texts(plugin.items.size());
    std::size_t index = 0;
    // The returned index is where drawing resumes. The steady path lays the paper itself, either
    // filled or within the copied picture.
    if (!target.isEmpty())
        index = cache->drawSteady(painter, plugin, fields, target, clock, texts);
    else
        painter.fillRect(ticket, plugin.paper);
    for (; index < plugin.items.size(); ++index) {
        // Time is checked between items, so one that has begun is finished even if it runs past
        // the budget.
        if (clock.elapsed() > kDrawingBudgetMs)
            break;
        const Item &item = plugin.items[index];
        if (!drawnFor(item, fields))
            continue;
        // Slots behind the steady items are still null and are filled only now, so an item skipped
        // for company or time costs no expansion.
        const QString text = texts[index].isNull() ? filled(plugin, fields, item) : texts[index];
        drawItem(painter, plugin, fields, index, text, cache);
    }
    painter.restore();
}

} // namespace TicketPlugin
