// SPDX-License-Identifier: MIT
// The panel module's pure part: label texts for every numbering mode, error texts, picture loading
// and the built-in panel picture.
#include "panel/mdlModel.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "common/TestSupport.h"

using namespace mdlModel;

namespace {

// Takes 0xBBGGRR, red in the low byte, and returns Qt's 0xAARRGGBB with full alpha. Callers mask
// the alpha away before comparing.
QRgb bgr(unsigned c)
{
    return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// Counts the pixels with a grey value below 80. QRect's right() and bottom() are the last column
// and row inside, hence the <=. The rectangle must lie within the image. The window colour
// 0x3C3C3C is grey 60 and would count as ink, so the rectangles used here stay clear of the
// window.
int darkPixels(const QImage &img, const QRect &r)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(img.pixel(x, y)) < 80)
                ++n;
    return n;
}

// Compares the low 24 bits only, so alpha plays no part, and stops at the first pixel that
// differs. An empty rectangle yields true.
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
    // No check depends on this copy, and a save that fails does not fail the test.
    img.save(QDir(QStringLiteral(VED4_BIN_DIR "/..")).absoluteFilePath(QStringLiteral("tests/panel_picture.png")));

    // Light grey bezel all round, white face inside it.
    for (const QPoint pt : {QPoint(3, 167), QPoint(667, 167), QPoint(335, 3), QPoint(335, 331)}) {
        const QColor c(img.pixel(pt));
        EXPECT_GE(c.lightness(), 170) << pt.x() << "," << pt.y();
        EXPECT_LE(c.lightness(), 225) << pt.x() << "," << pt.y();
        // Zero saturation means red, green and blue are equal, so a grey of any shade within the
        // two limits passes but a tinted one does not.
        EXPECT_EQ(c.saturation(), 0);
    }
    // Row 110 lies between the window, whose last row is 29 + 56 - 1 = 84, and the first cells at
    // row 133.
    EXPECT_EQ(img.pixel(300, 110) & 0xFFFFFF, 0xFFFFFFu);

    // The dark window under the stop-name display, framed in black.
    const QRect win = MainGrid::chimeiRect();
    EXPECT_EQ(win, QRect(171, 29, 432, 56));
    EXPECT_TRUE(allPixels(img, win, bgr(0x3C3C3C)));
    // Two pixels outside the window: column 171 - 2 = 169 here, and row 84 + 2 = 86 in the next
    // check.
    EXPECT_EQ(img.pixel(win.left() - 2, win.center().y()) & 0xFFFFFF, 0u);
    EXPECT_EQ(img.pixel(win.center().x(), win.bottom() + 2) & 0xFFFFFF, 0u);
}

TEST(BuiltInPanel, WordsStandWhereTheFaceSaysThem)
{
    const QImage img = builtInPanelPicture();
    const QRect win = MainGrid::chimeiRect();
    // Starts at column 14 and is 171 - 20 = 151 wide, so it ends at column 164, short of the
    // window's black frame, which would otherwise be counted as ink.
    EXPECT_GT(darkPixels(img, QRect(14, 14, win.left() - 20, 72)), 800) << "次は";
    // Begins five pixels past the window's last column, 602 + 5 = 607, again to leave the frame
    // out of the count.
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
    EXPECT_EQ(MainGrid::cellRect(1), QRect(19, 133, 57, 29));
    EXPECT_EQ(MainGrid::cellRect(40), QRect(594, 287, 57, 29));
    EXPECT_EQ(MainGrid::labelRect(16).left(), 341);
    for (int cell = 1; cell <= kCellCount; ++cell) {
        SCOPED_TRACE(cell);
        const QRect r = MainGrid::cellRect(cell);
        // A cell holds three digits side by side. Cell 1 is 57 wide, so each digit gets 19 pixels
        // and the centres fall on columns 19 + 9 = 28, then 47 and 66.
        const int w = r.width() / 3;
        for (int d = 0; d < 3; ++d) {
            const int cx = r.left() + d * w + w / 2;
            // Centre of the middle bar is an unlit segment; the two holes of the 8 are cell grey.
            EXPECT_EQ(img.pixel(cx, r.top() + r.height() / 2) & 0xFFFFFF, bgr(0x969696) & 0xFFFFFF);
            // With the 29 rows of cell 1 the probes lie at rows 8 and 21 below its top, one in
            // each hole of the 8, while the bar above was read at row 14.
            EXPECT_EQ(img.pixel(cx, r.top() + r.height() / 4 + 1) & 0xFFFFFF, bgr(0x808080) & 0xFFFFFF);
            EXPECT_EQ(img.pixel(cx, r.top() + 3 * r.height() / 4) & 0xFFFFFF, bgr(0x808080) & 0xFFFFFF);
        }
        // The ticket numbers stand on plain white.
        EXPECT_TRUE(allPixels(img, MainGrid::labelRect(cell), qRgb(255, 255, 255)));
    }
}

