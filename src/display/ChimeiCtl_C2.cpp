// SPDX-License-Identifier: MIT
#include "ChimeiCtl_C2.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QHash>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QSet>

#include <algorithm>
#include <cmath>

#include "base/BgrColor.h"
#include "base/Clock.h"
#include "base/Sjis.h"
#include "display/ChimeiLayout.h"
#include "display/ChimeiSurface.h"
#include "display/DotFont.h"
#include "display/GlyphCache.h"
#include "supportlib/QVP4Res.h"

namespace {

using namespace ChimeiLayout;

// 20,000 passes per second.
constexpr qint64 kNsPerPass = 50'000;
// A frame longer than this is a stall (a blocking wait inside a handler).
constexpr qint64 kMaxFrameNs = 100'000'000;
constexpr int kFramePixels14pt = 19; // 14 pt and 14.25 pt at 96 dots per inch
constexpr int kFramePixels12pt = 16;

int to16(int value)
{
    return std::clamp(value, -32768, 32767);
}

struct FontKey
{
    QString face;
    int pixels;
    bool bold;
    bool operator==(const FontKey &) const = default;
};

size_t qHash(const FontKey &k, size_t seed = 0)
{
    return qHashMulti(seed, k.face, k.pixels, k.bold);
}

struct GlyphFont
{
    QFont font;
    int ascent;
};

// Glyphs are rendered without smoothing, so every pixel is either black or white.
const GlyphFont &glyphFont(const FontKey &key)
{
    // Kept for the whole run: fonts must not outlive the application in static destruction.
    static auto &cache = *new QHash<FontKey, GlyphFont>;
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    QFont f(key.face);
    f.setPixelSize(key.pixels);
    f.setBold(key.bold);
    f.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoSubpixelAntialias));
    f.setHintingPreference(QFont::PreferFullHinting);
    f.setKerning(false);
    return *cache.insert(key, {f, QFontMetrics(f).ascent()});
}

// Shift-JIS form of a name. A character the code page lacks gets a code of the user-defined
// area that the name does not use, so it keeps a full-width cell and is drawn as itself.
struct NameBytes
{
    QByteArray bytes;
    QHash<quint16, QString> own;
};

NameBytes nameBytes(const QString &text)
{
    NameBytes out;
    const Sjis::Encoded whole = Sjis::encode(text);
    if (whole.ok()) {
        out.bytes = whole.bytes;
        return out;
    }
    QList<QByteArray> chars;
    QSet<quint16> used;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype len = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const Sjis::Encoded e = Sjis::encode(QStringView(text).mid(i, len));
        chars.append(e.ok() ? e.bytes : QByteArray());
        if (e.bytes.size() == 2)
            used.insert(quint16((uchar(e.bytes.at(0)) << 8) | uchar(e.bytes.at(1))));
        i += len;
    }
    quint16 next = 0xF9FC;
    qsizetype i = 0;
    for (const QByteArray &bytes : chars) {
        const qsizetype len = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        if (!bytes.isEmpty()) {
            out.bytes += bytes;
        } else {
            while (used.contains(next) && next > 0xF040)
                --next;
            out.own.insert(next, text.mid(i, len));
            used.insert(next);
            out.bytes += char(next >> 8);
            out.bytes += char(next & 0xFF);
        }
        i += len;
    }
    return out;
}

} // namespace

ChimeiCtl_C2::ChimeiCtl_C2(QWidget *parent) : QWidget(parent)
{
    resize(kWidth, kHeight);

    Picture2 = new ChimeiSurface(this);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    Picture2->setGeometry(0, 0, kWidth, kHeight + 2);

    Picture1 = new ChimeiSurface(Picture2);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setGeometry(0, -1, kWidth, kHeight);
    Picture1->setForeColor(0x80C0FF);

    Picture3 = new ChimeiSurface(this);
    Picture3->setObjectName(QStringLiteral("Picture3"));
    Picture3->setGeometry(-kGlyph - 10, -kGlyph - 10, kGlyph, kGlyph);
    Picture3->setForeColor(0x000000);
    Picture3->hide();

    // The frame takes the text surface's background.
    Picture1->setBackColor(0x808080);
    Picture2->setBackColor(Picture1->BackColor());
    Picture3->setBackColor(0xFFFFFF);
    m_glyphFace = gothic();
    m_glyphPixels = kFramePixels14pt;

    // The surfaces paint nothing themselves; the element repaints when they change or move.
    for (ChimeiSurface *surface : {Picture1, Picture2}) {
        connect(surface, &ChimeiSurface::changed, this, qOverload<>(&QWidget::update));
        surface->installEventFilter(this);
    }

    // The program ending stops a running cycle at once.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        m_quitting = true;
        if (m_frames)
            m_frames->end();
    });
}

