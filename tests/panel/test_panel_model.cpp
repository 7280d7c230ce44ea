// SPDX-License-Identifier: MIT
// The panel module's pure part: label texts for every numbering mode, error texts, picture loading
// and the built-in panel picture.
#include "panel/mdlModel.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "common/TestSupport.h"

using namespace mdlModel;

namespace {

QRgb bgr(unsigned c)
{
    return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

int darkPixels(const QImage &img, const QRect &r)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(img.pixel(x, y)) < 80)
                ++n;
    return n;
}

bool allPixels(const QImage &img, const QRect &r, QRgb colour)
{
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) != (colour & 0xFFFFFF))
                return false;
    return true;
}

} // namespace

TEST(BuiltInPanel, SizeFaceBorderAndWindow)
{
    const QImage img = builtInPanelPicture();
    ASSERT_EQ(img.size(), QSize(671, 335));
    img.save(QDir(QStringLiteral(VED4_BIN_DIR "/..")).absoluteFilePath(QStringLiteral("tests/panel_picture.png")));

    // Light grey bezel all round, white face inside it.
    for (const QPoint pt : {QPoint(3, 167), QPoint(667, 167), QPoint(335, 3), QPoint(335, 331)}) {
        const QColor c(img.pixel(pt));
        EXPECT_GE(c.lightness(), 170) << pt.x() << "," << pt.y();
        EXPECT_LE(c.lightness(), 225) << pt.x() << "," << pt.y();
        EXPECT_EQ(c.saturation(), 0);
    }
    EXPECT_EQ(img.pixel(300, 110) & 0xFFFFFF, 0xFFFFFFu);

    // The dark window under the stop-name display, framed in black.
    const QRect win = panelChimeiRect();
    EXPECT_EQ(win, QRect(171, 29, 432, 56));
    EXPECT_TRUE(allPixels(img, win, bgr(0x3C3C3C)));
    EXPECT_EQ(img.pixel(win.left() - 2, win.center().y()) & 0xFFFFFF, 0u);
    EXPECT_EQ(img.pixel(win.center().x(), win.bottom() + 2) & 0xFFFFFF, 0u);
}

TEST(BuiltInPanel, WordsStandWhereTheFaceSaysThem)
{
    const QImage img = builtInPanelPicture();
    const QRect win = panelChimeiRect();
    EXPECT_GT(darkPixels(img, QRect(14, 14, win.left() - 20, 72)), 800) << "次は";
    EXPECT_GT(darkPixels(img, QRect(win.right() + 5, win.top(), 60, win.height())), 150) << "です";
    EXPECT_GT(darkPixels(img, QRect(14, 88, win.left() - 20, 26)), 100) << "運　賃";
    EXPECT_GT(darkPixels(img, QRect(win.left(), win.bottom() + 5, win.width(), 20)), 150) << "fare note";
    // "次は" is the large text: far more ink than "です".
    EXPECT_GT(darkPixels(img, QRect(14, 14, win.left() - 20, 72)),
              2 * darkPixels(img, QRect(win.right() + 5, win.top(), 60, win.height())));
}

TEST(BuiltInPanel, FortyGreyCellsWithUnlitEightsAndWhiteLabelGaps)
{
    const QImage img = builtInPanelPicture();
    EXPECT_EQ(panelCellRect(1), QRect(19, 133, 57, 29));
    EXPECT_EQ(panelCellRect(40), QRect(594, 287, 57, 29));
    EXPECT_EQ(panelLabelRect(16).left(), 341);
    for (int cell = 1; cell <= kCellCount; ++cell) {
        SCOPED_TRACE(cell);
        const QRect r = panelCellRect(cell);
        const int w = r.width() / 3;
        for (int d = 0; d < 3; ++d) {
            const int cx = r.left() + d * w + w / 2;
            // Centre of the middle bar is an unlit segment; the two holes of the 8 are cell grey.
            EXPECT_EQ(img.pixel(cx, r.top() + r.height() / 2) & 0xFFFFFF, bgr(0x969696) & 0xFFFFFF);
            EXPECT_EQ(img.pixel(cx, r.top() + r.height() / 4 + 1) & 0xFFFFFF, bgr(0x808080) & 0xFFFFFF);
            EXPECT_EQ(img.pixel(cx, r.top() + 3 * r.height() / 4) & 0xFFFFFF, bgr(0x808080) & 0xFFFFFF);
        }
        // The ticket numbers stand on plain white.
        EXPECT_TRUE(allPixels(img, panelLabelRect(cell), qRgb(255, 255, 255)));
    }
}

TEST(BuiltInPanel, DrawnTheSameEveryTime)
{
    EXPECT_EQ(builtInPanelPicture(), builtInPanelPicture());
}
