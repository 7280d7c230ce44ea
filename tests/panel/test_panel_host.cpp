// SPDX-License-Identifier: MIT
// The panel module behind its host: a fake one without the program's windows, recording what the
// module draws and answering for the controls it reads.
#include "panel/mdlModel.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include "FakePanelHost.h"
#include "base/BgrColor.h"
#include "common/TestSupport.h"

using namespace mdlModel;
using TestSupport::MessageBoxRecorder;

namespace {

class PanelHostTest : public ::testing::Test
{
protected:
    void SetUp() override { setHost(&fake); }
    // Detaches the module before the fake host is destroyed.
    void TearDown() override { setHost(nullptr); }
    FakePanelHost fake;
};

} // namespace

TEST_F(PanelHostTest, DefaultsAndBacklightGoThroughTheHost)
{
    InitPanel();
    EXPECT_TRUE(fake.optionMade) << "the first touch brings the options dialog into being";
    EXPECT_TRUE(fake.check1.isChecked());
    EXPECT_EQ(fake.backColor(fake.colours[2].get()), 0x00C000);
    ASSERT_EQ(fake.pictures.size(), 1);
    // QImage comparison also takes the pixel format into account, so the expected picture is
    // converted to the drawn one's format first.
    EXPECT_EQ(fake.pictures[0], builtInPanelPicture().convertToFormat(fake.pictures[0].format()));
    EXPECT_FALSE(fake.holders[2]->pixmap().isNull());

    // ON1 with its own picture, named in another case than the file on disk.
    QTemporaryDir dir;
    QImage own(20, 10, QImage::Format_RGB32);
    own.fill(Qt::red);
    ASSERT_TRUE(own.save(dir.filePath("on1.bmp")));
    // Option3(1) selects separate pictures per state, and Option3(2) selects the user's own
    // picture for state 1.
    fake.Option3(1)->setChecked(true);
    fake.Option3(2)->setChecked(true);
    fake.txtSelectPanel(1)->setText(dir.filePath("ON1.BMP"));
    fake.setBackColor(fake.Command5(1), 0x123456);
    MessageBoxRecorder boxes;
    // State 1 takes its file and its colour from element 1 of the two arrays set above.
    applyBacklight(1);
    EXPECT_TRUE(boxes.requests().isEmpty());
    ASSERT_EQ(fake.pictures.size(), 2);
    EXPECT_EQ(fake.pictures[1].convertToFormat(QImage::Format_RGB32), own);
    for (int n = 1; n <= kCellCount; ++n)
        ASSERT_EQ(fake.labelColour(n), 0x123456) << n;

    // Without a main window nothing is drawn or coloured.
    fake.hasForm = false;
    applyBacklight(0);
    EXPECT_EQ(fake.pictures.size(), 2);
}

// With label 7 missing, labels 1 to 6 are written, one error box names element 7, and the
// numbering ends there without reaching label 8.
TEST_F(PanelHostTest, AMissingLabelStopsTheNumberingWithItsError)
{
    fake.missingLabel = 7;
    MessageBoxRecorder boxes;
    SeirikenNumSet(0, 1);
    ASSERT_EQ(boxes.requests().size(), 1);
    EXPECT_EQ(boxes.requests()[0].text,
              seirikenErrorText(340, QStringLiteral("コントロール配列の要素 '7' は存在しません。")));
    EXPECT_EQ(fake.labels[6]->text(), QStringLiteral("０６")) << "the labels before keep their new texts";
    EXPECT_EQ(fake.labels[8]->text(), QString()) << "nothing after the missing one";
}

// The wiring hands the module the windows' host; a test's host stands in front of it until
// setHost(nullptr), and a module handed neither sees no window.
TEST(PanelHostWiring, ATestsHostStandsInFrontOfTheWindowsHostUntilCleared)
{
    FakePanelHost windows, standIn;
    setWindowsHost(&windows);
    setHost(&standIn);
    InitPanel();
    EXPECT_TRUE(standIn.optionMade);
    EXPECT_FALSE(windows.optionMade);

    setHost(nullptr);
    InitPanel();
    EXPECT_TRUE(windows.optionMade);
    EXPECT_EQ(windows.pictures.size(), 1);

    setWindowsHost(nullptr);
    MessageBoxRecorder boxes;
    InitPanel();
    applyBacklight(1);
    EXPECT_EQ(windows.pictures.size(), 1) << "no host: nothing reaches the windows";
    EXPECT_TRUE(boxes.requests().isEmpty());
}
