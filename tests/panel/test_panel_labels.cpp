// SPDX-License-Identifier: MIT
// SeirikenNumSet on forty ticket-number labels shaped as the main window's, behind a host of the
// panel module's own.
#include "panel/mdlModel.h"

#include <QLabel>

#include <gtest/gtest.h>

#include "FakePanelHost.h"
#include "common/TestSupport.h"

using namespace mdlModel;
using TestSupport::MessageBoxRecorder;

namespace {

// Runs the numbering and colouring functions on a fake host whose labels all start with one design
// font, so a change to a single label stands out. SetUp() installs the host after the fonts are in
// place, and TearDown() removes it before the fixture, which owns it, is destroyed.
class SeiriLabels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The face, size and weight the main window gives its labels.
        QFont design(QStringLiteral("ケイラン数字平体"));
        design.setPointSizeF(12.75);
        design.setBold(true);
        for (auto &l : host.labels)
            l->setFont(design);
        setHost(&host);
    }
    void TearDown() override { setHost(nullptr); }
    QLabel *label(int n) { return host.lblSeiriNum(n); }
    FakePanelHost host;
};

} // namespace

TEST_F(SeiriLabels, EveryModeWritesAllFortyAndOnlyTheFirstFaceChanges)
{
    struct Case
    {
        const char *name;
        int mode;
        int pad;
        QString first;
        QString second;
        QString last;
        bool wordFace;
    };
    // The cases share the same labels and run in order, so the last one proves that label 1 gets
    // its number face back after the word modes. Mode 0 counts from 1 and ends at ４０; mode 1
    // counts from 0 and ends at ３９. Mode 3 puts a word on label 1 and goes on with ２, while mode 4
    // goes on with １, padded to ０１.
    const Case cases[] = {
        {"from 1", 0, 0, "１", "２", "４０", false},
        {"from 1 padded", 0, 1, "０１", "０２", "４０", false},
        {"from 0 padded", 1, 1, "００", "０１", "３９", false},
        {"なし then 2", 3, 0, "な し", "２", "４０", true},
        {"無券 then 1 padded", 4, 1, "無 券", "０１", "３９", true},
        {"券無し then 2", 9, 0, "券無し", "２", "４０", true},
        {"blank then 1", 10, 0, "", "１", "３９", true},
        {"back to numbers", 0, 0, "１", "２", "４０", false},
    };
    // Taken from label 2 before the first call, as label 1 is the one whose face changes.
    const QFont designFont = label(2)->font();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SeirikenNumSet(std::int16_t(c.mode), std::int16_t(c.pad));
        EXPECT_EQ(label(1)->text(), c.first);
        EXPECT_EQ(label(2)->text(), c.second);
        EXPECT_EQ(label(40)->text(), c.last);
        for (int n = 1; n <= kCellCount; ++n)
            EXPECT_EQ(label(n)->text(), seiriLabelText(c.mode, c.pad, n)) << "label " << n;
        const QFont f = label(1)->font();
        EXPECT_EQ(f.family(), c.wordFace ? QStringLiteral("ＭＳ Ｐゴシック") : QStringLiteral("ケイラン数字平体"));
        EXPECT_DOUBLE_EQ(f.pointSizeF(), designFont.pointSizeF());
        EXPECT_EQ(f.bold(), designFont.bold());
        for (int n = 2; n <= kCellCount; ++n)
            ASSERT_EQ(label(n)->font(), designFont) << "label " << n;
    }
    // No entry selected: the labels stay as they are.
    SeirikenNumSet(-1, 0);
    EXPECT_EQ(label(1)->text(), QStringLiteral("１"));
    // Numbering starts at label 1, so the hidden label 0 has stayed empty through every case.
    EXPECT_EQ(label(0)->text(), QString());
}

// Nothing wired: the host sees no main window.
TEST(PanelWithoutWindow, SeirikenNumSetReportsTheFailure)
{
    // A plain TEST without the fixture, so no fake host is installed. The recorder captures the
    // error box.
    MessageBoxRecorder boxes;
    SeirikenNumSet(0, 0);
    ASSERT_EQ(boxes.requests().size(), 1);
    const MsgBox::Request &box = boxes.requests().first();
    EXPECT_EQ(box.title, QStringLiteral("エラー！"));
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.text, QStringLiteral("エラーです！\n\nコード：91\n\n内容：オブジェクト変数または With ブロック変数が"
                                       "設定されていません。\n\nモジュール：IniIO-SeirikenNumSet( )"));
}

TEST_F(SeiriLabels, ColourGoesToAllFortyButTheHiddenOne)
{
    const QColor hidden = label(0)->palette().color(QPalette::WindowText);
    // Red is in the low byte: 0x3366CC means red CC, green 66, blue 33.
    setSeiriNumColor(0x3366CC);
    for (int n = 1; n <= kCellCount; ++n)
        EXPECT_EQ(toBgr(label(n)->palette().color(QPalette::WindowText)), 0x3366CC) << n;
    EXPECT_EQ(label(0)->palette().color(QPalette::WindowText), hidden);
}
