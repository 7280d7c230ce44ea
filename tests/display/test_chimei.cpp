// SPDX-License-Identifier: MIT
// The stop-name dot display: dot cells, where the cells go, the prefix, faces, and the scroll
// cycle with its stop, restart and nesting rules.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <map>
#include <vector>

#include "ChimeiTestSupport.h"
#include "base/BgrColor.h"
#include "base/Sjis.h"
#include "common/TableRows.h"
#include "display/ChimeiLayout.h"
#include "display/ChimeiSurface.h"
#include "supportlib/QVP4Res.h"

using namespace ChimeiTest;

namespace {

// Ten different characters, so a cell that is missing, swapped or drawn twice changes the picture;
// the layout tests take the first n of them, nine at most.
const QString kKanji = QStringLiteral("一二三四五六七八九十");

// Takes the full height of one cell starting at x. Two cuts can be compared directly wherever they
// came from, which lets a cell inside a laid-out name be checked against the same piece drawn
// alone at x 0.
QImage cellOf(const QImage &surface, int x)
{
    return surface.copy(x, 0, ChimeiLayout::kCell, ChimeiLayout::kHeight);
}

// The cell a single piece draws on a fresh element with the given settings.
QImage drawn(const QString &piece, int fontMode = 0, bool bold = false)
{
    // A new control for each call, so no setting or earlier dot leaks into the reference picture.
    // DrawDot54 is called directly, which bypasses the layout, the prefix and the scroll decision
    // made by SetChimei.
    ChimeiCtl_C2 c;
    c.setFontMode(fontMode);
    c.setFontBold(bold);
    c.DrawDot54(0, 0, piece);
    return cellOf(c.Picture1->image(), 0);
}

// Counts pixels, not dots: a dot is two by two, so one dot adds 4. The alpha byte is forced to
// opaque before comparing, so only the colour decides.
int dotCount(const QImage &img, int color)
{
    const QRgb c = bgrColor(color).rgb();
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += (img.pixel(x, y) | 0xFF000000u) == c;
    return n;
}

// Top and bottom rows that carry a pixel of the colour, -1 when none.
std::pair<int, int> rowSpan(const QImage &img, int color)
{
    const QRgb c = bgrColor(color).rgb();
    // Rows are visited from the top down, so the first match fixes top for good and every later
    // match moves bottom. With no match both stay -1, which callers must rule out before they
    // subtract.
    int top = -1, bottom = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) | 0xFF000000u) == c) {
                if (top < 0)
                    top = y;
                bottom = y;
            }
    return {top, bottom};
}

TEST(DrawDot54, DotsAreTwoByTwoOnAThreePixelPitch)
{
    // The origin (10, 1) is deliberately not (0, 0): the pitch has to follow the cell's own corner
    // and not the surface's. With x = 10 the first dot column may fill 10 and 11, 12 is a gap, and
    // the next starts at 13.
    ChimeiCtl_C2 c;
    c.DrawDot54(10, 1, QStringLiteral("口"));
    const QImage &img = c.Picture1->image();
    const QRgb dot = bgrColor(0x80C0FF).rgb();
    const QRgb back = bgrColor(0x808080).rgb();
    int dots = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y) | 0xFF000000u;
            // No third colour may appear, neither a blend nor a leftover, so each pixel is either
            // dot or background.
            ASSERT_TRUE(p == dot || p == back);
            if (p != dot)
                continue;
            ++dots;
            // Inside the cell, on the pitch: column and row offsets 0 or 1 of every 3.
            ASSERT_GE(x, 10);
            // 18 glyph pixels times the pitch of 3 give the cell's 54 pixels.
            ASSERT_LT(x, 10 + 54);
            ASSERT_GE(y, 1);
            EXPECT_LT((x - 10) % 3, 2) << x;
            EXPECT_LT((y - 1) % 3, 2) << y;
        }
    EXPECT_GT(dots, 40);
    // Whole two-by-two dots add 4 pixels each, so any remainder would mean a dot that was cut off
    // or overlapped.
    EXPECT_EQ(dots % 4, 0);
}

// Rendered without smoothing: a grey pixel would be a lost dot.
TEST(DrawDot54, GlyphSurfaceIsStrictlyBlackAndWhite)
{
    for (int fontMode : {0, 1}) {
        for (bool bold : {false, true}) {
            ChimeiCtl_C2 c;
            c.setFontMode(fontMode);
            c.setFontBold(bold);
            // One control draws all five pieces in turn: kanji, kana, two half-width letters,
            // half-width kana with its voicing mark, and a full-width letter. Each face and weight
            // pair gets a new control.
            for (const QString &piece : {QStringLiteral("駅"), QStringLiteral("あ"), QStringLiteral("Ab"),
                                         QStringLiteral("ﾊﾞ"), QStringLiteral("Ｑ")}) {
                c.DrawDot54(0, 0, piece);
                const QImage &g = c.Picture3->image();
                int black = 0;
                for (int y = 0; y < g.height(); ++y)
                    for (int x = 0; x < g.width(); ++x) {
                        const QRgb p = g.pixel(x, y) & 0xFFFFFF;
                        ASSERT_TRUE(p == 0 || p == 0xFFFFFF) << piece.toStdString() << " " << fontMode;
                        black += p == 0;
                    }
                // Guards the loop above against passing on an empty glyph surface, where every
                // pixel would be white.
                EXPECT_GT(black, 10) << piece.toStdString();
            }
        }
    }
}