ChimeiCtl_C2::~ChimeiCtl_C2()
{
    // A cycle still on the stack must not wait for this element again.
    m_quitting = true;
    if (m_frames)
        m_frames->end();
}

QSize ChimeiCtl_C2::sizeHint() const
{
    return QSize(kWidth, kHeight) * m_drawScale;
}

void ChimeiCtl_C2::setDrawScale(qreal scale)
{
    m_drawScale = std::clamp(scale, 0.25, 4.0);
    resize(sizeHint());
    update();
}

bool ChimeiCtl_C2::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        update();
    return QWidget::eventFilter(watched, event);
}

void ChimeiCtl_C2::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const qreal ratio = p.device()->devicePixelRatioF();
    const qreal density = ratio * m_drawScale;
    // In device pixels: the surfaces' pixels map onto whole device pixels, never smoothed.
    p.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
    const auto at = [density](int logical) { return int(std::lround(logical * density)); };
    const QRect frame = Picture2->geometry();
    const QRect frameOnDevice(QPoint(at(frame.left()), at(frame.top())),
                              QPoint(at(frame.left() + frame.width()) - 1, at(frame.top() + frame.height()) - 1));
    p.fillRect(QRectF(QPointF(0, 0), QSizeF(size()) * ratio), bgrColor(Picture2->BackColor()));
    p.setClipRect(frameOnDevice);
    // Only the columns of the text surface that lie in the frame (and those coming next): a long
    // name costs what shows, not its whole width.
    const int fromX = std::max(0, -Picture1->x());
    const int width = std::min(Picture1->width() - fromX, frame.width() - std::max(0, Picture1->x()));
    if (width <= 0)
        return; // the surface has travelled out of the frame
    if (density == 1.0) {
        p.drawImage(QPoint(frame.left() + Picture1->x() + fromX, frame.top() + Picture1->y()),
                    std::as_const(*Picture1).image(), QRect(fromX, 0, width, Picture1->height()));
        return;
    }
    int first = 0;
    const QImage &part = Picture1->shown(density, fromX, width, &first);
    p.drawImage(at(frame.left() + Picture1->x()) + int(std::lround(first * density)), at(frame.top() + Picture1->y()),
                part);
}

void ChimeiCtl_C2::markChanged(const char *name)
{
    const QString n = QString::fromLatin1(name);
    if (!m_changed.contains(n))
        m_changed.append(n);
}

QVariantMap ChimeiCtl_C2::defaultProperties()
{
    return {
        {QStringLiteral("BackColor"), 8421504},
        {QStringLiteral("ForeColor"), 48895},
        {QStringLiteral("Speed"), 5},
        {QStringLiteral("ScrollStartWait"), 1500},
        {QStringLiteral("Mode"), 0},
        {QStringLiteral("Appearance"), 1},
        {QStringLiteral("FontMode"), 0},
        {QStringLiteral("FontBold"), false},
        {QStringLiteral("TsugiwaMode"), 0},
        {QStringLiteral("TsugiwaColor"), 7977471},
        {QStringLiteral("TsugiwaFontMode"), 0},
        {QStringLiteral("TsugiwaBold"), false},
    };
}

void ChimeiCtl_C2::readProperties(const QVariantMap &bag)
{
    const QVariantMap d = defaultProperties();
    auto get = [&](const char *name) {
        const QString key = QString::fromLatin1(name);
        return bag.contains(key) ? bag.value(key) : d.value(key);
    };
    const int back = get("BackColor").toInt();
    Picture1->setBackColor(back);
    Picture2->setBackColor(back);
    Picture1->setForeColor(get("ForeColor").toInt());
    m_Speed = to16(get("Speed").toInt());
    m_ScrollStartWait = get("ScrollStartWait").toInt();
    m_Mode = to16(get("Mode").toInt());
    m_Appearance = to16(get("Appearance").toInt());
    m_FontMode = to16(get("FontMode").toInt());
    m_FontBold = get("FontBold").toBool();
    m_glyphBold = m_FontBold;
    m_TsugiwaMode = to16(get("TsugiwaMode").toInt());
    m_TsugiwaColor = get("TsugiwaColor").toInt();
    m_TsugiwaFontMode = to16(get("TsugiwaFontMode").toInt());
    m_TsugiwaBold = get("TsugiwaBold").toBool();
    m_changed.clear();
}

