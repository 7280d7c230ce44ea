// SPDX-License-Identifier: MIT
#include "V_Edavo.h"

#include <QHash>
#include <QMouseEvent>
#include <QOperatingSystemVersion>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "base/BgrColor.h"
#include "base/Twips.h"
#include "display/DegitFormat.h"
#include "display/SevenSegment.h"
#include "supportlib/QVP4Res.h"

namespace {

// Values of the design are 16-bit; wider ints are held to that range before any limit applies.
int to16(int value)
{
    // Saturates instead of wrapping: 40000 becomes 32767, which setKeta then turns into 4 like any
    // other count above 15.
    return std::clamp(value, -32768, 32767);
}

// Reports platformId 2 or 0, so the constructor's test for 1 can only be met through the overload
// that takes an OsVersion.
V_Edavo::OsVersion currentOs()
{
    V_Edavo::OsVersion os;
    const QOperatingSystemVersion v = QOperatingSystemVersion::current();
    if (v.type() == QOperatingSystemVersion::Windows) {
        os.platformId = 2;
        os.major = v.majorVersion();
    } else {
        os.platformId = 0; // any other system
        // Not the system's real major version: a 4 here would switch on the extra spacing and the
        // thin strokes.
        os.major = 0;
    }
    return os;
}

// One drawn character cell: its lit segments in one colour on a transparent ground. Cached,
// since a stop step redraws forty cells with the same few shapes.
struct CellKey
{
    int face;
    int width;
    int height;
    bool bold;
    quint8 mask;
    int color;
    // Every argument of SevenSegment::render has to be part of the key, or a cell would come back
    // in the wrong shape, colour or size.
    qreal density = 1.0;
    bool operator==(const CellKey &) const = default;
};

size_t qHash(const CellKey &k, size_t seed = 0)
{
    return qHashMulti(seed, k.face, k.width, k.height, k.bold, k.mask, k.color, k.density);
}

// The reference points into the hash and holds only until the next call, which may insert or
// clear.
const QImage &cellImage(const CellKey &key)
{
    static QHash<CellKey, QImage> cache;
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    // Bounds the memory when colours or densities keep changing; the shapes still in use are
    // simply rendered again.
    if (cache.size() > 2048)
        cache.clear();
    return *cache.insert(key, SevenSegment::render(static_cast<SevenSegment::Face>(key.face), key.width, key.height,
                                                   key.bold, key.mask, bgrColor(key.color).rgb(), key.density));
}

} // namespace

// The last two values are the width and height of one digit cell in twips. At 15 twips a pixel,
// step 0 is 13 × 20 pixels.
V_Edavo::SizeStep V_Edavo::sizeStep(int DegitSize)
{
    switch (DegitSize) {
    case 1:
        return {24, 255, 390};
    case 2:
        return {27, 285, 435};
    case 3:
        return {14, 165, 225};
    default:
        return {18, 195, 300};
    }
}

V_Edavo::V_Edavo(QWidget *parent) : V_Edavo(currentOs(), parent)
{
}

V_Edavo::V_Edavo(const OsVersion &os, QWidget *parent) : QWidget(parent), m_os(os)
{
    // Qt no longer clears the background, so paintEvent must cover the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The Windows 9x family and NT 4 drew the faces with a pixel of extra spacing and not bold.
    if (m_os.platformId == 1 || m_os.major == 4) {
        m_spacing = 1;
        m_bold = false;
    } else {
        m_spacing = 0;
        m_bold = true;
    }
    // Until a setter sizes it, the element has the size of a new one: four digits of step 0.
    const SizeStep s0 = sizeStep(0);
    resize(4 * Twips::toPixels(s0.widthTwips), Twips::toPixels(s0.heightTwips));
    m_buffer = QImage(size(), QImage::Format_RGB32);
    // First draw while every field is still zero: only the background.
    DrawDegit(QStringLiteral("0"), 0, 0);
    const QVariantMap defaults = defaultProperties();
    // Loads the fields without drawing, so the element stays blank until the first setter or call
    // that redraws.
    readProperties(defaults);
    m_BackColor = 0x808080;
}

V_Edavo::~V_Edavo() = default;