TEST(DrawDot54, GlyphHangsFromTheTopOfItsCell)
{
    // Drawn at (0, 0) the text cell's top is there: a full-height glyph fills the rows from near
    // the top to near the bottom of the 18 dots.
    const auto [top, bottom] = rowSpan(drawn(QStringLiteral("口")), 0x80C0FF);
    // Also fails when there are no dots, since rowSpan then gives -1. The limits count in dots of
    // 3 pixels: the first dot row must be among rows 0 to 4 (4 * 3 = 12), and the last must be row
    // 13 or lower (13 * 3 = 39).
    EXPECT_GE(top, 0);
    EXPECT_LE(top, 3 * 4);
    EXPECT_GE(bottom, 3 * 13);
    EXPECT_LT(bottom, 54);
}

TEST(DrawDot54, EmptyPieceDrawsNothing)
{
    // Both draws go to the same surface and nothing clears it between them, so the second count of
    // zero covers both pieces.
    ChimeiCtl_C2 c;
    c.DrawDot54(0, 0, QString());
    EXPECT_EQ(dotCount(c.Picture1->image(), 0x80C0FF), 0);
    // Half of a split character decodes to U+FFFD: no dots either.
    c.DrawDot54(0, 0, QString(QChar(QChar::ReplacementCharacter)));
    EXPECT_EQ(dotCount(c.Picture1->image(), 0x80C0FF), 0);
}

TEST(DrawDot54, ReplacesVerticalFormsOnlyWhenAlone)
{
    // Each first character, drawn alone, must give the same picture as the second.
    const std::pair<const char *, const char *> pairs[] = {{"丨", "ー"}, {"｜", "－"}, {"↓", "→"}, {"↑", "←"}};
    for (const auto &[from, to] : pairs) {
        const QString f = QString::fromUtf8(from), t = QString::fromUtf8(to);
        EXPECT_EQ(drawn(f), drawn(t)) << from;
        // Inside a longer piece the character is drawn as it is.
        EXPECT_NE(drawn(f + QLatin1Char(' ')), drawn(t + QLatin1Char(' '))) << from;
        // Without this the inequality above could hold merely because the first character came out
        // blank.
        EXPECT_GT(dotCount(drawn(f + QLatin1Char(' ')), 0x80C0FF), 0) << from;
    }
}

TEST(FontMode, FaceByCharacterClass)
{
    using namespace ChimeiLayout;
    // The code is the Shift-JIS value read as a signed 16-bit number. "０" is 0x824F = 33359, and
    // 33359 - 65536 = -32177. Lead bytes start at 0x81, so two-byte characters come out negative
    // while single bytes stay positive, as with 0xB1 for "ｱ".
    EXPECT_EQ(signedCode(QStringLiteral("０")), -32177);
    EXPECT_EQ(signedCode(QStringLiteral("ｚ")), -32102);
    EXPECT_EQ(signedCode(QStringLiteral("亜")), -30561);
    EXPECT_EQ(signedCode(QStringLiteral("A")), 65);
    EXPECT_EQ(signedCode(QStringLiteral("ｱ")), 0xB1);

    const QString G = gothic(), M = mincho();
    struct Row
    {
        int mode;
        const char *ch;
        QString face;
    };
    // Mode 0 is all gothic and 1 all mincho. Mode 2 gives kanji and half-width characters gothic,
    // kana and full-width letters mincho; 3 is the reverse. Mode 4 keeps gothic for full-width
    // letters and digits only. Other values, here 5 and -1, fall back to gothic. "０" and "ｚ" are
    // the two ends of the full-width alphanumeric range, and "亜" is the first kanji in Shift-JIS
    // order.
    const Row rows[] = {
        {0, "漢", G}, {0, "あ", G}, {0, "A", G},  {1, "漢", M},  {1, "あ", M}, {1, "A", M},  {2, "漢", G},
        {2, "亜", G}, {2, "あ", M}, {2, "Ａ", M}, {2, "A", G},   {2, "ｱ", G},  {3, "漢", M}, {3, "あ", G},
        {3, "Ａ", G}, {3, "A", M},  {4, "Ａ", G}, {4, "０", G},  {4, "ｚ", G}, {4, "漢", M}, {4, "あ", M},
        {4, "A", M},  {4, "ｱ", M},  {5, "あ", G}, {-1, "漢", G},
    };
    for (const Row &r : rows)
        EXPECT_EQ(faceFor(r.mode, signedCode(QString::fromUtf8(r.ch))), r.face) << r.mode << " " << r.ch;
}

TEST(FontMode, Mode4DrawsFullWidthAGothicAndHalfWidthAMincho)
{
    const QString full = QStringLiteral("Ａ"), half = QStringLiteral("A");
    // If both faces resolved to the same font, the comparisons below would hold whatever mode 4
    // did, so the test first demands that the two faces look different.
    ASSERT_NE(drawn(full, 0), drawn(full, 1));
    ASSERT_NE(drawn(half, 0), drawn(half, 1));
    EXPECT_EQ(drawn(full, 4), drawn(full, 0));
    EXPECT_EQ(drawn(half, 4), drawn(half, 1));
}