QVariantMap ChimeiCtl_C2::writeProperties() const
{
    return {
        {QStringLiteral("BackColor"), BackColor()},
        {QStringLiteral("ForeColor"), ForeColor()},
        {QStringLiteral("Speed"), m_Speed},
        {QStringLiteral("ScrollStartWait"), m_ScrollStartWait},
        {QStringLiteral("Mode"), m_Mode},
        {QStringLiteral("Appearance"), m_Appearance},
        {QStringLiteral("FontMode"), m_FontMode},
        {QStringLiteral("FontBold"), m_FontBold},
        {QStringLiteral("TsugiwaMode"), m_TsugiwaMode},
        {QStringLiteral("TsugiwaColor"), m_TsugiwaColor},
        {QStringLiteral("TsugiwaFontMode"), m_TsugiwaFontMode},
        {QStringLiteral("TsugiwaBold"), m_TsugiwaBold},
    };
}

int ChimeiCtl_C2::BackColor() const
{
    return Picture1->BackColor();
}

void ChimeiCtl_C2::setBackColor(int color)
{
    // Erased until the next name, also where a cycle alternates two.
    for (Phase &phase : m_phases)
        phase.image = QImage();
    Picture1->setBackColor(color);
    Picture2->setBackColor(color);
    markChanged("BackColor");
}

int ChimeiCtl_C2::ForeColor() const
{
    return Picture1->ForeColor();
}

void ChimeiCtl_C2::setForeColor(int color)
{
    Picture1->setForeColor(color);
    markChanged("ForeColor");
}

void ChimeiCtl_C2::Refresh()
{
    repaint();
}

void ChimeiCtl_C2::setSpeed(int value)
{
    m_Speed = to16(value);
    markChanged("Speed");
}

void ChimeiCtl_C2::setScrollStartWait(int value)
{
    m_ScrollStartWait = value;
    markChanged("ScrollStartWait");
}

void ChimeiCtl_C2::setMode(int value)
{
    m_Mode = to16(value);
    markChanged("Mode");
}

void ChimeiCtl_C2::setAppearance(int value)
{
    m_Appearance = to16(value);
    markChanged("Appearance");
}

void ChimeiCtl_C2::setFontMode(int value)
{
    m_FontMode = to16(value);
    markChanged("FontMode");
}

void ChimeiCtl_C2::setFontBold(bool value)
{
    m_glyphBold = value;
    m_FontBold = value;
    markChanged("FontBold");
}

void ChimeiCtl_C2::setTsugiwaMode(int value)
{
    m_TsugiwaMode = (value >= 0 && value <= 2) ? value : 0;
    markChanged("TsugiwaMode");
}

void ChimeiCtl_C2::setTsugiwaColor(int color)
{
    m_TsugiwaColor = color;
    markChanged("TsugiwaColor");
}

void ChimeiCtl_C2::setTsugiwaFontMode(int value)
{
    m_TsugiwaFontMode = to16(value);
    markChanged("TsugiwaFontMode");
}

void ChimeiCtl_C2::setTsugiwaBold(bool value)
{
    m_TsugiwaBold = value;
    markChanged("TsugiwaBold");
}

void ChimeiCtl_C2::selectGlyphFace(const QString &face)
{
    m_glyphFace = face;
}

// The dots of `piece` with the glyph surface's current face, size and bold, drawY pixels down:
// from the cache, else from the dot font when it is on and has the piece, else rendered on the
// glyph surface and sampled there. The glyph surface ends showing the glyph either way.
DotCell ChimeiCtl_C2::glyphDots(const QString &piece, int drawY)
{
    const bool dots = m_dotFont && DotFont::available();
    const GlyphCache::Key key{piece, dots ? QStringLiteral("dots:") + m_glyphFace : m_glyphFace, m_glyphPixels,
                              m_glyphBold, drawY};
    if (const std::optional<DotCell> hit = GlyphCache::find(key)) {
        Picture3->showDots(*hit);
        return *hit;
    }
    std::optional<DotCell> cell;
    if (dots) {
        const auto style = m_glyphFace == mincho() ? DotFont::Style::Mincho : DotFont::Style::Gothic;
        cell = DotFont::cell(piece, style, m_glyphBold, m_glyphPixels < kFramePixels14pt);
        if (cell)
            Picture3->showDots(*cell);
    }
    if (!cell) {
        // The position is the top of the text cell, as the glyph surface draws it.
        const GlyphFont &gf = glyphFont({m_glyphFace, m_glyphPixels, m_glyphBold});
        Picture3->drawText(gf.font, drawY + gf.ascent, piece);
        cell = Picture3->blackDots();
    }
    GlyphCache::insert(key, *cell);
    return *cell;
}