// Serves both a new element and each key a stored description lacks. Colours are 0x00BBGGRR:
// 7525112 is 0x72D2F8, thus red F8, green D2, blue 72.
QVariantMap V_Edavo::defaultProperties()
{
    return {
        {QStringLiteral("BaseForeColor"), 9868950},
        {QStringLiteral("DegitForeColor"), 7525112},
        {QStringLiteral("FillZero"), 0},
        {QStringLiteral("ZeroMode"), 0},
        {QStringLiteral("Shift"), 0},
        {QStringLiteral("Keta"), 4},
        {QStringLiteral("DegitSize"), 0},
        {QStringLiteral("DegitStyle"), 0},
        {QStringLiteral("Value"), QVariant::fromValue<qint16>(0)},
        {QStringLiteral("UserSet"), true},
        {QStringLiteral("BackColor"), 8421504},
    };
}

// Bypasses the setters: numbers are held only to 16 bits, so a Keta of 0 or 20 survives here and
// the drawing code has to cope with it. A missing key returns to its default rather than keeping
// the current value. Nothing is resized or redrawn.
void V_Edavo::readProperties(const QVariantMap &bag)
{
    const QVariantMap d = defaultProperties();
    auto get = [&](const char *name) {
        const QString key = QString::fromLatin1(name);
        return bag.contains(key) ? bag.value(key) : d.value(key);
    };
    m_BaseForeColor = get("BaseForeColor").toInt();
    m_DegitForeColor = get("DegitForeColor").toInt();
    m_FillZero = to16(get("FillZero").toInt());
    m_ZeroMode = to16(get("ZeroMode").toInt());
    m_Shift = to16(get("Shift").toInt());
    m_Keta = to16(get("Keta").toInt());
    m_DegitSize = to16(get("DegitSize").toInt());
    m_DegitStyle = to16(get("DegitStyle").toInt());
    m_Value = get("Value");
    m_UserSet = get("UserSet").toBool();
    // The surface keeps what it shows; the new background shows from the next clear.
    m_BackColor = get("BackColor").toInt();
    m_changed.clear();
}

QVariantMap V_Edavo::writeProperties() const
{
    return {
        {QStringLiteral("BaseForeColor"), m_BaseForeColor},
        {QStringLiteral("DegitForeColor"), m_DegitForeColor},
        {QStringLiteral("FillZero"), m_FillZero},
        {QStringLiteral("ZeroMode"), m_ZeroMode},
        {QStringLiteral("Shift"), m_Shift},
        {QStringLiteral("Keta"), m_Keta},
        {QStringLiteral("DegitSize"), m_DegitSize},
        {QStringLiteral("DegitStyle"), m_DegitStyle},
        {QStringLiteral("Value"), m_Value},
        {QStringLiteral("UserSet"), m_UserSet},
        {QStringLiteral("BackColor"), m_BackColor},
    };
}

// Lists each property once, in the order of first change, even when the value set equals the old
// one.
void V_Edavo::markChanged(const char *name)
{
    const QString n = QString::fromLatin1(name);
    if (!m_changed.contains(n))
        m_changed.append(n);
}

int V_Edavo::ShowSetDlg()
{
    // The dialog hands its results back through these 16-bit locals. Narrowing loses nothing, as
    // the setters and readProperties keep the fields in that range.
    qint16 zeroMode = static_cast<qint16>(m_ZeroMode);
    qint16 shift = static_cast<qint16>(m_Shift);
    qint16 fillZero = static_cast<qint16>(m_FillZero);
    const qint32 result = Call_dlg100(hwnd(), static_cast<qint16>(m_Keta), zeroMode, shift, fillZero);
    // Stored as handed back, without the setters' limits.
    m_ZeroMode = zeroMode;
    m_Shift = shift;
    m_FillZero = fillZero;
    redraw();
    return result;
}