// Expected x of every cell of a name of n full-width characters.
const std::map<int, std::vector<int>> kPlain = {
    {1, {188}},
    {2, {81, 297}},
    {3, {54, 189, 324}},
    {4, {27, 135, 243, 351}},
    {5, {27, 108, 189, 270, 351}},
    {6, {0, 75, 150, 225, 300, 375}},
    {7, {0, 62, 124, 186, 248, 310, 372}},
    {8, {0, 54, 108, 162, 216, 270, 324, 378}},
    {9, {0, 54, 108, 162, 216, 270, 324, 378, 432}},
};
// The same for a name behind the prefix, which takes the cells at 0 and 54; no name cell starts
// before 108. From six characters on the pitch is 54 and the cells touch: six end at 378 + 54 =
// 432, the visible width, and seven end at 486 and so scroll.
const std::map<int, std::vector<int>> kPrefixed = {
    {1, {242}},
    {2, {162, 324}},
    {3, {135, 243, 351}},
    {4, {135, 206, 277, 348}},
    {5, {108, 175, 242, 309, 376}},
    {6, {108, 162, 216, 270, 324, 378}},
    {7, {108, 162, 216, 270, 324, 378, 432}},
};

// The whole text surface as it must look: the reference cells at their places, background
// elsewhere.
QImage expectedSurface(int width, const QStringList &pieces, const std::vector<int> &xs, bool prefix)
{
    // QImage equality compares size and format as well as pixels, so the format here has to be the
    // one the text surface uses.
    QImage img(width, ChimeiLayout::kHeight, QImage::Format_RGB32);
    img.fill(bgrColor(0x808080));
    // Copies a cell pixel by pixel and stops at the right edge, because setPixel must not be given
    // a coordinate outside the image.
    auto place = [&](int x, const QImage &cell) {
        for (int y = 0; y < cell.height(); ++y)
            for (int i = 0; i < cell.width() && x + i < width; ++i)
                img.setPixel(x + i, y, cell.pixel(i, y));
    };
    // The prefix cells come from a separate control that draws the prefix and no name.
    if (prefix) {
        ChimeiCtl_C2 p;
        p.setTsugiwaMode(2);
        p.DrawTsugiwa();
        place(0, cellOf(p.Picture1->image(), 0));
        place(54, cellOf(p.Picture1->image(), 54));
    }
    // The positions drive the loop, so pieces must hold at least as many entries as xs.
    for (size_t k = 0; k < xs.size(); ++k)
        place(xs[k], drawn(pieces.at(static_cast<qsizetype>(k))));
    return img;
}

TEST(SetChimei, CellPositionsWithoutAndWithThePrefix)
{
    for (const bool prefix : {false, true}) {
        for (const auto &[n, xs] : prefix ? kPrefixed : kPlain) {
            const QString name = kKanji.left(n);
            ChimeiCtl_C2 c;
            c.setScrollStartWait(0);
            c.setTsugiwaMode(prefix ? 2 : 0);
            QImage surface;
            // The prefix counts as two cells: seven characters behind it make nine and scroll,
            // just as nine without it do.
            const bool scrolls = (prefix ? n + 2 : n) >= 9;
            if (scrolls) {
                // A scrolling name has to be captured from inside the cycle. SetChimei returns
                // only when the cycle has ended, and by then the surface shows the short name that
                // ended it.
                EXPECT_TRUE(whileScrolling(c, name, [&] { surface = c.Picture1->image().copy(); })) << n;
            } else {
                c.SetChimei(name);
                surface = c.Picture1->image();
            }
            // Splitting on an empty string yields every character plus an empty entry at each end;
            // SkipEmptyParts drops those two so that the pieces line up with the positions.
            const QImage expected =
                expectedSurface(surface.width(), name.split(QString(), Qt::SkipEmptyParts), xs, prefix);
            EXPECT_EQ(surface, expected) << n << " cells, prefix " << prefix;
        }
    }
}

TEST(SetChimei, RouteSettingTextAt27_135_243_351)
{
    ChimeiCtl_C2 c;
    c.SetChimei(QStringLiteral("系統設定"));
    const QString text = QStringLiteral("系統設定");
    // Four cells at a pitch of 108 leave equal margins: 27 on the left, and 432 - (351 + 54) = 27
    // on the right.
    const int xs[] = {27, 135, 243, 351};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(cellOf(c.Picture1->image(), xs[k]), drawn(text.mid(k, 1))) << xs[k];
}

TEST(SetChimei, ScrollThreshold)
{
    struct Row
    {
        int cells;
        int prefixMode;
        bool scrolls;
        int width;
    };
    // Up to eight cells the surface keeps the visible width, 8 * 54 = 432. From nine on it grows
    // with the name: 9 * 54 = 486 and 12 * 54 = 648. Seven characters with the prefix also count
    // as nine.
    const Row rows[] = {
        {8, 0, false, 432}, {9, 0, true, 486}, {6, 1, false, 432}, {7, 1, true, 486}, {12, 0, true, 648}};
    for (const Row &r : rows) {
        ChimeiCtl_C2 c;
        c.setScrollStartWait(0);
        c.setTsugiwaMode(r.prefixMode);
        const QString name = QString(r.cells, QChar(u'駅'));
        int width = 0;
        if (r.scrolls) {
            EXPECT_TRUE(whileScrolling(c, name, [&] { width = c.Picture1->width(); })) << r.cells;
        } else {
            c.SetChimei(name);
            EXPECT_FALSE(c.isScrolling());
            // StopScroll reads as true while no cycle runs; the scroll tests below expect false
            // inside one.
            EXPECT_TRUE(c.StopScroll());
            width = c.Picture1->width();
        }
        EXPECT_EQ(width, r.width) << r.cells;
        // Holds for both branches: after a cycle has been ended by a new name, the surface must
        // also be back at x 0.
        EXPECT_FALSE(c.isScrolling());
        EXPECT_EQ(c.Picture1->x(), 0);
    }
}