TEST(BuiltInPanel, DrawnTheSameEveryTime)
{
    // Two separate calls compared by content, so a picture that depended on the time or on
    // leftover state would fail.
    EXPECT_EQ(builtInPanelPicture(), builtInPanelPicture());
}

// ---- Ticket-number texts ----

namespace {

// Full-width spelling written out independently of the code under test.
QString wide(int v, bool pad)
{
    // Indexed by digit value, so v must not be negative: a minus sign has no digit value.
    static const QString digits = QStringLiteral("０１２３４５６７８９");
    QString s;
    // The zero goes only before a single digit: wide(5, true) is "０５", wide(12, true) stays "１２".
    if (pad && v < 10)
        s += digits[0];
    for (const QChar c : QString::number(v))
        s += digits[c.digitValue()];
    return s;
}

// What one numbering mode must show: the text of label 1 and how far the numbers are shifted
// against the label index.
struct ModeCase
{
    const char *name;
    int mode;
    // An empty string is not the same as nullptr: it stands for a label 1 that is blank on
    // purpose, as in modes 10 and 11.
    const char *firstWord; // nullptr: label 1 is a number like the others
    // With offset 1, label 2 shows 1 and label 40 shows 39; with offset 0, label 40 shows 40. In
    // mode 1 label 1 is a number too and shows 0.
    int offset;            // label n shows n - offset
};

// One row per mode, 0 to 11. A new mode needs a row here, or the count check in the test below
// stops it.
const ModeCase kModes[] = {
    {"from 1 (default)", 0, nullptr, 0}, {"from 0", 1, nullptr, 1},         {"なし then 1", 2, "な し", 1},
    {"なし then 2", 3, "な し", 0},      {"無券 then 1", 4, "無 券", 1},    {"無券 then 2", 5, "無 券", 0},
    {"券なし then 1", 6, "券なし", 1},   {"券なし then 2", 7, "券なし", 0}, {"券無し then 1", 8, "券無し", 1},
    {"券無し then 2", 9, "券無し", 0},   {"blank then 1", 10, "", 1},       {"blank then 2", 11, "", 0},
};

} // namespace

TEST(SeiriNumText, FullWidthDigitsAndLeadingZero)
{
    EXPECT_EQ(seiriNumText(5, 0), QStringLiteral("５"));
    EXPECT_EQ(seiriNumText(5, 1), QStringLiteral("０５"));
    EXPECT_EQ(seiriNumText(0, 1), QStringLiteral("００"));
    EXPECT_EQ(seiriNumText(0, 0), QStringLiteral("０"));
    // Twelve has two digits already, so it gets no zero even though the padding argument is not 0.
    EXPECT_EQ(seiriNumText(12, -1), QStringLiteral("１２"));
    EXPECT_EQ(seiriNumText(39, 0), QStringLiteral("３９"));
    EXPECT_EQ(seiriNumText(40, 1), QStringLiteral("４０"));
}

