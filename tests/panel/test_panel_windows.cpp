// SPDX-License-Identifier: MIT
// The panel module on the real windows: panel defaults, the backlight buttons of the control panel
// with built-in and user pictures, and the ticket-number labels.
#include "panel/mdlModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/IniFileWindows.h"
#include "app/Windows.h"
#include "common/TestSupport.h"
#include "core/Form1.h"
#include "core/frmCtl.h"
#include "settings/SettingsRecord.h"
#include "settings/frmOption.h"
#include "settings/mdlIniIoEx.h"

using namespace mdlModel;
using TestSupport::MessageBoxRecorder;

namespace {

// Packs a colour as 0xBBGGRR, the form in which the options dialog's colour buttons take and
// return theirs.
int toBgr(const QColor &c)
{
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

// QImage finds two images unequal when their formats differ, and a picture that went through a
// pixmap may come back in another one. Both sides of a comparison therefore pass through here
// first.
QImage rgb32(const QImage &img)
{
    return img.convertToFormat(QImage::Format_RGB32);
}

class PanelWindows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        form = new Form1;
        option = new frmOption;
        ctl = new frmCtl;
        Windows::wire(*form, *ctl, *option);
        InitPanel(); // as at start-up
    }

    void TearDown() override
    {
        Windows::unwire();
        delete ctl;
        delete option;
        delete form;
    }

    template <typename T> T *under(QWidget *window, const QString &name)
    {
        // Type and object name must both match. The index is part of the name, as in "Option4(1)".
        T *w = window->findChild<T *>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }

    QLabel *label(int n) { return under<QLabel>(form, QStringLiteral("lblSeiriNum(%1)").arg(n)); }
    QPushButton *backlight(int k) { return under<QPushButton>(ctl, QStringLiteral("Option4(%1)").arg(k)); }
    QRadioButton *option3(int i) { return under<QRadioButton>(option, QStringLiteral("Option3(%1)").arg(i)); }
    QLineEdit *panelFile(int k) { return under<QLineEdit>(option, QStringLiteral("txtSelectPanel(%1)").arg(k)); }
    QPushButton *colourButton(int k) { return under<QPushButton>(option, QStringLiteral("Command5(%1)").arg(k)); }

    // Every one of the forty labels has this text colour.
    void expectLabelColour(int bgr)
    {
        // A failed ASSERT leaves only this helper; the calling test goes on with its next line.
        for (int n = 1; n <= kCellCount; ++n)
            ASSERT_EQ(toBgr(label(n)->palette().color(QPalette::WindowText)), bgr) << "label " << n;
    }

    // The operator presses backlight button k on the control panel.
    void switchTo(int k)
    {
        // click() runs the connected handlers before it returns, so callers can check the picture
        // and the colours straight away.
        backlight(k)->click();
        ASSERT_TRUE(backlight(k)->isChecked());
    }

    // The ON1 state shows the user's picture file.
    void useUserPictureForOn1(const QString &path)
    {
        // Two choices have to be made: Option3(1) turns on individual settings, and Option3(2)
        // picks a file for state 1. The file name alone would not be enough.
        option3(1)->setChecked(true);
        option3(2)->setChecked(true);
        panelFile(1)->setText(path);
    }

    Form1 *form = nullptr;
    frmCtl *ctl = nullptr;
    frmOption *option = nullptr;
};

} // namespace