TEST(ChimeiLayout, PiecesNeverSplitACharacter)
{
    struct Row
    {
        const char *name;
        const char *why;
        QStringList pieces;
    };
    // A piece is at most two bytes and never takes half of a two-byte character. "A駅BC" is five
    // bytes, cut into 1, 2 and 2; pairing bytes blindly would join "A" to the first byte of "駅".
    const Row rows[] = {
        {"駅前", "full-width characters one per cell", {"駅", "前"}},
        {"AB12", "half-width characters two per cell", {"AB", "12"}},
        {"高砂5丁目", "a half-width character before a full-width one stands alone", {"高", "砂", "5", "丁", "目"}},
        {"ABC", "an odd half-width run ends in a cell of its own", {"AB", "C"}},
        {"A駅BC", "half-width runs on both sides", {"A", "駅", "BC"}},
        {"ﾊﾞｽ停", "half-width kana are one byte each", {"ﾊﾞ", "ｽ", "停"}},
        {"", "nothing", {}},
    };
    for (const Row &r : rows) {
        const QByteArray bytes = Sjis::encode(QString::fromUtf8(r.name)).bytes;
        QStringList got;
        // Position and count are in bytes of the encoded name, so the cut is made on the bytes and
        // decoded afterwards, not on the QString.
        for (const ChimeiLayout::Piece &p : ChimeiLayout::pieces(bytes))
            got.append(Sjis::decode(MidB_ASCII(bytes, p.pos, p.count)));
        EXPECT_EQ(got, r.pieces) << r.why;
    }
}

// Names that mix widths take one cell per piece, laid out by the number of cells.
TEST(SetChimei, MixedWidthNamesTakeOneCellPerPiece)
{
    struct Row
    {
        const char *name;
        bool prefix;
        std::vector<int> xs;
        int width;
    };
    // The positions follow the number of pieces, not of characters or bytes: "ABC" has three of
    // each but only two pieces, so it sits at 81 and 297 like a name of two full-width characters.
    const Row rows[] = {
        {"AB12", false, {81, 297}, 432},
        {"高砂5丁目", false, {27, 108, 189, 270, 351}, 432},
        {"ABC", false, {81, 297}, 432},
        {"A駅BC", true, {135, 243, 351}, 432},
        // Nine cells from thirteen bytes: wide enough to scroll.
        {"1丁2丁3丁4丁5", false, {0, 54, 108, 162, 216, 270, 324, 378, 432}, 486},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        const QString name = QString::fromUtf8(r.name);
        const QByteArray bytes = Sjis::encode(name).bytes;
        const QList<ChimeiLayout::Piece> pieces = ChimeiLayout::pieces(bytes);
        // Must stop the test here: expectedSurface takes a piece for every position and would run
        // past the end of a shorter list.
        ASSERT_EQ(pieces.size(), static_cast<qsizetype>(r.xs.size()));
        ChimeiCtl_C2 c;
        c.setScrollStartWait(0);
        c.setTsugiwaMode(r.prefix ? 2 : 0);
        QImage surface;
        if (r.width > 432) {
            EXPECT_TRUE(whileScrolling(c, name, [&] { surface = c.Picture1->image().copy(); }));
        } else {
            c.SetChimei(name);
            EXPECT_FALSE(c.isScrolling());
            surface = c.Picture1->image();
        }
        ASSERT_EQ(surface.width(), r.width);
        QStringList texts;
        for (const ChimeiLayout::Piece &p : pieces)
            texts.append(Sjis::decode(MidB_ASCII(bytes, p.pos, p.count)));
        EXPECT_EQ(surface, expectedSurface(r.width, texts, r.xs, r.prefix));
    }
}

TEST(Tsugiwa, SmallHaSitsLowerAndSmaller)
{
    auto prefix = [](int mode) {
        ChimeiCtl_C2 c;
        c.setTsugiwaMode(mode);
        c.SetChimei(QStringLiteral("駅"));
        return c.Picture1->image().copy();
    };
    const QImage small = prefix(1), same = prefix(2);
    EXPECT_EQ(cellOf(small, 0), cellOf(same, 0)); // "次" alike
    const auto [smallTop, smallBottom] = rowSpan(cellOf(small, 54), 0x79B9FF);
    const auto [sameTop, sameBottom] = rowSpan(cellOf(same, 54), 0x79B9FF);
    // A missing glyph would give -1 for both rows and make the differences below meaningless.
    ASSERT_GE(smallTop, 0);
    ASSERT_GE(sameTop, 0);
    // One glyph pixel is 3 surface pixels, so 4 lower is 12; the limit of 9 lets the smaller size
    // take back one dot row.
    EXPECT_GE(smallTop - sameTop, 9); // 4 glyph pixels lower, less what the smaller size gives back
    EXPECT_LT(smallBottom - smallTop, sameBottom - sameTop);
    // The prefix takes its own colour, the name the dot colour.
    EXPECT_GT(dotCount(cellOf(same, 0), 0x79B9FF), 0);
    EXPECT_EQ(dotCount(cellOf(same, 0), 0x80C0FF), 0);
    // 242 is where a single character stands behind the prefix.
    EXPECT_GT(dotCount(cellOf(same, 242), 0x80C0FF), 0);
}