TEST(SeiriLabelText, EveryModeEveryLabelWithAndWithoutLeadingZero)
{
    // Fatal, because with a row too few or too many the loop would no longer stand for every mode.
    ASSERT_EQ(std::size(kModes), std::size_t(kSeiriModeCount));
    for (const ModeCase &m : kModes) {
        for (const bool pad : {false, true}) {
            SCOPED_TRACE(std::string(m.name) + (pad ? " padded" : ""));
            // The word modes are those whose first label is no number, so this query and the texts
            // must agree on the same table.
            EXPECT_EQ(seiriFirstLabelIsNumber(m.mode), m.firstWord == nullptr);
            for (int n = 1; n <= kCellCount; ++n) {
                // The word applies to label 1 only. In mode 4, label 1 shows the word and label 2
                // shows 2 - 1 = 1, or "０１" when padded.
                const QString expected =
                    n == 1 && m.firstWord ? QString::fromUtf8(m.firstWord) : wide(n - m.offset, pad);
                EXPECT_EQ(seiriLabelText(m.mode, pad ? 1 : 0, n), expected) << "label " << n;
            }
        }
    }
    // The two values just outside the valid range 0 to 11.
    EXPECT_FALSE(isSeiriMode(-1));
    EXPECT_FALSE(isSeiriMode(12));
}