TEST_F(PanelWindows, InitPanelSetsTheDefaults)
{
    EXPECT_TRUE(under<QCheckBox>(option, QStringLiteral("Check1"))->isChecked());
    // Button 0 holds the label colour for OFF, 1 and 2 those for ON1 and ON2.
    EXPECT_EQ(frmOption::backColor(colourButton(0)), 0x008000);
    EXPECT_EQ(frmOption::backColor(colourButton(1)), 0x00C000);
    EXPECT_EQ(frmOption::backColor(colourButton(2)), 0x00C000);
    const QImage builtIn = rgb32(builtInPanelPicture());
    EXPECT_EQ(rgb32(form->panelPicture()), builtIn);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(rgb32(form->imgRes(i)->pixmap().toImage()), builtIn) << "imgRes " << i;
    // What the window shows is the panel: a white gap of the face where nothing lies on it.
    EXPECT_EQ(form->grab().toImage().pixel(300, 110) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(PanelWindows, BuiltInPanelKeepsItsPictureAndRecoloursTheLabels)
{
    MessageBoxRecorder boxes;
    const QImage builtIn = rgb32(builtInPanelPicture());
    // Start-up colours first: OFF, then ON1 and ON2 share theirs.
    for (const auto &[k, bgr] : {std::pair{1, 0x00C000}, {2, 0x00C000}, {0, 0x008000}}) {
        switchTo(k);
        expectLabelColour(bgr);
        EXPECT_EQ(rgb32(form->panelPicture()), builtIn);
    }
    // Three different colours prove each state takes its own.
    const int colours[3] = {0x0000FF, 0x00FF00, 0xFF0000};
    for (int k = 0; k < 3; ++k)
        frmOption::setBackColor(colourButton(k), colours[k]);
    // State 2 is entered once from 1 and once from 0, so its colour cannot depend on the state
    // before.
    for (const int k : {1, 2, 0, 2}) {
        switchTo(k);
        expectLabelColour(colours[k]);
        EXPECT_EQ(rgb32(form->panelPicture()), builtIn);
    }
    EXPECT_TRUE(boxes.requests().isEmpty());
}

TEST_F(PanelWindows, UserPictureIsDrawnFromTheTopLeftAtItsOwnSize)
{
    MessageBoxRecorder boxes;
    useUserPictureForOn1(TestSupport::fixture(QStringLiteral("halves.gif")));
    switchTo(1);
    const QImage shown = rgb32(form->panelPicture());
    // The panel keeps its full size although the picture measures only 40 x 20.
    ASSERT_EQ(shown.size(), QSize(MainGrid::kWidth, MainGrid::kHeight));
    EXPECT_EQ(shown.pixel(2, 2) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(shown.pixel(37, 17) & 0xFFFFFF, 0xFFFF00u);
    // backgroundColor() is packed as 0xBBGGRR, so red comes from the low byte. The mask removes
    // the alpha that rgb() adds.
    const QRgb grey = QColor(form->backgroundColor() & 0xFF, (form->backgroundColor() >> 8) & 0xFF,
                             (form->backgroundColor() >> 16) & 0xFF)
                          .rgb() &
                      0xFFFFFF;
    // The picture covers columns 0 to 39 and rows 0 to 19, so (40, 20) is the first pixel
    // diagonally outside it. (670, 334) is the last pixel of the panel.
    EXPECT_EQ(shown.pixel(40, 20) & 0xFFFFFF, grey);
    EXPECT_EQ(shown.pixel(670, 334) & 0xFFFFFF, grey);
    expectLabelColour(0x00C000);

    // OFF still uses its built-in picture.
    switchTo(0);
    EXPECT_EQ(rgb32(form->panelPicture()), rgb32(builtInPanelPicture()));

    // A larger picture is cut off at the right and bottom.
    QTemporaryDir dir;
    // Larger than the 671 x 335 panel both ways. The patch gives each probe its own colour, (158,
    // 78, 77) at (670, 334) and (88, 44, 77) at (600, 300), so a scaled or shifted picture would
    // not match. BMP is lossless, which allows the exact comparison.
    QImage big(800, 400, QImage::Format_RGB32);
    big.fill(Qt::black);
    for (int y = 300; y < 400; ++y)
        for (int x = 600; x < 800; ++x)
            big.setPixel(x, y, qRgb(x % 256, y % 256, 77));
    const QString bigPath = dir.filePath(QStringLiteral("big.bmp"));
    ASSERT_TRUE(big.save(bigPath));
    // Option3(5) does for state 2 what Option3(2) does for state 1. Individual settings are still
    // on from the start of the test.
    option3(5)->setChecked(true);
    panelFile(2)->setText(bigPath);
    switchTo(2);
    const QImage cut = rgb32(form->panelPicture());
    ASSERT_EQ(cut.size(), QSize(MainGrid::kWidth, MainGrid::kHeight));
    EXPECT_EQ(cut.pixel(670, 334), big.pixel(670, 334));
    EXPECT_EQ(cut.pixel(600, 300), big.pixel(600, 300));
    EXPECT_TRUE(boxes.requests().isEmpty());
}

TEST_F(PanelWindows, MissingUserPictureKeepsTheBackgroundSilently)
{
    MessageBoxRecorder boxes;
    QTemporaryDir dir;
    useUserPictureForOn1(dir.filePath(QStringLiteral("deleted.bmp")));
    // A colour no other state uses, so finding it on the labels proves that the switch went
    // through even though the picture was missing.
    frmOption::setBackColor(colourButton(1), 0x123456);
    const QImage before = rgb32(form->panelPicture());
    switchTo(1);
    EXPECT_EQ(rgb32(form->panelPicture()), before);
    expectLabelColour(0x123456);
    EXPECT_TRUE(boxes.requests().isEmpty());
}

TEST_F(PanelWindows, BadPictureShowsItsNumberAndKeepsTheBackground)
{
    struct Case
    {
        const char *fixture;
        const char *text;
    };
    const Case cases[] = {
        {"notapicture.jpg",
         "エラーです。\n\nエラーコード：481　指定した画像の内容が不正です。この部分では扱えません。"},
        {"huge.bmp", "エラーです。\n\nエラーコード：7　内部的なエラーです。とろみ舎へ報告してください。"
                     "エラー場所：frmCtl.Option4_Click()"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fixture);
        // A new recorder for each case, so the count of one box is not mixed with that of the case
        // before.
        MessageBoxRecorder boxes;
        // Back to OFF first, so that pressing ON1 is a real change and the background kept is that
        // of OFF.
        switchTo(0);
        useUserPictureForOn1(TestSupport::fixture(QString::fromUtf8(c.fixture)));
        frmOption::setBackColor(colourButton(1), 0x00C0FF);
        const QImage before = rgb32(form->panelPicture());
        switchTo(1);
        ASSERT_EQ(boxes.requests().size(), 1);
        const MsgBox::Request &box = boxes.requests().first();
        EXPECT_EQ(box.title, QStringLiteral("エラー"));
        EXPECT_EQ(box.icon, QMessageBox::Critical);
        EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        EXPECT_EQ(box.text, QString::fromUtf8(c.text));
        EXPECT_EQ(rgb32(form->panelPicture()), before);
        // The failed picture does not stop the rest of the switch: the labels still take the
        // colour of ON1.
        expectLabelColour(0x00C0FF);
    }
}

// Reading the settings file applies the backlight twice (from SetOptionInfo and from SetProp): one
// bad picture is one box. The operator's next click is an action of its own and is told again.
TEST_F(PanelWindows, BadPictureIsToldOncePerAction)
{
    MessageBoxRecorder boxes;
    QTemporaryDir dir;
    SettingsRecord r = SettingsCodec::defaults({option->Label10->text(), 0, 0});
    // The flags come in pairs, -1 for chosen and 0 for not. Both halves have to be set, or the
    // file would name two choices at once.
    r.Option.PanelAuto = 0, r.Option.PanelIndividual = -1;
    r.Option.PanelOffBuiltIn = 0, r.Option.PanelOffUser = -1;
    r.Option.PanelOffFile = TestSupport::fixture(QStringLiteral("notapicture.jpg"));
    const QString file = dir.filePath(QStringLiteral("ved4.in4"));
    ASSERT_TRUE(TestSupport::writeAll(file, SettingsCodec::serialize(r).bytes));
    mdlIniIoEx::ReadIniFile(file);
    // Shows that the record was really read and applied; otherwise the single box below would
    // prove little.
    ASSERT_TRUE(option3(1)->isChecked());
    ASSERT_EQ(boxes.requests().size(), 1);
    EXPECT_EQ(boxes.requests()[0].text, backlightErrorText(ErrorNumber::InvalidPicture));

    // Pending events are run between the clicks, as when control returns to the event loop between
    // two actions of the operator.
    QCoreApplication::processEvents();
    switchTo(0);
    EXPECT_EQ(boxes.requests().size(), 2);
    QCoreApplication::processEvents();
    // The button is already down, yet pressing it again applies the state anew and therefore
    // reports the bad picture again.
    switchTo(0);
    EXPECT_EQ(boxes.requests().size(), 3);
}

// The wiring hands the module the windows' host (the module's own test proves how the hosts stand).
TEST(PanelHostWiring, TheWiringHandsTheModuleTheWindowsHost)
{
    setWindowsHost(nullptr);
    Windows::connectModules();
    EXPECT_EQ(&host(), &Windows::panelHost());
}