TEST(Tsugiwa, FacesPerTsugiwaFontMode)
{
    auto cells = [](int fontMode) {
        ChimeiCtl_C2 c;
        c.setTsugiwaMode(2);
        c.setTsugiwaFontMode(fontMode);
        c.DrawTsugiwa();
        return std::pair{cellOf(c.Picture1->image(), 0), cellOf(c.Picture1->image(), 54)};
    };
    // Modes 0 and 2 serve as references and must differ in both cells, or the four equalities
    // below would prove nothing. Mode 1 takes its first cell from mode 0 and its second from mode
    // 2; mode 3 is the other way round.
    const auto allGothic = cells(0), allMincho = cells(2);
    ASSERT_NE(allGothic.first, allMincho.first);
    ASSERT_NE(allGothic.second, allMincho.second);
    const auto haMincho = cells(1), haGothic = cells(3);
    EXPECT_EQ(haMincho.first, allGothic.first);
    EXPECT_EQ(haMincho.second, allMincho.second);
    EXPECT_EQ(haGothic.first, allMincho.first);
    EXPECT_EQ(haGothic.second, allGothic.second);
}

TEST(Tsugiwa, BoldIsTheirOwn)
{
    auto shown = [](bool fontBold, bool tsugiwaBold) {
        ChimeiCtl_C2 c;
        c.setTsugiwaMode(2);
        c.setFontBold(fontBold);
        c.setTsugiwaBold(tsugiwaBold);
        c.SetChimei(QStringLiteral("駅"));
        return c.Picture1->image().copy();
    };
    const QImage plain = shown(false, false), nameBold = shown(true, false), prefixBold = shown(false, true);
    // The first 108 pixels are the two prefix cells. For each bold setting the test checks both
    // sides: its own part gains dots and the other part stays identical.
    EXPECT_EQ(plain.copy(0, 0, 108, 56), nameBold.copy(0, 0, 108, 56));
    EXPECT_GT(dotCount(cellOf(nameBold, 242), 0x80C0FF), dotCount(cellOf(plain, 242), 0x80C0FF));
    EXPECT_GT(dotCount(prefixBold.copy(0, 0, 108, 56), 0x79B9FF), dotCount(plain.copy(0, 0, 108, 56), 0x79B9FF));
    EXPECT_EQ(cellOf(prefixBold, 242), cellOf(plain, 242));
}

TEST(ChimeiCtl_C2, SettersAndDesignProperties)
{
    ChimeiCtl_C2 c;
    EXPECT_EQ(c.objectName(), QString()); // the container names it
    for (const char *name : {"Picture1", "Picture2", "Picture3"})
        EXPECT_NE(c.findChild<ChimeiSurface *>(name), nullptr) << name;
    // isVisibleTo asks whether the child would show if the control did, so it gives a useful
    // answer although the control is never shown here.
    EXPECT_FALSE(c.Picture3->isVisibleTo(&c));
    EXPECT_EQ(c.Picture3->size(), QSize(18, 18));
    EXPECT_EQ(c.Picture2->geometry(), QRect(0, 0, 432, 58));
    EXPECT_EQ(c.Picture1->geometry(), QRect(0, -1, 432, 56));
    EXPECT_EQ(c.size(), QSize(432, 56));
    EXPECT_EQ(c.ForeColor(), 0x80C0FF);
    EXPECT_EQ(c.BackColor(), 0x808080);
    EXPECT_EQ(c.Speed(), 5);
    EXPECT_EQ(c.ScrollStartWait(), 1500);
    EXPECT_EQ(c.TsugiwaColor(), 0x79B9FF);

    // The setter turns anything outside 0 to 2 into 0, here 3 and -1. setFontMode below has no
    // such limit and keeps 9 as given.
    for (const std::pair<int, int> &tm : {std::pair{0, 0}, {1, 1}, {2, 2}, {3, 0}, {-1, 0}}) {
        c.setTsugiwaMode(tm.first);
        EXPECT_EQ(c.TsugiwaMode(), tm.second) << tm.first;
    }
    c.setFontMode(9);
    EXPECT_EQ(c.FontMode(), 9);
    EXPECT_TRUE(c.changedProperties().contains("TsugiwaMode"));

    // The default ForeColor for stored properties, 48895 (0x00BEFF), is not the 0x80C0FF a new
    // control starts with. The bag below leaves ForeColor out, so reading it must replace the
    // current colour with 48895 and not keep it.
    const QVariantMap d = ChimeiCtl_C2::defaultProperties();
    EXPECT_EQ(d.value("ForeColor").toInt(), 48895);
    EXPECT_EQ(d.value("TsugiwaColor").toInt(), 7977471);
    EXPECT_EQ(d.size(), 12);
    QVariantMap bag;
    bag["TsugiwaMode"] = 7; // stored unchanged when read
    bag["BackColor"] = 0x000000;
    c.readProperties(bag);
    EXPECT_EQ(c.TsugiwaMode(), 7);
    EXPECT_EQ(c.ForeColor(), 48895);
    EXPECT_EQ(c.Picture2->BackColor(), 0);
    // A QVariantMap lists its keys in sorted order, so this compares the two sets of names
    // whatever order they were written in.
    EXPECT_EQ(c.writeProperties().keys(), d.keys());
    EXPECT_EQ(c.writeProperties().value("TsugiwaMode").toInt(), 7);
}