TEST(ErrorTexts, SeirikenBoxAndBacklightBoxByNumber)
{
    EXPECT_EQ(seirikenErrorText(91, QStringLiteral("オブジェクトがありません。")),
              QStringLiteral("エラーです！\n\nコード：91\n\n内容：オブジェクトがありません。\n\n"
                             "モジュール：IniIO-SeirikenNumSet( )"));
    struct Case
    {
        int number;
        const char *tail;
    };
    // Several numbers share one explanation. The tail begins with a full-width space because it
    // follows the number directly, and a number without an explanation, such as 5, ends the text
    // right there.
    const Case cases[] = {
        {7, "　内部的なエラーです。とろみ舎へ報告してください。エラー場所：frmCtl.Option4_Click()"},
        {28, "　内部的なエラーです。とろみ舎へ報告してください。エラー場所：frmCtl.Option4_Click()"},
        {51, "　内部的なエラーです。とろみ舎へ報告してください。エラー場所：frmCtl.Option4_Click()"},
        {53, "　画像ファイルが見つからないか、指定している場所が不正です。"},
        {75, "　画像ファイルが見つからないか、指定している場所が不正です。"},
        {76, "　画像ファイルが見つからないか、指定している場所が不正です。"},
        {57, "　デバイスエラーもしくは準備が出来ていません。"},
        {68, "　デバイスエラーもしくは準備が出来ていません。"},
        {481, "　指定した画像の内容が不正です。この部分では扱えません。"},
        {5, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(backlightErrorText(c.number), QStringLiteral("エラーです。\n\nエラーコード：") +
                                                    QString::number(c.number) + QString::fromUtf8(c.tail));
}

// ---- Picture files ----

TEST(PanelPictureFile, LoadsEveryOfferedFormat)
{
    QTemporaryDir dir;
    QImage src(30, 10, QImage::Format_RGB32);
    src.fill(Qt::red);
    ASSERT_TRUE(src.save(dir.filePath(QStringLiteral("p.bmp"))));
    ASSERT_TRUE(src.save(dir.filePath(QStringLiteral("p.jpg"))));
    // Only the error and the size are compared, since JPEG is lossy and its pixels need not come
    // back exactly red.
    for (const QString &name : {dir.filePath(QStringLiteral("p.bmp")), dir.filePath(QStringLiteral("p.jpg"))}) {
        const PictureLoad l = loadPanelPicture(name);
        EXPECT_EQ(l.error, ErrorNumber::NoError) << name.toStdString();
        EXPECT_EQ(l.image.size(), QSize(30, 10));
    }
    // Named on a case-insensitive system: found all the same.
    ASSERT_TRUE(QFile::copy(dir.filePath(QStringLiteral("p.bmp")), dir.filePath(QStringLiteral("Panel.BMP"))));
    // The file on disk is Panel.BMP and the request says panel.bmp. The existence check and the
    // loader must both ignore case, otherwise one would accept a path that the other refuses.
    EXPECT_TRUE(FileExists(dir.filePath(QStringLiteral("panel.bmp"))));
    EXPECT_EQ(loadPanelPicture(dir.filePath(QStringLiteral("panel.bmp"))).error, ErrorNumber::NoError);

    const PictureLoad gif = loadPanelPicture(TestSupport::fixture(QStringLiteral("halves.gif")));
    ASSERT_EQ(gif.error, ErrorNumber::NoError);
    EXPECT_EQ(gif.image.size(), QSize(40, 20));
    // QRgb without its alpha is 0xRRGGBB, so this is blue near the top left and the next is yellow
    // near the bottom right: the picture is neither mirrored nor recoloured.
    EXPECT_EQ(gif.image.pixel(2, 2) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(gif.image.pixel(37, 17) & 0xFFFFFF, 0xFFFF00u);
}

TEST(PanelPictureFile, EachFailureHasItsNumber)
{
    QTemporaryDir dir;
    // A JPEG cut off inside its picture data: Qt's reader still hands out an image (grey where the
    // data ended) and only warns.
    QImage noise(200, 100, QImage::Format_RGB32);
    // Every pixel differs from its neighbours, so the compressed picture data makes up most of the
    // file and a cut at half its length falls inside that data and not in the headers.
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, qRgb(x, y * 2, (x * y) % 256));
    // Encoded in memory so that only the first half of the bytes has to be written to disk.
    QBuffer whole;
    whole.open(QIODevice::WriteOnly);
    ASSERT_TRUE(noise.save(&whole, "JPG"));
    const QString cut = dir.filePath(QStringLiteral("cut.jpg"));
    ASSERT_TRUE(TestSupport::writeAll(cut, whole.data().left(whole.data().size() / 2)));
    // Checks the premise: plain QImage accepts the cut file, so the error expected below has to
    // come from loadPanelPicture's own checks.
    ASSERT_FALSE(QImage(cut).isNull());

    struct Case
    {
        const char *name;
        QString path;
        int error;
    };
    // The first two rows differ only in whether the folder exists: a missing file in a real folder
    // is one error, a missing folder another.
    const Case cases[] = {
        {"file not found", dir.filePath(QStringLiteral("none.bmp")), ErrorNumber::FileNotFound},
        {"path not found", dir.filePath(QStringLiteral("nofolder/none.bmp")), ErrorNumber::PathNotFound},
        {"a folder is unreadable as a picture", dir.path(), ErrorNumber::PathFileAccessError},
        {"not a picture", TestSupport::fixture(QStringLiteral("notapicture.jpg")), ErrorNumber::InvalidPicture},
        {"a JPEG that ends too soon", cut, ErrorNumber::InvalidPicture},
        {"too large for memory", TestSupport::fixture(QStringLiteral("huge.bmp")), ErrorNumber::OutOfMemory},
    };
    for (const Case &c : cases) {
        const PictureLoad l = loadPanelPicture(c.path);
        EXPECT_EQ(l.error, c.error) << c.name;
        // A failed load hands out no image at all, not even the partly grey one that Qt makes of
        // the cut JPEG.
        EXPECT_TRUE(l.image.isNull()) << c.name;
    }
    EXPECT_FALSE(FileExists(dir.filePath(QStringLiteral("none.bmp"))));
    // A folder that exists is still no file, and an empty path names nothing.
    EXPECT_FALSE(FileExists(dir.path()));
    EXPECT_FALSE(FileExists(QString()));
    EXPECT_TRUE(FileExists(TestSupport::fixture(QStringLiteral("halves.gif"))));
}