// Turns every dot of `piece` into a 2 × 2 square at a 3-pixel pitch from (x, y) on the text surface.
void ChimeiCtl_C2::sampleGlyph(int x, int y, int color, int drawY, const QString &piece)
{
    Picture1->fillDots(x, y, glyphDots(piece, drawY), color);
}

void ChimeiCtl_C2::DrawDot54(int x, int y, const QString &text)
{
    Picture3->Cls();
    QString piece = text;
    // Bytes that are no character draw nothing.
    piece.remove(QChar(QChar::ReplacementCharacter));
    if (piece.isEmpty())
        return;
    piece = replacement(piece);
    selectGlyphFace(faceFor(m_FontMode, signedCode(piece)));
    m_glyphBold = m_FontBold;
    sampleGlyph(x, y, Picture1->ForeColor(), 0, piece);
}

void ChimeiCtl_C2::DrawTsugiwa()
{
    Picture3->Cls();
    m_glyphPixels = kFramePixels14pt;
    m_glyphBold = m_TsugiwaBold;
    if (m_TsugiwaFontMode == 0 || m_TsugiwaFontMode == 1)
        selectGlyphFace(gothic());
    else if (m_TsugiwaFontMode == 2 || m_TsugiwaFontMode == 3)
        selectGlyphFace(mincho());
    sampleGlyph(0, 0, m_TsugiwaColor, 0, QStringLiteral("次"));

    Picture3->Cls();
    int drawY = 0;
    if (m_TsugiwaMode == 1) {
        m_glyphPixels = kFramePixels12pt;
        drawY = 4;
    } else {
        m_glyphPixels = kFramePixels14pt;
    }
    if (m_TsugiwaFontMode == 1 || m_TsugiwaFontMode == 2)
        selectGlyphFace(mincho());
    else if (m_TsugiwaFontMode == 0 || m_TsugiwaFontMode == 3)
        selectGlyphFace(gothic());
    m_glyphBold = m_TsugiwaBold;
    sampleGlyph(kCell, 0, m_TsugiwaColor, drawY, QStringLiteral("は"));

    m_glyphPixels = kFramePixels14pt;
    m_glyphBold = false;
}

void ChimeiCtl_C2::SetChimei(const QString &strText)
{
    SetChimei(strText, QString());
}

void ChimeiCtl_C2::SetChimei(const QString &strText, const QString &english)
{
    QPointer<ChimeiCtl_C2> self(this);
    // A name shown by a handler that runs in one of the yields below replaces this one: this
    // call then neither draws nor scrolls its older name over it.
    const quint64 serial = ++m_nameSerial;
    QCoreApplication::processEvents();
    if (!self || serial != m_nameSerial)
        return;
    // A cycle that goes on after the empty text keeps the display blank, in either language. The
    // phases let go of the old name first, so the surface clears its own buffer in place.
    for (Phase &phase : m_phases)
        phase.image = QImage();
    Picture1->Cls();
    Picture2->setBackColor(BackColor());
    if (strText.isEmpty())
        return;
    Picture1->move(0, -1);

    const bool prefix = m_TsugiwaMode != 0;
    Phase other;
    const std::optional<bool> englishScrolls =
        m_englishNames && englishNamesAvailable() ? drawEnglish(english, prefix) : std::nullopt;
    const bool alternate = englishScrolls.has_value();
    if (alternate) {
        other.scrolls = *englishScrolls;
        other.image = std::as_const(*Picture1).image();
        Picture1->Cls();
    }
    Picture1->setSurfaceSize(kWidth, kHeight);

    const NameBytes name = nameBytes(strText);
    const QList<Piece> cells = ChimeiLayout::pieces(name.bytes);
    const Layout l = ChimeiLayout::layout(static_cast<int>(cells.size()), prefix);
    Picture1->setSurfaceSize(l.width, kHeight);
    if (prefix)
        DrawTsugiwa();
    for (qsizetype k = 0; k < cells.size(); ++k) {
        const QByteArray piece = MidB_ASCII(name.bytes, cells[k].pos, cells[k].count);
        QString text;
        if (piece.size() == 2 && !name.own.isEmpty()) {
            const quint16 code = quint16((uchar(piece.at(0)) << 8) | uchar(piece.at(1)));
            text = name.own.value(code);
        }
        if (text.isEmpty())
            text = Sjis::decode(piece);
        DrawDot54(l.start + static_cast<int>(k) * l.step, 0, text);
    }
    m_phases = {Phase{std::as_const(*Picture1).image(), l.scrolls}, other};
    m_phaseCount = alternate ? 2 : 1;
    m_phase = 0;

    QCoreApplication::processEvents();
    if (!self || serial != m_nameSerial)
        return;
    m_StopScroll = true;
    if (!l.scrolls && !alternate)
        return;
    m_StopScroll = false;
    if (m_cycleRunning) {
        // The running cycle takes the new name from its start; no second loop on the stack.
        m_restart = true;
        return;
    }
    ScrollChimei();
}