TEST(ChimeiCtl_C2, BackColorErasesUntilTheNextName)
{
    ChimeiCtl_C2 c;
    c.SetChimei(QStringLiteral("系統設定"));
    ASSERT_GT(dotCount(c.Picture1->image(), 0x80C0FF), 0);
    c.setBackColor(0x000000);
    // Every pixel of the surface, 432 * 56, has the new background: the name is wiped, not
    // recoloured, and comes back only with the next SetChimei.
    EXPECT_EQ(dotCount(c.Picture1->image(), 0x000000), 432 * 56);
    EXPECT_EQ(c.Picture2->BackColor(), 0);
    c.SetChimei(QStringLiteral("系統設定"));
    EXPECT_GT(dotCount(c.Picture1->image(), 0x80C0FF), 0);
}

TEST(ChimeiCtl_C2, ForeColorActsFromTheNextDrawing)
{
    ChimeiCtl_C2 c;
    c.SetChimei(QStringLiteral("系統設定"));
    const int before = dotCount(c.Picture1->image(), 0x80C0FF);
    c.setForeColor(0x0000FF);
    EXPECT_EQ(dotCount(c.Picture1->image(), 0x80C0FF), before);
    c.SetChimei(QStringLiteral("系統設定"));
    // The same name gives the same dots, so the count must match exactly; the dots already on the
    // surface kept the old colour until this redraw.
    EXPECT_EQ(dotCount(c.Picture1->image(), 0x0000FF), before);
}

// Characters the face lacks (here none of them is in Shift-JIS either): their cell stays
// without dots, not a missing-glyph box nor a fallback face's glyph, and keeps its place.
TEST(ChimeiCtl_C2, CharacterTheFaceCannotDrawLeavesItsCellBlank)
{
    const QString ya = QStringLiteral("野");
    for (const QString &missing : {QStringLiteral("𠮷"), QStringLiteral("한"), QStringLiteral("😀")}) {
        SCOPED_TRACE(missing.toStdString());
        EXPECT_EQ(dotCount(drawn(missing), 0x80C0FF), 0);
        ChimeiCtl_C2 c;
        c.SetChimei(missing + ya);
        // 81 and 297 are the positions for two cells, so the character without a glyph still
        // counts in the layout.
        EXPECT_EQ(dotCount(cellOf(c.Picture1->image(), 81), 0x80C0FF), 0);
        EXPECT_EQ(cellOf(c.Picture1->image(), 297), drawn(ya));
        // Beside a character the face has, in one piece: that one is drawn in its own place.
        EXPECT_EQ(drawn(QStringLiteral("A") + missing), drawn(QStringLiteral("A")));
    }
}

TEST(Scroll, SpeedZeroBecomesOne)
{
    ChimeiCtl_C2 c;
    c.setScrollStartWait(0);
    c.setSpeed(0);
    // Starts at a value the control never reports here, so a step that did not run cannot pass as
    // a corrected speed.
    int seen = -1;
    EXPECT_TRUE(whileScrolling(c, QString(10, QChar(u'駅')), [&] { seen = c.Speed(); }));
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(c.Speed(), 1);
}

TEST(Scroll, EmptyTextLeavesTheCycleAndTheNextNameStopsIt)
{
    ChimeiCtl_C2 c;
    c.setScrollStartWait(0);
    bool stillScrolling = false;
    int dotsAfterEmpty = -1, x1 = 0, x2 = 0;
    EXPECT_TRUE(whileScrolling(c, QString(10, QChar(u'駅')),
                               {{0,
                                 [&] {
                                     // Called from inside the cycle, an empty text clears the dots
                                     // and returns while the cycle keeps running. Only the short
                                     // name that whileScrolling shows at the end stops it.
                                     c.SetChimei(QString());
                                     dotsAfterEmpty = dotCount(c.Picture1->image(), 0x80C0FF);
                                     x1 = c.Picture1->x();
                                 }},
                                {100, [&] {
                                     x2 = c.Picture1->x();
                                     stillScrolling = c.isScrolling() && !c.StopScroll();
                                 }}}));
    EXPECT_EQ(dotsAfterEmpty, 0);
    EXPECT_TRUE(stillScrolling);
    EXPECT_LT(x2, x1); // the blank surface goes on moving
    EXPECT_FALSE(c.isScrolling());
    EXPECT_TRUE(c.StopScroll());
}

TEST(Scroll, MovesAtTwentyThousandPassesPerSecond)
{
    ChimeiCtl_C2 c;
    c.setScrollStartWait(0);
    c.setSpeed(10); // 1000 pixels per second
    // The name is 40 * 54 = 2160 pixels wide, so the roughly 430 pixels covered here stay far from
    // the point where the cycle starts over and x jumps back.
    int x0 = 0, x1 = 0;
    qint64 ns0 = 0, ns1 = 0;
    // On the clock the cycle runs on: a pixel per millisecond, to the pixel.
    EXPECT_TRUE(whileScrolling(c, QString(40, QChar(u'駅')),
                               {{30,
                                 [&] {
                                     x0 = c.Picture1->x();
                                     ns0 = Clock::current().nowNs();
                                 }},
                                {400, [&] {
                                     x1 = c.Picture1->x();
                                     ns1 = Clock::current().nowNs();
                                 }}}));
    // A step runs at the first frame at or after its time, so the wait may exceed 400 ms. The
    // distance is therefore compared with the time measured, not with 400.
    const qint64 ms = (ns1 - ns0) / 1'000'000;
    const int moved = x0 - x1;
    EXPECT_GE(ms, 400);
    EXPECT_NEAR(moved, ms, 1) << moved << " px in " << ms << " ms";
}

