// SPDX-License-Identifier: MIT
// Stop names in English on the dot display: the two names in turn, a phase per scroll cycle on the
// program's clock, and the English name's dots from the Latin face.
#include <gtest/gtest.h>

#include <QStringList>

#include "ChimeiTestSupport.h"
#include "base/BgrColor.h"
#include "display/DotFont.h"

using namespace ChimeiTest;

namespace {

const QString kWashibetsu = QStringLiteral("鷲別");
const QString kLongJapanese = QStringLiteral("一二三四五六七八九十");
const QString kLongEnglish = QStringLiteral("Nipponseitetsukyujo-mae Stadium");

// One stretch of frames that showed the same picture.
struct Stretch
{
    bool english;
    std::vector<Shot> shots;
};

// The frames cut where the picture changes; a picture is Japanese when it is the one the cycle
// began with (what SetChimei drew), the English one otherwise.
std::vector<Stretch> runs(const std::vector<Shot> &shots)
{
    std::vector<Stretch> out;
    if (shots.empty())
        return out;
    const QImage japanese = shots.front().image;
    for (const Shot &s : shots) {
        const bool english = s.image != japanese;
        if (out.empty() || out.back().english != english || (!english && s.image != out.back().shots.back().image))
            out.push_back({english, {}});
        out.back().shots.push_back(s);
    }
    return out;
}

qint64 lengthMs(const Stretch &r, int intervalMs)
{
    return r.shots.back().ms - r.shots.front().ms + intervalMs;
}

bool afterEnglish(bool on)
{
    return on && ChimeiCtl_C2::englishNamesAvailable();
}

TEST(EnglishNames, NamesThatFitTakeTurnsForTheScrollInterval)
{
    ASSERT_TRUE(afterEnglish(true)) << "install xfonts-shinonome (scripts/install-deps.sh)";
    for (const int wait : {1500, 0}) {
        SCOPED_TRACE(wait);
        ChimeiCtl_C2 c;
        c.setEnglishNames(true);
        c.setScrollStartWait(wait);
        const int standMs = std::max(wait, ChimeiCtl_C2::kMinStandMs);
        const std::vector<Shot> shots = record(c, kWashibetsu, QStringLiteral("Washibetsu"), 5 * standMs / 16);
        ASSERT_FALSE(shots.empty()) << "the names alternate in a cycle";
        const std::vector<Stretch> r = runs(shots);
        ASSERT_GE(r.size(), 4u);
        // The Japanese first, then each in turn, the same pictures each time.
        for (size_t k = 0; k < r.size(); ++k) {
            EXPECT_EQ(r[k].english, k % 2 == 1) << k;
            for (const Shot &s : r[k].shots)
                EXPECT_EQ(s.x, 0);
        }
        EXPECT_EQ(r[2].shots.front().image, r[0].shots.front().image);
        EXPECT_EQ(r[3].shots.front().image, r[1].shots.front().image);
        // Every whole phase stands its time, to the frame.
        const int frame = int(shots[1].ms - shots[0].ms);
        for (size_t k = 1; k + 1 < r.size(); ++k) {
            EXPECT_GE(lengthMs(r[k], frame), standMs) << k;
            EXPECT_LE(lengthMs(r[k], frame), standMs + frame) << k;
        }
        EXPECT_FALSE(c.isScrolling());
    }
}

TEST(EnglishNames, ScrollingNamesChangeWhereTheCycleComesBackToItsStart)
{
    ASSERT_TRUE(afterEnglish(true));
    struct Case
    {
        QString japanese, english;
        bool japaneseScrolls, englishScrolls;
    };
    for (const Case &k :
         {Case{kLongJapanese, QStringLiteral("Washibetsu"), true, false}, Case{kWashibetsu, kLongEnglish, false, true},
          Case{kLongJapanese, kLongEnglish, true, true}}) {
        SCOPED_TRACE(k.japanese.toStdString() + " / " + k.english.toStdString());
        ChimeiCtl_C2 c;
        c.setEnglishNames(true);
        c.setScrollStartWait(1000);
        c.setSpeed(20); // 2 pixels a millisecond
        const std::vector<Shot> shots = record(c, k.japanese, k.english, 800);
        const std::vector<Stretch> r = runs(shots);
        ASSERT_GE(r.size(), 3u);
        const int frame = int(shots[1].ms - shots[0].ms);
        for (size_t n = 0; n + 1 < r.size(); ++n) {
            SCOPED_TRACE(n);
            const Stretch &run = r[n];
            EXPECT_EQ(run.english, n % 2 == 1);
            const bool scrolls = run.english ? k.englishScrolls : k.japaneseScrolls;
            const Shot &last = run.shots.back();
            if (!scrolls) {
                for (const Shot &s : run.shots)
                    EXPECT_EQ(s.x, 0);
                EXPECT_EQ(last.width, 432);
                continue;
            }
            // The surface moves at Speed / 200 pixel a pass, 20 passes a millisecond, from where it
            // rested: the start wait after the frame before the phase began. A frame shows where
            // the frame before it put the surface.
            const qint64 moveFrom = (n == 0 ? 0 : r[n - 1].shots.back().ms) + 1000;
            for (const Shot &s : run.shots)
                EXPECT_NEAR(s.x, -(s.ms - frame - moveFrom) * 2, 1) << s.ms;
            // It comes back only once its right end has gone a frame width past the frame's left.
            EXPECT_GT(last.x + last.width, -432);
            EXPECT_LE(last.x + last.width, -432 + 2 * frame + 1);
            EXPECT_GT(last.width, 432);
        }
    }
}

TEST(EnglishNames, OffEmptyOrUndrawableTheJapaneseStandsAlone)
{
    ChimeiCtl_C2 plain;
    plain.SetChimei(kWashibetsu);
    struct Case
    {
        bool on;
        QString english;
    };
    for (const Case &k : {Case{false, QStringLiteral("Washibetsu")}, Case{true, QString()},
                          Case{true, QStringLiteral("   ")}, Case{true, QStringLiteral("鷲別")}}) {
        SCOPED_TRACE(k.english.toStdString());
        ChimeiCtl_C2 c;
        c.setEnglishNames(k.on);
        EXPECT_TRUE(record(c, kWashibetsu, k.english, 10).empty()) << "returns at once, as without English";
        EXPECT_EQ(c.Picture1->image(), plain.Picture1->image());
        EXPECT_TRUE(c.StopScroll());
    }
}

TEST(EnglishNames, ClearedDisplayStaysBlankInBothPhases)
{
    ASSERT_TRUE(afterEnglish(true));
    ChimeiCtl_C2 c;
    c.setEnglishNames(true);
    c.setScrollStartWait(0);
    VirtualClock clock;
    int frames = 0;
    bool blankThroughout = true;
    QImage blank;
    clock.onFrame = [&] {
        ++frames;
        if (frames == 5) {
            c.SetChimei(QString());
            blank = c.Picture1->image();
        } else if (frames > 5 && frames < 200) {
            blankThroughout = blankThroughout && c.Picture1->image() == blank;
        } else if (frames == 200) {
            c.SetChimei(kStop);
        }
    };
    c.SetChimei(kWashibetsu, QStringLiteral("Washibetsu"));
    EXPECT_EQ(frames, 200) << "the empty text leaves the cycle running";
    EXPECT_TRUE(blankThroughout) << "no name comes back until the next one";
}

// ---- the Latin face ----

// Glyphs of the Latin face of xfonts-shinonome (shnm8x16a), as the font file holds them.
const QStringList kN = {
    "........", "#.....#.", "##....#.", "##....#.", "#.#...#.", "#.#...#.", "#..#..#.", "#..#..#.",
    "#..#..#.", "#...#.#.", "#...#.#.", "#....##.", "#....##.", "#.....#.", "........", "........",
};
const QStringList kG = {
    "........", "........", "........", "........", "........", "..###.##", ".#...#..", ".#...#..",
    ".#...#..", "..###...", ".#......", ".####...", "#....#..", "#.....#.", "#.....#.", ".#####..",
};
const QStringList kEAcute = {
    "........", "...##...", "...#....", "..#.....", "........", "..###...", ".#...#..", "#.....#.",
    "#.....#.", "#######.", "#.......", "#.....#.", ".#...#..", "..###...", "........", "........",
};

// The 8 × 18 dots of one character from x on the text surface, in its colour.
QStringList latinAt(const QImage &surface, int x, int color)
{
    QStringList rows;
    for (int j = 0; j < DotCell::kSize; ++j) {
        QString row;
        for (int i = 0; i < DotFont::kLatinWidth; ++i)
            row += (surface.pixel(x + 3 * i, 3 * j) | 0xFF000000u) == bgrColor(color).rgb() ? u'#' : u'.';
        rows << row;
    }
    return rows;
}

// The glyph on the cell: a row of margin above, two below.
QStringList onCell(const QStringList &glyph)
{
    return QStringList{"........"} + glyph + QStringList{"........"};
}

TEST(EnglishNames, DotsAreTheLatinFacesBitmapsCentredOrAfterNext)
{
    ASSERT_TRUE(afterEnglish(true));
    struct Case
    {
        int tsugiwa;
        int firstX; // three characters of 8 dots, 72 pixels, centred in 432 or in the 324 after the prefix
    };
    for (const Case &k : {Case{0, 180}, Case{1, 234}}) {
        SCOPED_TRACE(k.tsugiwa);
        ChimeiCtl_C2 c;
        c.setEnglishNames(true);
        c.setTsugiwaMode(k.tsugiwa);
        c.setForeColor(0x00BEFF);
        c.setTsugiwaColor(0x79B9FF);
        const std::vector<Stretch> r = runs(record(c, kWashibetsu, QStringLiteral("Ngé"), 120));
        ASSERT_GE(r.size(), 2u);
        const QImage english = r[1].shots.front().image;
        EXPECT_EQ(latinAt(english, k.firstX, 0x00BEFF), onCell(kN));
        EXPECT_EQ(latinAt(english, k.firstX + 24, 0x00BEFF), onCell(kG));
        EXPECT_EQ(latinAt(english, k.firstX + 48, 0x00BEFF), onCell(kEAcute));
        // "Next" stands in for "次は", centred in its two cells, in the prefix's colour.
        if (k.tsugiwa != 0)
            EXPECT_EQ(latinAt(english, 6, 0x79B9FF), onCell(kN));
        else
            EXPECT_NE(latinAt(english, 6, 0x79B9FF), onCell(kN));
    }
}

TEST(EnglishNames, LettersBeyondTheFaceLoseTheirAccents)
{
    ASSERT_TRUE(DotFont::latinAvailable());
    EXPECT_EQ(DotFont::latin(u'Ō', false), DotFont::latin(u'O', false));
    EXPECT_EQ(DotFont::latin(u'ū', false), DotFont::latin(u'u', false));
    EXPECT_EQ(DotFont::latin(u'’', false), DotFont::latin(u'\'', false));
    EXPECT_NE(DotFont::latin(u'é', false), DotFont::latin(u'e', false)) << "the face has é itself";
    EXPECT_GT(DotFont::latin(u'W', true)->count(), DotFont::latin(u'W', false)->count()) << "bold";
    EXPECT_FALSE(DotFont::latin(u'駅', false).has_value());
}

} // namespace
