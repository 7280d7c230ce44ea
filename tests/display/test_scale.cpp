// SPDX-License-Identifier: MIT
// The display elements drawn at a larger size (a scaled unit, a screen of 2 device pixels per
// pixel): the dots and the upright segments are exact multiples of the 1× picture, the slanted
// ones lean row by row at the finer size; nothing is smoothed.
#include <gtest/gtest.h>

#include <QImage>

#include "common/Pixels.h"
#include "common/TableRows.h"
#include "display/ChimeiCtl_C2.h"
#include "display/ChimeiSurface.h"
#include "display/ChimeiTestSupport.h"
#include "display/V_Edavo.h"

namespace {

using TestSupport::enlarged;
using TestSupport::rgb32;

V_Edavo *fareCell(int style)
{
    auto *d = new V_Edavo;
    d->setKeta(3);
    d->setDegitSize(2);
    d->setDegitStyle(style);
    d->setValue(QVariant::fromValue<qint16>(478));
    return d;
}

using TestSupport::PrintTo;

struct FaceCase
{
    const char *name;
    int style;
    bool slanted;
};

class ScaledDigits : public ::testing::TestWithParam<FaceCase>
{
};

TEST_P(ScaledDigits, AreTheOneTimesPictureAtEachScale)
{
    const FaceCase f = GetParam();
    std::unique_ptr<V_Edavo> d(fareCell(f.style));
    const QImage one = rgb32(d->buffer());
    for (int k : {2, 3}) {
        SCOPED_TRACE(k);
        const QImage shown = rgb32(d->shown(k));
        ASSERT_EQ(shown.size(), one.size() * k);
        const QImage big = enlarged(one, k);
        if (!f.slanted) {
            EXPECT_EQ(shown, big);
            continue;
        }
        // Each row holds the pixels of its 1× row, k times as wide, moved sideways as a whole by
        // less than one 1× pixel: the slant is drawn again at the finer size.
        int moved = 0;
        for (int y = 0; y < shown.height(); ++y) {
            bool found = false;
            for (int t = -k; t <= k && !found; ++t) {
                bool same = true;
                for (int x = 0; x < shown.width() && same; ++x) {
                    const int from = x - t;
                    const QRgb want = (from >= 0 && from < big.width()) ? big.pixel(from, y) : big.pixel(x, y);
                    same = shown.pixel(x, y) == want;
                }
                if (same) {
                    found = true;
                    moved += t != 0;
                }
            }
            EXPECT_TRUE(found) << "row " << y;
        }
        EXPECT_GT(moved, 0) << "the lean is finer than the 1× pixels";
    }
}

INSTANTIATE_TEST_SUITE_P(Faces, ScaledDigits,
                         ::testing::Values(FaceCase{"slanted", 0, true}, FaceCase{"upright", 1, false},
                                           FaceCase{"thin", 2, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ScaledDigits, ScaleGrowsTheElementNotItsDesign)
{
    std::unique_ptr<V_Edavo> d(fareCell(1));
    const QImage one = d->buffer().copy();
    d->setDrawScale(3);
    EXPECT_EQ(d->size(), QSize(57, 29) * 3);
    EXPECT_EQ(d->logicalSize(), QSize(57, 29));
    EXPECT_EQ(d->buffer(), one);
    // Setters that resize keep the scale.
    d->setKeta(4);
    EXPECT_EQ(d->size(), QSize(4 * 19, 29) * 3);
    EXPECT_EQ(d->buffer().size(), QSize(4 * 19, 29));
    // What the element paints is the picture at that size.
    EXPECT_EQ(rgb32(d->grab().toImage()), rgb32(d->shown(3)));
}

TEST(ScaledDots, TextSurfaceAndElementAreExactMultiples)
{
    for (int k : {2, 3}) {
        SCOPED_TRACE(k);
        ChimeiCtl_C2 one, big;
        for (ChimeiCtl_C2 *c : {&one, &big}) {
            c->setTsugiwaMode(1);
            c->SetChimei(QStringLiteral("駅前ABC"));
        }
        EXPECT_EQ(rgb32(big.Picture1->shown(k)), enlarged(rgb32(one.Picture1->image()), k));
        big.setDrawScale(k);
        EXPECT_EQ(big.size(), one.size() * k);
        // The element paints its text surface one pixel above its top edge, inside the frame.
        EXPECT_EQ(rgb32(big.grab().toImage()), enlarged(rgb32(one.grab().toImage()), k));
        // The design's numbers stay: the surfaces keep their logical places and sizes.
        EXPECT_EQ(big.Picture1->geometry(), one.Picture1->geometry());
        EXPECT_EQ(big.Picture2->geometry(), one.Picture2->geometry());
    }
}

TEST(ScaledDots, PaintFollowsTheTextSurfaceWhereverItIs)
{
    ChimeiCtl_C2 one, big;
    big.setDrawScale(2);
    for (ChimeiCtl_C2 *c : {&one, &big}) {
        c->DrawDot54(0, 0, QStringLiteral("口"));
        c->Picture1->move(-7, -1); // where a scroll pass leaves it
    }
    EXPECT_EQ(rgb32(big.grab().toImage()), enlarged(rgb32(one.grab().toImage()), 2));
}

// A long name part of the way through its scroll: the element enlarges only the columns its frame
// shows, and shows them as the whole surface enlarged would; once out of the frame, nothing of it.
TEST(ScaledDots, AScrolledLongNameEnlargesOnlyWhatTheFrameShows)
{
    const auto pattern = [](ChimeiCtl_C2 &c, int x) {
        c.Picture1->setSurfaceSize(30000, 56);
        QImage &image = c.Picture1->image();
        for (int y = 0; y < image.height(); ++y)
            for (int i = 0; i < image.width(); ++i)
                image.setPixel(i, y, qRgb((i * 7) & 0xFF, (y * 31) & 0xFF, (i / 3 + y) & 0xFF));
        c.Picture1->move(x, -1);
    };
    for (const int x : {0, -1234, -29700, -30000, -30300, 100}) {
        SCOPED_TRACE(x);
        ChimeiCtl_C2 one, big;
        pattern(one, x);
        pattern(big, x);
        big.setDrawScale(2);
        EXPECT_EQ(rgb32(big.grab().toImage()), enlarged(rgb32(one.grab().toImage()), 2));
    }
    ChimeiSurface s;
    s.setSurfaceSize(30000, 56);
    int first = -1;
    const QImage &part = s.shown(2, 1234, 432, &first);
    EXPECT_EQ(first, 1234);
    EXPECT_EQ(part.size(), QSize(2 * (432 + ChimeiSurface::kShownAhead), 112))
        << "what the frame shows and what comes next, not the 30,000 columns";
    const qint64 key = part.cacheKey();
    EXPECT_EQ(s.shown(2, 1300, 432, &first).cacheKey(), key) << "the next passes reuse it";
    EXPECT_EQ(first, 1234);
    EXPECT_EQ(s.shown(2, 29800, 432, &first).width(), 2 * 200) << "up to the end";
}

// A name too long to keep whole is drawn as it comes into the frame: wherever the scroll has put
// it, at any size, the element shows what the whole name drawn at once shows, and holds only a part.
TEST(LongNames, AKeptNameShowsWhatTheWholeNameShowsWhereverItIs)
{
    QString name;
    const QString some = QStringLiteral("駅前本町一丁目市役所通り港中央公園");
    for (int k = 0; k < 60; ++k)
        name += some.at((k * 7) % some.size());
    const struct
    {
        const char *name;
        int tsugiwa;
        qreal scale;
    } cases[] = {{"1x", 0, 1}, {"1x with the prefix", 1, 1}, {"2x", 1, 2}, {"1.5x", 0, 1.5}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ChimeiCtl_C2 whole, kept;
        for (ChimeiCtl_C2 *d : {&whole, &kept}) {
            d->setTsugiwaMode(c.tsugiwa);
            d->setDrawScale(c.scale);
        }
        int compared = 0;
        // Both cycles run; the moves below are made between their frames, as a scroll pass makes them.
        const auto compare = [&] {
            ASSERT_EQ(kept.Picture1->width(), whole.Picture1->width());
            ASSERT_GT(whole.Picture1->width(), 3000);
            EXPECT_EQ(kept.Picture1->bufferWidth(), 600);
            // Forwards past the buffer's end several times, to the name's end, then back to its start.
            for (const int x : {0, 1, 53, 200, 599, 600, 811, 1500, 2999, whole.Picture1->width() - 10, 0}) {
                SCOPED_TRACE(x);
                for (ChimeiCtl_C2 *d : {&whole, &kept})
                    d->Picture1->move(-x, -1);
                ASSERT_EQ(rgb32(kept.grab().toImage()), rgb32(whole.grab().toImage()));
                ++compared;
            }
        };
        ASSERT_TRUE(ChimeiTest::whileScrolling(whole, name, [&] {
            ChimeiCtl_C2::setBufferColumns(600); // names over 1200 columns are kept in parts
            EXPECT_TRUE(ChimeiTest::whileScrolling(kept, name, compare));
            ChimeiCtl_C2::setBufferColumns(0);
        }));
        EXPECT_EQ(compared, 11);
    }
}

} // namespace
