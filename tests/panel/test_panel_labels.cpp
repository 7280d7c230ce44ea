// SPDX-License-Identifier: MIT
// SeirikenNumSet on the main window's forty ticket-number labels.
#include "panel/mdlModel.h"

#include <QLabel>

#include <gtest/gtest.h>

#include "app/Windows.h"
#include "common/TestSupport.h"
#include "core/Form1.h"

using namespace mdlModel;
using TestSupport::MessageBoxRecorder;

namespace {

// Gives each test its own Form1 and registers it with Windows, because SeirikenNumSet and
// setSeiriNumColor take no window argument and have to find the labels there.
class SeiriLabels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        form = new Form1;
        Windows::setForm1(form);
    }
    void TearDown() override
    {
        // Unregistered before the delete, so Windows never holds a pointer to a form that is gone.
        Windows::setForm1(nullptr);
        delete form;
    }
    QLabel *label(int n)
    {
        QLabel *l = form->findChild<QLabel *>(QStringLiteral("lblSeiriNum(%1)").arg(n));
        EXPECT_NE(l, nullptr) << n;
        return l;
    }
    Form1 *form = nullptr;
};

// Packs a colour as 0xBBGGRR with red in the low byte: red 0xCC, green 0x66, blue 0x33 gives
// 0x3366CC.
int toBgr(const QColor &c)
{
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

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
    // The rows run in order on one form. The last row follows the word rows, so it proves that
    // label 1 gets its number face back, and it leaves the texts that the check after the loop
    // expects.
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
        // Only the family may change on label 1; size and weight stay those of the design.
        EXPECT_DOUBLE_EQ(f.pointSizeF(), designFont.pointSizeF());
        EXPECT_EQ(f.bold(), designFont.bold());
        for (int n = 2; n <= kCellCount; ++n)
            ASSERT_EQ(label(n)->font(), designFont) << "label " << n;
    }
    // No entry selected: the labels stay as they are.
    SeirikenNumSet(-1, 0);
    EXPECT_EQ(label(1)->text(), QStringLiteral("１"));
    EXPECT_EQ(label(0)->text(), QString());
}

TEST(PanelWithoutWindow, SeirikenNumSetReportsTheFailure)
{
    // This test has no fixture, so it makes sure itself that no form is registered.
    Windows::setForm1(nullptr);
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
    // Label 0 is compared with its own earlier colour, so the test needs no fixed value for it.
    const QColor hidden = label(0)->palette().color(QPalette::WindowText);
    // Three different bytes, so a mix-up of red and blue would show.
    setSeiriNumColor(0x3366CC);
    for (int n = 1; n <= kCellCount; ++n)
        EXPECT_EQ(toBgr(label(n)->palette().color(QPalette::WindowText)), 0x3366CC) << n;
    EXPECT_EQ(label(0)->palette().color(QPalette::WindowText), hidden);
}
