// SPDX-License-Identifier: MIT
// The program on a screen of two device pixels per pixel (QT_SCALE_FACTOR=2, set by CMake for this
// test): the cells, the dots and the ticket preview are drawn for the device pixels, not enlarged.
#include <gtest/gtest.h>

#include <QPainter>

#include "common/Pixels.h"
#include "common/ProgramTest.h"
#include "core/Form1.h"
#include "core/frmCtl.h"
#include "display/ChimeiCtl_C2.h"
#include "display/V_Edavo.h"

namespace {

using TestSupport::enlarged;
using TestSupport::rgb32;

// What a widget paints at one device pixel per pixel.
QImage atOne(QWidget *w)
{
    QImage img(w->size(), QImage::Format_RGB32);
    w->render(&img);
    return img;
}

class ScaleFactor : public TestSupport::ProgramTest
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        form->show();
        ASSERT_EQ(form->devicePixelRatioF(), 2.0) << "run with QT_SCALE_FACTOR=2";
        for (int k = 1; k <= 40; ++k)
            form->Degit(k)->setValue(QVariant::fromValue<qint16>(qint16(10 * k)));
        form->ChimeiCtl->SetChimei(QStringLiteral("鶴見駅前"));
    }
};

TEST_F(ScaleFactor, CellsAndDotsAreDrawnForTheDevicePixels)
{
    const QImage shot = rgb32(form->grab().toImage());
    ASSERT_EQ(shot.size(), form->size() * 2);
    for (int k : {1, 17, 40}) {
        V_Edavo *cell = form->Degit(k);
        const QRect r = cell->geometry();
        EXPECT_EQ(shot.copy(QRect(r.topLeft() * 2, r.size() * 2)), rgb32(cell->shown(2))) << k;
    }
    const QRect chimei = form->ChimeiCtl->geometry();
    EXPECT_EQ(shot.copy(QRect(chimei.topLeft() * 2, chimei.size() * 2)), enlarged(atOne(form->ChimeiCtl), 2));
}

TEST_F(ScaleFactor, TheTicketPreviewHasTheScreensPixels)
{
    PictureBox *preview = ctl->picSeirikenPrev;
    ctl->DispData(1);
    EXPECT_EQ(preview->image().devicePixelRatio(), 2.0);
    EXPECT_EQ(preview->image().size(), preview->size() * 2);
    // A line drawn one pixel wide in the box's own pixels covers two device pixels, sharp.
    QPainter p(&preview->image());
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(QPointF(0, 10.5), QPointF(50, 10.5));
    p.end();
    const QImage img = rgb32(preview->image().toImage());
    EXPECT_EQ(img.pixel(20, 20), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(20, 21), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(20, 19), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(20, 22), qRgb(255, 255, 255));
}

} // namespace