bool ChimeiCtl_C2::englishNamesAvailable()
{
    return DotFont::latinAvailable();
}

// The English name on the text surface, a character every 8 dots at the dots' pitch: centred
// beside the prefix when it fits, else packed from there on a surface as wide as it needs, to
// scroll. Where the Japanese name has the prefix, the English one reads "Next" in its place.
// Whether it scrolls; nothing when the face has none of its characters.
std::optional<bool> ChimeiCtl_C2::drawEnglish(const QString &english, bool prefix)
{
    const QString text = english.simplified();
    if (std::none_of(text.cbegin(), text.cend(), [](QChar c) { return !c.isSpace() && DotFont::latin(c, false); }))
        return std::nullopt;
    constexpr int pitch = 3 * DotFont::kLatinWidth;
    const int left = prefix ? 2 * kCell : 0;
    const int length = static_cast<int>(text.size()) * pitch;
    const bool scrolls = left + length > kWidth;
    Picture1->setSurfaceSize(scrolls ? left + length : kWidth, kHeight);
    Picture1->Cls();
    const auto draw = [this](int x, const QString &line, int color, bool bold) {
        for (qsizetype k = 0; k < line.size(); ++k) {
            const GlyphCache::Key key{line.mid(k, 1), QStringLiteral("latin"), 16, bold, 0};
            std::optional<DotCell> cell = GlyphCache::find(key);
            if (!cell) {
                cell = DotFont::latin(line.at(k), bold);
                if (!cell)
                    continue; // a character the face lacks leaves its place blank
                GlyphCache::insert(key, *cell);
            }
            Picture1->fillDots(x + static_cast<int>(k) * pitch, 0, *cell, color);
        }
    };
    if (prefix) {
        const QString next = QStringLiteral("Next");
        draw((left - static_cast<int>(next.size()) * pitch) / 2, next, m_TsugiwaColor, m_TsugiwaBold);
    }
    const int start = scrolls ? left : left + 3 * (((kWidth - left - length) / 3) / 2);
    draw(start, text, Picture1->ForeColor(), m_FontBold);
    return scrolls;
}

// The surface shows the phase's name (from its start, where the cycle has put it).
void ChimeiCtl_C2::showPhase(int phase)
{
    m_phase = phase;
    const QImage &image = m_phases[std::size_t(phase)].image;
    if (image.isNull())
        return;
    Picture1->setSurfaceSize(image.width(), kHeight);
    Picture1->image() = image;
}

qint64 ChimeiCtl_C2::standNs() const
{
    return qint64(std::max(m_ScrollStartWait, kMinStandMs)) * 1'000'000;
}

bool ChimeiCtl_C2::quitting() const
{
    return m_quitting || QCoreApplication::closingDown();
}

// Steps 1 to 4 of a cycle: show the name at rest, hold it (the program does not respond
// meanwhile), mend a zero speed, let pending events run once.
void ChimeiCtl_C2::startWait()
{
    Picture1->move(0, -1);
    Picture1->repaint();
    Picture2->repaint();
    if (m_ScrollStartWait > 0)
        Clock::current().sleep(std::chrono::milliseconds(m_ScrollStartWait));
    if (m_Speed == 0)
        setSpeed(1);
    QCoreApplication::processEvents();
}