TEST(Scroll, SpeedChangeActsAtOnce)
{
    ChimeiCtl_C2 c;
    c.setScrollStartWait(0);
    c.setSpeed(1);
    int slow = 0, fast = 0;
    EXPECT_TRUE(whileScrolling(c, QString(40, QChar(u'駅')),
                               {{200,
                                 [&] {
                                     slow = -c.Picture1->x();
                                     c.setSpeed(200);
                                 }},
                                {50, [&] { fast = -c.Picture1->x(); }}}));
    // At speed 1 the surface moves 100 pixels per second, about 20 in 200 ms. At 200 it moves
    // 20,000 per second, about 1000 in 50 ms. The wide limits leave room for the frame grid, while
    // a change that waited for the next cycle would fail.
    EXPECT_LT(slow, 60);
    EXPECT_GT(fast, slow + 200) << slow;
}

TEST(Scroll, CycleReturnsToTheStartAfterTheNameHasLeft)
{
    ChimeiCtl_C2 c;
    c.setScrollStartWait(0);
    c.setSpeed(100); // 10,000 pixels per second: a cycle of 486 + 432 pixels in about 90 ms
    // One step runs per frame, so the 300 steps sample x frame after frame over several cycles. A
    // return is noted only when x is near the start after having been beyond -400.
    int minX = 0;
    bool backAtStart = false;
    std::vector<Step> steps;
    for (int i = 0; i < 300; ++i)
        steps.push_back({1, [&] {
                             minX = std::min(minX, c.Picture1->x());
                             if (minX < -400 && c.Picture1->x() > -100)
                                 backAtStart = true;
                         }});
    EXPECT_TRUE(whileScrolling(c, QString(9, QChar(u'駅')), steps));
    EXPECT_LE(minX, -400);
    // The name's 486 pixels plus the visible 432 are the whole way, so x must not pass -918 by
    // more than one pixel.
    EXPECT_GT(minX, -(486 + 432) - 1);
    EXPECT_TRUE(backAtStart);
}

TEST(Scroll, LongNameDuringACycleRestartsItFromItsStart)
{
    ChimeiCtl_C2 c;
    c.setScrollStartWait(0);
    c.setSpeed(50);
    bool returned = false, scrollingAfter = false;
    int xBefore = 0, xAfter = -1, movedAgain = 0, widthAfter = 0;
    // The start values are chosen to fail: if the first step never ran, xBefore would not be
    // negative and xAfter would not be 0.
    EXPECT_TRUE(whileScrolling(c, QString(9, QChar(u'駅')),
                               {{100,
                                 [&] {
                                     xBefore = c.Picture1->x();
                                     c.SetChimei(QString(12, QChar(u'前')));
                                     returned = true;
                                     xAfter = c.Picture1->x();
                                     widthAfter = c.Picture1->width();
                                     scrollingAfter = c.isScrolling() && !c.StopScroll();
                                 }},
                                {100, [&] { movedAgain = -c.Picture1->x(); }}}));
    EXPECT_LT(xBefore, 0);
    EXPECT_TRUE(returned);
    EXPECT_EQ(xAfter, 0);
    EXPECT_EQ(widthAfter, 648);
    EXPECT_TRUE(scrollingAfter);
    EXPECT_GT(movedAgain, 0);
}

using TestSupport::PrintTo;

// A name shown by a handler that runs in one of SetChimei's two yields, before or after it has
// drawn its own name: the newer name stays, as drawn by itself, and no cycle runs for the older.
struct NestedName
{
    // Becomes the name of the test case, so it may hold only letters, digits and underscores and
    // must be unique.
    const char *name;
    int yield; // SetChimei's first or second
    bool olderScrolls;
};

class NewerNameInAYield : public ::testing::TestWithParam<NestedName>
{
};

// The surface as the name alone leaves it once drawn.
QImage drawnAlone(const QString &name)
{
    ChimeiCtl_C2 c;
    c.setScrollStartWait(0);
    // A long name is taken at its first frame, before the stop name replaces it. A short name
    // returns without a frame, so the list is empty and the control's own surface is the result.
    const std::vector<Shot> shots = record(c, name, QString(), 1);
    return shots.empty() ? c.Picture1->image() : shots.front().image;
}

