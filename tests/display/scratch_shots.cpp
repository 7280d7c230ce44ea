/*
 * Draws two kinds of widget, the number display V_Edavo and the stop-name display ChimeiCtl_C2,
 * onto white sheets meant for PNG files under /tmp. A fresh widget is set up for each combination,
 * grabbed as an image and painted at a running y. No assertion looks at the pictures, so a wrong
 * one shows only to the eye.
 */
#include <gtest/gtest.h>
#include <QApplication>
#include <QPainter>
#include "display/V_Edavo.h"
#include "display/ChimeiCtl_C2.h"
#include "display/ChimeiSurface.h"

TEST(Shots, All)
{
    int y = 0;
    QImage sheet(460, 600, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    for (int style = 0; style < 3; ++style) {
        for (int size = 0; size < 4; ++size) {
            V_Edavo d;
            d.setKeta(6);
            d.setDegitSize(size);
            d.setDegitStyle(style);
            d.setValue(QStringLiteral("-12345"));
            QImage img = d.grab().toImage();
            p.drawImage(4, y, img.scaled(img.size() * 2));
            V_Edavo e;
            e.setKeta(4); e.setDegitSize(size); e.setDegitStyle(style);
            e.setBackColor(0x000000); e.setBaseForeColor(0x202020); e.setDegitForeColor(0x00FF00);
            e.setValue(QStringLiteral("AbC7"));
            QImage img2 = e.grab().toImage();
            p.drawImage(260, y, img2.scaled(img2.size() * 2));
            // Both columns share a row, and the left picture alone sets the step: its doubled
            // height plus a gap of 4.
            y += img.height() * 2 + 4;
        }
    }
    p.end();
    sheet.save("/tmp/disp_digits.png");
    {
        QImage z(700, 400, QImage::Format_RGB32); z.fill(Qt::white);
        QPainter zp(&z);
        int yy = 0;
        for (int style = 0; style < 3; ++style) for (int size : {3, 2}) {
            V_Edavo d; d.setKeta(4); d.setDegitSize(size); d.setDegitStyle(style); d.setValue(QStringLiteral("8-47"));
            QImage img = d.grab().toImage();
            zp.drawImage(size == 3 ? 4 : 250, yy, img.scaled(img.size() * 5));
            // Sizes 3 and 2 of one style stand side by side, so y moves on only after the second.
            if (size == 2) yy += 150;
        }
        zp.end(); z.save("/tmp/disp_zoom.png");
    }

    QImage sheet2(440, 400, QImage::Format_RGB32);
    sheet2.fill(Qt::white);
    QPainter q(&sheet2);
    const char *names[] = {"系統設定", "市役所前", "ＡＢＣａｂ123", "駅前ロータリー", "あ"};
    y = 0;
    int i = 0;
    for (auto n : names) {
        ChimeiCtl_C2 c;
        // The remainders vary the settings together: font modes run 0 to 4, prefix modes 0, 1, 2,
        // 0, 1.
        c.setFontMode(i % 5);
        c.setTsugiwaMode(i % 3);
        c.setTsugiwaFontMode(i % 4);
        c.setFontBold(i == 2);
        c.setForeColor(0x80C0FF);
        c.SetChimei(QString::fromUtf8(n));
        q.drawImage(4, y, c.grab().toImage());
        y += 60;
        ++i;
    }
    q.end();
    sheet2.save("/tmp/disp_chimei.png");
}
