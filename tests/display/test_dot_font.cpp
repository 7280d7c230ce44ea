// SPDX-License-Identifier: MIT
// The 16-dot bitmap faces on the dot display, and the cache of sampled glyphs.
#include <gtest/gtest.h>

#include <QStringList>

#include "common/TableRows.h"
#include "display/ChimeiCtl_C2.h"
#include "display/ChimeiSurface.h"
#include "display/DotFont.h"
#include "display/GlyphCache.h"

namespace {

// Glyphs of xfonts-shinonome as the font files hold them ('#' a dot), copied from its bitmaps.
const QStringList kIchi = {
    "................", "................", "................", "................",
    "................", "................", "..............#.", ".###############",
    "................", "................", "................", "................",
    "................", "................", "................", "................",
};
const QStringList kA = {
    "..##############", "......#...#.....", "......#...#.....", "......#...#.....", "...###########..",
    "...#..#...#..#..", "...#..#...#..#..", "...#..#...#..#..", "...#..#...#..#..", "...###########..",
    "......#...#.....", "......#...#.....", "......#...#.....", ".###############", "................",
};
const QStringList kLatinA = {
    "........", "...#....", "...#....", "..#.#...", "..#.#...", "..#.#...", ".#...#..", ".#...#..",
    ".#...#..", ".#####..", "#.....#.", "#.....#.", "#.....#.", "#.....#.", "........", "........",
};
const QStringList kKanaA = {
    "........", "........", "#######.", "......#.", "...#..#.", "...#..#.", "...#.#..", "...##...",
    "...#....", "...#....", "..#.....", "..#.....", ".#......", "#.......", "........", "........",
};

// The rows laid on the cell from (left, top).
DotCell laid(const QList<std::pair<QStringList, int>> &glyphs, int top)
{
    DotCell cell;
    for (const auto &[rows, left] : glyphs)
        for (int j = 0; j < rows.size(); ++j)
            for (int i = 0; i < rows[j].size(); ++i)
                if (rows[j][i] == QLatin1Char('#'))
                    cell.set(left + i, top + j);
    return cell;
}

using TestSupport::PrintTo;

struct GlyphCase
{
    const char *name;
    const char16_t *piece;
    DotCell want;
};

class DotFontGlyphs : public ::testing::TestWithParam<GlyphCase>
{
};

TEST_P(DotFontGlyphs, DotsAreTheFontsBitmapOnTheCell)
{
    ASSERT_TRUE(DotFont::available()) << "install xfonts-shinonome (scripts/install-deps.sh)";
    const GlyphCase &c = GetParam();
    const std::optional<DotCell> cell =
        DotFont::cell(QString::fromUtf16(c.piece), DotFont::Style::Gothic, false, false);
    ASSERT_TRUE(cell.has_value());
    EXPECT_EQ(*cell, c.want);
}

// Full-width glyphs fill 16 × 16 with a dot of margin all round; half-width ones stand side by
// side from the left, as the outline face draws them. 亜 has its top row at the cell's second.
INSTANTIATE_TEST_SUITE_P(Pieces, DotFontGlyphs,
                         ::testing::Values(GlyphCase{"kanji_ichi", u"一", laid({{kIchi, 1}}, 1)},
                                           GlyphCase{"kanji_a", u"亜", laid({{kA, 1}}, 2)},
                                           GlyphCase{"half_width_pair", u"Aｱ", laid({{kLatinA, 1}, {kKanaA, 9}}, 1)},
                                           GlyphCase{"half_width_alone", u"A", laid({{kLatinA, 1}}, 1)}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(DotFont, FacesDiffer)
{
    ASSERT_TRUE(DotFont::available());
    const QString eki = QStringLiteral("駅");
    const DotCell gothic = *DotFont::cell(eki, DotFont::Style::Gothic, false, false);
    const DotCell bold = *DotFont::cell(eki, DotFont::Style::Gothic, true, false);
    const DotCell mincho = *DotFont::cell(eki, DotFont::Style::Mincho, false, false);
    const DotCell small = *DotFont::cell(QStringLiteral("は"), DotFont::Style::Gothic, false, true);
    EXPECT_GT(bold.count(), gothic.count());
    EXPECT_NE(mincho, gothic);
    // The small face stands on the same baseline: nothing in the top three rows, its lowest dots
    // on the row of the large face's lowest.
    const DotCell large = *DotFont::cell(QStringLiteral("は"), DotFont::Style::Gothic, false, false);
    for (int j = 0; j < 3; ++j)
        EXPECT_EQ(small.rows[std::size_t(j)], 0u) << j;
    EXPECT_NE(small.rows[15], 0u);
    EXPECT_NE(large.rows[15], 0u);
    EXPECT_EQ(small.rows[16] | large.rows[16], 0u);
}

TEST(DotFont, CharactersOutsideItsSetsAreLeftToTheCaller)
{
    for (const char16_t *piece : {u"①", u"髙", u"😀", u""})
        EXPECT_FALSE(DotFont::cell(QString::fromUtf16(piece), DotFont::Style::Gothic, false, false).has_value())
            << QString::fromUtf16(piece).toStdString();
}

TEST(DotFont, JisCodesFromShiftJis)
{
    const std::pair<int, int> codes[] = {
        {0x8140, 0x2121},                   // full-width space
        {0x82A0, 0x2422},                   // あ
        {0x889F, 0x3021},                   // 亜, the first kanji
        {0x9FFC, 0x5E7E},                   // the last cell before the lead byte skips A0…DF
        {0xE040, 0x5F21}, {0xEAA4, 0x7426}, // 熙, the last of JIS X 0208
        {0x8100, 0},                        // no trail byte there
        {0x817F, 0},      {0xF040, 0},      // the user-defined area
        {0xA0A0, 0},
    };
    for (const auto &[sjis, jis] : codes)
        EXPECT_EQ(DotFont::jisFromSjis(sjis), jis) << std::hex << sjis;
}

// ---- the display with the dot font ----

DotCell dotsOf(const QImage &surface, int x)
{
    DotCell cell;
    for (int j = 0; j < DotCell::kSize; ++j)
        for (int i = 0; i < DotCell::kSize; ++i)
            if ((surface.pixel(x + 3 * i, 3 * j) & 0xFFFFFF) != (surface.pixel(0, 55) & 0xFFFFFF))
                cell.set(i, j);
    return cell;
}

TEST(DotFontDisplay, NameCellsAreTheFontsGlyphsWhereItHasThem)
{
    ChimeiCtl_C2 c;
    c.setDotFont(true);
    c.SetChimei(QStringLiteral("亜①"));
    // Two cells at 81 and 297 (a two-cell name without the prefix).
    EXPECT_EQ(dotsOf(c.Picture1->image(), 81),
              *DotFont::cell(QStringLiteral("亜"), DotFont::Style::Gothic, false, false));
    // ① is not in the 16-dot set: the outline face draws it, as without the dot font.
    ChimeiCtl_C2 outline;
    outline.SetChimei(QStringLiteral("亜①"));
    EXPECT_EQ(dotsOf(c.Picture1->image(), 297), dotsOf(outline.Picture1->image(), 297));
    EXPECT_GT(dotsOf(c.Picture1->image(), 297).count(), 10);
    EXPECT_NE(dotsOf(c.Picture1->image(), 81), dotsOf(outline.Picture1->image(), 81));
}

TEST(DotFontDisplay, FaceAndBoldChooseTheFile)
{
    ChimeiCtl_C2 c;
    c.setDotFont(true);
    c.setFontMode(1); // mincho
    c.setFontBold(true);
    c.DrawDot54(0, 0, QStringLiteral("駅"));
    EXPECT_EQ(dotsOf(c.Picture1->image(), 0),
              *DotFont::cell(QStringLiteral("駅"), DotFont::Style::Mincho, true, false));
    // The glyph surface shows the glyph it was sampled from.
    EXPECT_EQ(c.Picture3->blackDots(), dotsOf(c.Picture1->image(), 0));
}

// ---- the cache of sampled glyphs ----

TEST(GlyphCache, EachGlyphIsSampledOnceAndDrawsTheSame)
{
    GlyphCache::clear();
    const QString name = QStringLiteral("市立病院前");
    ChimeiCtl_C2 first;
    first.SetChimei(name);
    const int kept = GlyphCache::size();
    EXPECT_EQ(kept, name.size());
    ChimeiCtl_C2 second;
    second.SetChimei(name);
    EXPECT_EQ(GlyphCache::size(), kept) << "nothing sampled again";
    EXPECT_EQ(second.Picture1->image(), first.Picture1->image());
    // The glyph surface shows the last glyph either way.
    EXPECT_EQ(second.Picture3->image(), first.Picture3->image());

    GlyphCache::setEnabled(false);
    ChimeiCtl_C2 uncached;
    uncached.SetChimei(name);
    GlyphCache::setEnabled(true);
    EXPECT_EQ(uncached.Picture1->image(), first.Picture1->image());
}

TEST(GlyphCache, FaceSizeAndBoldAreKeptApart)
{
    GlyphCache::clear();
    ChimeiCtl_C2 c;
    QList<QImage> cells;
    const auto draw = [&] {
        c.Picture1->Cls();
        c.DrawDot54(0, 0, QStringLiteral("駅"));
        cells << c.Picture1->image().copy(0, 0, 54, 54);
    };
    draw();
    c.setFontBold(true);
    draw();
    c.setFontMode(1);
    draw();
    c.setDotFont(true);
    draw();
    EXPECT_EQ(GlyphCache::size(), 4);
    for (int a = 0; a < cells.size(); ++a)
        for (int b = a + 1; b < cells.size(); ++b)
            EXPECT_NE(cells[a], cells[b]) << a << " " << b;
    // The prefix's small は (12 pt, drawn lower) is another glyph than a name's は.
    c.setDotFont(false);
    c.setTsugiwaMode(1);
    c.DrawTsugiwa();
    c.DrawDot54(0, 0, QStringLiteral("は"));
    EXPECT_EQ(GlyphCache::size(), 4 + 3);
}

} // namespace