TEST_P(NewerNameInAYield, WinsAndTheOlderNeitherDrawsNorScrolls)
{
    const NestedName n = GetParam();
    const QString older = n.olderScrolls ? QString(10, QChar(u'駅')) : QStringLiteral("駅");
    const QString newer = QStringLiteral("前");
    const QImage olderDrawn = drawnAlone(older);
    const QImage newerDrawn = drawnAlone(newer);
    // If the two pictures were alike, neither the check for the older drawing nor the one for the
    // final surface could tell them apart.
    ASSERT_FALSE(olderDrawn == newerDrawn);

    ChimeiCtl_C2 c;
    c.setScrollStartWait(0);
    // Installed after the reference pictures are made, because drawnAlone installs and removes a
    // clock of its own.
    VirtualClock clock;
    int frames = 0;
    clock.onFrame = [&] {
        // A cycle that should not be: counted, and ended by the newer name so the test goes on.
        ++frames;
        c.SetChimei(newer);
    };
    bool inside = false, ran = false, olderWasDrawn = false;
    // Posted before the call, so SetChimei's own event runs deliver it. For yield 2 the first run
    // only posts it again and the second acts.
    atYield(n.yield, [&] {
        // The flag is true only while SetChimei(older) is on the stack, which proves that the
        // newer name arrived within that call and not after it.
        ran = inside;
        olderWasDrawn = c.Picture1->image() == olderDrawn;
        c.SetChimei(newer);
    });
    inside = true;
    c.SetChimei(older);
    inside = false;
    ASSERT_TRUE(ran) << "the newer name came inside the older one's call";
    ASSERT_EQ(olderWasDrawn, n.yield == 2) << "the first yield comes before the drawing, the second after it";
    EXPECT_TRUE(c.Picture1->image() == newerDrawn) << "the newer name is shown as by itself";
    EXPECT_EQ(frames, 0) << "no cycle runs for a name that fits";
    EXPECT_FALSE(c.isScrolling());
    EXPECT_TRUE(c.StopScroll());
}

INSTANTIATE_TEST_SUITE_P(Yields, NewerNameInAYield,
                         ::testing::Values(NestedName{"FirstYieldOfANameThatFits", 1, false},
                                           NestedName{"FirstYieldOfANameThatScrolls", 1, true},
                                           NestedName{"SecondYieldOfANameThatScrolls", 2, true}),
                         [](const ::testing::TestParamInfo<NestedName> &info) { return std::string(info.param.name); });

// Five thousand long names shown one after another from inside a running cycle: each restarts
// the one cycle and returns; nothing nests.
TEST(Scroll, ManyLongNamesNeitherCrashNorDeepenTheStack)
{
    ChimeiCtl_C2 c;
    c.setScrollStartWait(0);
    c.setSpeed(100);
    const QString names[2] = {QString(9, QChar(u'駅')), QString(10, QChar(u'前'))};
    int shown = 0;
    // Low starts at the largest address and high at zero, so the first handler sets both. The
    // address of a local stands for the stack depth at which the handler runs.
    quintptr low = ~quintptr(0), high = 0;
    bool allReturned = true;
    std::function<void()> next = [&] {
        int marker = 0;
        const auto here = reinterpret_cast<quintptr>(&marker);
        low = std::min(low, here);
        high = std::max(high, here);
        if (!c.isScrolling())
            allReturned = false;
        // The names have nine and ten cells, so both scroll and every call meets the restart path.
        c.SetChimei(names[shown % 2]);
        ++shown;
        if (shown < 5000)
            QTimer::singleShot(0, &c, next);
        else
            c.SetChimei(kStop);
    };
    // The chain starts at the cycle's first frame.
    VirtualClock clock;
    clock.onFrame = [&] {
        // The count is zero only until the first handler has run, so later frames do not start a
        // second chain.
        if (shown == 0 && c.isScrolling())
            next();
    };
    // Returns only after the 5000th handler has shown the short name. The timers' handlers refer
    // to locals of this test, and all of them run within this call.
    c.SetChimei(names[0]);
    EXPECT_EQ(shown, 5000);
    EXPECT_TRUE(allReturned);
    // 64 KiB over 5000 names is about 13 bytes each, less than a nested call would need, so even a
    // small growth per name breaks the limit.
    EXPECT_LT(high - low, 64u * 1024u) << "stack grew by " << (high - low) << " bytes";
    EXPECT_FALSE(c.isScrolling());
}

// Clearing the text surface costs no copy of it: a buffer of its own is cleared where it is; one
// shared with a kept copy (a phase's name) is left to that copy, which keeps its dots.
TEST(ChimeiSurfaceClear, ClearsInPlaceAndNeverCopiesASharedBuffer)
{
    ChimeiSurface s;
    s.setSurfaceSize(5000, 56);
    s.setBackColor(0x808080);
    const QRgb back = bgrColor(0x808080).rgb();
    // Painted black first, so that the background found afterwards can only come from Cls.
    s.image().fill(Qt::black);
    // Read through the const access, and constBits never detaches, so asking for the address does
    // not itself create a new buffer.
    const uchar *own = std::as_const(s).image().constBits();
    s.Cls();
    EXPECT_EQ(std::as_const(s).image().constBits(), own) << "cleared in place";
    EXPECT_EQ(std::as_const(s).image().pixel(4999, 55), back);

    s.image().fill(Qt::black);
    // Shares the buffer with the surface from here on. Cls must then give the surface another
    // buffer, since clearing the shared one would wipe the dots of this copy too.
    const QImage kept = std::as_const(s).image();
    s.Cls();
    EXPECT_NE(std::as_const(s).image().constBits(), kept.constBits());
    EXPECT_EQ(std::as_const(s).image().pixel(0, 0), back);
    EXPECT_EQ(kept.pixel(4999, 55), QColor(Qt::black).rgb()) << "the copy is untouched";
    EXPECT_TRUE(std::as_const(s).image().isDetached());
}

} // namespace