namespace {

// The position of one pass through the frame. Passes are counted in whole numbers from the
// cycle's start on the clock, so the same times give the same positions.
struct ScrollRun
{
    qint64 originNs = 0;
    qint64 lastNs = 0;
    qint64 passesDone = 0;
    double position = 0.0;

    void restart(qint64 nowNs)
    {
        originNs = nowNs;
        lastNs = nowNs;
        passesDone = 0;
        position = 0.0;
    }

    // The passes due since the last frame; after a longer stall (a blocking wait inside a handler)
    // one frame's worth, so the text holds still instead of jumping.
    qint64 passesDue(qint64 nowNs, qint64 frameNs)
    {
        const qint64 gap = nowNs - lastNs;
        if (gap > kMaxFrameNs)
            originNs += gap - frameNs;
        lastNs = nowNs;
        const qint64 total = (nowNs - originNs) / kNsPerPass;
        const qint64 due = total - passesDone;
        passesDone = total;
        return due;
    }

    // Performs the passes, each moving speed / 200 pixel; true when the name has left the frame
    // and one more frame width has passed.
    bool advance(qint64 passes, int speed, int width, int frameWidth)
    {
        for (qint64 k = 0; k < passes; ++k) {
            position -= speed / 200.0;
            if (static_cast<int>(std::lround(position)) + width <= -frameWidth)
                return true;
        }
        return false;
    }
};

} // namespace

int ChimeiCtl_C2::frameIntervalMs() const
{
    const double rate = (screen() && screen()->refreshRate() > 1.0) ? screen()->refreshRate() : 60.0;
    return std::clamp(static_cast<int>(std::lround(1000.0 / rate)), 4, 50);
}

// The wait at the end of a pass before the name comes round again, unless the cycle is ending.
void ChimeiCtl_C2::passEndWait()
{
    if (!m_StopScroll && !m_restart && !quitting() && m_ScrollStartWait > 0)
        Clock::current().sleep(std::chrono::milliseconds(m_ScrollStartWait));
}

void ChimeiCtl_C2::ScrollChimei()
{
    if (quitting())
        return;
    QPointer<ChimeiCtl_C2> self(this);
    m_cycleRunning = true;
    m_restart = false;

    Clock &clock = Clock::current();
    const std::unique_ptr<Clock::Frames> frames = clock.frames(frameIntervalMs());
    m_frames = frames.get();
    ScrollRun run;
    bool needStart = true;
    qint64 standEndNs = 0; // a name that fits stands until then

    for (;;) {
        if (!self || quitting())
            break;
        if (m_restart) {
            m_restart = false;
            needStart = true;
        }
        if (needStart) {
            needStart = false;
            if (phaseScrolls()) {
                startWait();
                run.restart(clock.nowNs());
            } else {
                Picture1->move(0, -1);
                Picture1->repaint();
                Picture2->repaint();
                standEndNs = clock.nowNs() + standNs();
            }
            continue;
        }
        if (m_StopScroll)
            break;

        bool phaseEnds = false;
        if (phaseScrolls()) {
            const qint64 passes = run.passesDue(clock.nowNs(), frames->intervalNs());
            phaseEnds = run.advance(passes, m_Speed, Picture1->width(), Picture2->width());
            if (!phaseEnds)
                Picture1->move(static_cast<int>(std::lround(run.position)), -1);
        } else {
            phaseEnds = clock.nowNs() >= standEndNs;
        }
        if (phaseEnds) {
            // Back to the start, with the other name where two alternate.
            Picture1->move(0, -1);
            if (m_phaseCount > 1)
                showPhase(1 - m_phase);
            QCoreApplication::processEvents();
            if (!self)
                break;
            if (phaseScrolls()) {
                passEndWait();
                run.restart(clock.nowNs());
            } else {
                standEndNs = clock.nowNs() + standNs();
            }
            continue;
        }

        const bool frameDue = frames->wait();
        if (!self)
            break;
        // Leaving the wait without the frame means every loop was told to end.
        if (!frameDue) {
            m_quitting = true;
            break;
        }
    }

    if (self) {
        m_frames = nullptr;
        Picture1->move(0, -1);
        m_cycleRunning = false;
    }
}