// Lights every segment or blanks the digits, then restores the settings. The three setters do not
// redraw, and DrawDegit has recorded the zeros in m_drawn, so the test picture stays even when
// repainted at another density.
void V_Edavo::ResetDegit(bool nMode)
{
    const int keptShift = m_Shift;
    const int keptZeroMode = m_ZeroMode;
    const int keptFillZero = m_FillZero;
    setShift(0);
    setZeroMode(0);
    setFillZero(0);
    // With a Keta of 4 this is "8888". A stored Keta may be negative, hence the lower limit.
    setValue(nMode ? QString(std::max(m_Keta, 0), QLatin1Char('8')) : QString());
    setShift(keptShift);
    setZeroMode(keptZeroMode);
    setFillZero(keptFillZero);
}

void V_Edavo::setUserSet(bool value)
{
    m_UserSet = value;
    markChanged("UserSet");
}

void V_Edavo::setBaseForeColor(int color)
{
    m_BaseForeColor = color;
    markChanged("BaseForeColor");
    redraw();
}

void V_Edavo::setDegitForeColor(int color)
{
    m_DegitForeColor = color;
    markChanged("DegitForeColor");
    redraw();
}

void V_Edavo::setFillZero(int value)
{
    // Limited by the Keta of this moment: at Keta 4 a 6 is stored as 4 and stays 4 if Keta grows
    // later, so Keta has to be set first. Shows from the next draw.
    m_FillZero = std::min(to16(value), m_Keta);
    markChanged("FillZero");
}

void V_Edavo::setZeroMode(int value)
{
    value = to16(value);
    m_ZeroMode = value < 4 ? value : 0;
    markChanged("ZeroMode");
}

void V_Edavo::setShift(int value)
{
    // At Keta 4 the range is 0 to 3. The lower limit is applied last, so a stored Keta of 0 gives
    // 0 and not -1.
    m_Shift = std::max(std::min(to16(value), m_Keta - 1), 0);
    markChanged("Shift");
}

void V_Edavo::setKeta(int value)
{
    value = to16(value);
    // Out-of-range counts fall back to 4 instead of the nearest limit: 16 gives 4, not 15.
    m_Keta = (value <= 0 || value > 15) ? 4 : value;
    markChanged("Keta");
    // Must come before redraw(), because DrawDegit sizes the buffer from the widget.
    resizeToSteps();
    redraw();
}

void V_Edavo::setDegitSize(int value)
{
    value = to16(value);
    m_DegitSize = (value >= 1 && value <= 3) ? value : 0;
    markChanged("DegitSize");
    resizeToSteps();
    redraw();
}

void V_Edavo::setDegitStyle(int value)
{
    m_DegitStyle = to16(value);
    markChanged("DegitStyle");
    redraw();
}

void V_Edavo::setValue(const QVariant &value)
{
    m_Value = value;
    markChanged("Value");
    redraw();
}

void V_Edavo::setBackColor(int color)
{
    m_BackColor = color;
    markChanged("BackColor");
    redraw();
}

QSize V_Edavo::sizeHint() const
{
    const SizeStep s = sizeStep(m_DegitSize);
    return QSize(std::max(m_Keta, 1) * Twips::toPixels(s.widthTwips), Twips::toPixels(s.heightTwips)) * m_drawScale;
}

void V_Edavo::resizeToSteps()
{
    // An out-of-range DegitSize (only from a stored description) sizes as step 0.
    const SizeStep s = sizeStep(m_DegitSize);
    // Four digits of step 0 are 52 × 20 logical pixels, and 78 × 30 at a draw scale of 1.5.
    resize(QSize(m_Keta * Twips::toPixels(s.widthTwips), Twips::toPixels(s.heightTwips)) * m_drawScale);
}

QSize V_Edavo::logicalSize() const
{
    // Rounding undoes that of resize(): 13 pixels at scale 1.25 become 16, and 16 / 1.25 = 12.8
    // has to give 13 again.
    return QSize(int(std::lround(double(width()) / m_drawScale)), int(std::lround(double(height()) / m_drawScale)));
}

void V_Edavo::setDrawScale(qreal scale)
{
    // Taken before the scale changes; dividing by the new one would leave the widget at its old
    // size.
    const QSize logical = logicalSize();
    // The lower limit also keeps logicalSize() from dividing by zero.
    m_drawScale = std::clamp(scale, 0.25, 4.0);
    resize(logical * m_drawScale);
    m_shownStale = true;
    update();
}

void V_Edavo::redraw()
{
    DrawDegit(m_Value, m_BaseForeColor, m_DegitForeColor);
}

void V_Edavo::DrawDegit(const QVariant &value, int baseColor, int litColor)
{
    // A snapshot of all that the picture depends on. shown() may paint it again much later, when
    // setters that do not redraw have already changed the fields.
    m_drawn = {value,      baseColor, litColor, m_BackColor, m_ZeroMode,
               m_FillZero, m_Shift,   m_Keta,   m_DegitSize, m_DegitStyle};
    const QSize logical = logicalSize();
    if (m_buffer.size() != logical)
        m_buffer = QImage(logical.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    paintDigits(m_buffer, 1.0);
    m_shownStale = true;
    update();
}

// Both layers at `density` device pixels per pixel: every place of the design multiplied, the
// segments drawn at that size.
void V_Edavo::paintDigits(QImage &target, qreal density) const
{
    const Drawn &d = m_drawn;
    target.fill(bgrColor(d.backColor));
    // Each position is rounded from its exact place so errors do not add up: at density 1.25 an
    // advance of 13 gives 0, 16, 33, 49.
    const auto at = [density](int pixels) { return static_cast<int>(std::lround(pixels * density)); };

    const SizeStep step = sizeStep(d.degitSize);
    const int cellW = Twips::toPixels(step.widthTwips);
    const int cellH = Twips::toPixels(step.heightTwips);
    const int advance = cellW + m_spacing;
    const int face = static_cast<int>(SevenSegment::faceFor(d.degitStyle));
    const QString shown = DegitFormat::shownText(d.value, d.zeroMode, d.fillZero, d.shift, d.keta);
    const int measured = static_cast<int>(shown.size()) * advance;

    QPainter p(&target);
    // Both layers are drawn one pixel above the top edge, as the faces sit in their cells.
    const QImage &eight = cellImage({face, cellW, cellH, m_bold, SevenSegment::kAll, d.baseColor, density});
    // The unlit eights go down first. They are finished before the lit layer calls cellImage
    // again, which could invalidate this reference.
    for (int i = 0; i < d.keta; ++i)
        p.drawImage(at(i * advance), at(-1), eight);
    // Aligns the text to the right: "12" in a width of 52 starts at 26 and covers the third and
    // fourth eights.
    const int x0 = logicalSize().width() - measured;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const quint8 mask = SevenSegment::mask(shown.at(i));
        // A blank or unknown character draws nothing and leaves the unlit eight visible.
        if (mask)
            p.drawImage(at(x0 + static_cast<int>(i) * advance), at(-1),
                        cellImage({face, cellW, cellH, m_bold, mask, d.litColor, density}));
    }
}

const QImage &V_Edavo::shown(qreal density)
{
    if (density == 1.0)
        return m_buffer;
    // Keeps one enlarged picture, rebuilt only after a new draw or for another density, so plain
    // repaints just copy it.
    if (m_shownStale || m_shownDensity != density) {
        const QSize logical = logicalSize().expandedTo(QSize(1, 1));
        m_shown = QImage(int(std::lround(logical.width() * density)), int(std::lround(logical.height() * density)),
                         QImage::Format_RGB32);
        paintDigits(m_shown, density);
        m_shownDensity = density;
        m_shownStale = false;
    }
    return m_shown;
}

void V_Edavo::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const qreal ratio = p.device()->devicePixelRatioF();
    // In device pixels, so the digits drawn at that size land on them one to one.
    p.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
    // Covers any edge that rounding leaves outside the picture.
    p.fillRect(QRectF(QPointF(0, 0), QSizeF(size()) * ratio), bgrColor(m_BackColor));
    // At ratio 2 and draw scale 1.5 the density is 3: 52 × 20 becomes 156 × 60, the device pixels
    // of a 78 × 30 widget.
    p.drawImage(0, 0, shown(ratio * m_drawScale));
}

void V_Edavo::mouseDoubleClickEvent(QMouseEvent *event)
{
    Q_EMIT DblClick();
    // Keeps the double click from going on to the parent widget.
    event->accept();
}
