// SPDX-License-Identifier: MIT
// The digit settings dialog of the support library.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "common/TestSupport.h"
#include "supportlib/QVP4Res.h"

namespace {

// The callback is set up before the call because Call_dlg100 returns only once the dialog is
// closed. It checks the controls, changes them and clicks OK; the new numbers then come back
// through the three variables, which are passed by reference.
TEST(Call_dlg100, ShowsTheValuesAndLimitsThemToKeta)
{
    qint16 zeroMode = 2, shift = 1, fillZero = 2;
    bool seen = false;
    TestSupport::whenModalAppears([&](QWidget *w) {
        seen = true;
        EXPECT_TRUE(w->findChild<QRadioButton *>("ZeroMode(2)")->isChecked());
        auto *s = w->findChild<QSpinBox *>("Shift");
        auto *f = w->findChild<QSpinBox *>("FillZero");
        EXPECT_EQ(s->value(), 1);
        EXPECT_EQ(f->value(), 2);
        EXPECT_EQ(s->minimum(), 0);
        EXPECT_EQ(s->maximum(), 3); // Keta 4: shift 0…3
        EXPECT_EQ(f->maximum(), 4); // zero fill 0…4
        // A QSpinBox holds what it is given to its range, so 9 becomes 3 in Shift and 4 in
        // FillZero. Those are the numbers expected after OK.
        s->setValue(9);
        f->setValue(9);
        w->findChild<QRadioButton *>("ZeroMode(0)")->click();
        w->findChild<QDialogButtonBox *>("buttons")->button(QDialogButtonBox::Ok)->click();
    });
    EXPECT_EQ(Call_dlg100(nullptr, 4, zeroMode, shift, fillZero), 1);
    // The checks on the controls sit in the callback and count only if it ran.
    EXPECT_TRUE(seen);
    EXPECT_EQ(zeroMode, 0);
    EXPECT_EQ(shift, 3);
    EXPECT_EQ(fillZero, 4);
}

// Two controls are changed before Cancel is clicked, so a dialog that wrote to the caller's
// variables at once would fail here.
TEST(Call_dlg100, CancelLeavesTheValues)
{
    // Values outside the dialog's ranges come back untouched on cancel.
    qint16 zeroMode = 7, shift = -2, fillZero = 12;
    TestSupport::whenModalAppears([](QWidget *w) {
        w->findChild<QRadioButton *>("ZeroMode(3)")->click();
        w->findChild<QSpinBox *>("Shift")->setValue(2);
        w->findChild<QDialogButtonBox *>("buttons")->button(QDialogButtonBox::Cancel)->click();
    });
    EXPECT_EQ(Call_dlg100(nullptr, 3, zeroMode, shift, fillZero), 0);
    EXPECT_EQ(zeroMode, 7);
    EXPECT_EQ(shift, -2);
    EXPECT_EQ(fillZero, 12);
}

// Buttons are found by object name, ZeroMode(0) to ZeroMode(3). findChild gives null for a missing
// one, so that is checked before text() is called on it.
TEST(Call_dlg100, EachModeIsDescribed)
{
    qint16 zeroMode = 0, shift = 0, fillZero = 0;
    TestSupport::whenModalAppears([](QWidget *w) {
        for (int i = 0; i < 4; ++i) {
            auto *b = w->findChild<QRadioButton *>(QStringLiteral("ZeroMode(%1)").arg(i));
            ASSERT_NE(b, nullptr);
            EXPECT_FALSE(b->text().isEmpty());
        }
        w->findChild<QRadioButton *>("ZeroMode(3)")->click();
        w->findChild<QDialogButtonBox *>("buttons")->button(QDialogButtonBox::Ok)->click();
    });
    EXPECT_EQ(Call_dlg100(nullptr, 1, zeroMode, shift, fillZero), 1);
    EXPECT_EQ(zeroMode, 3);
    EXPECT_EQ(shift, 0); // Keta 1: shift can only be 0
}

} // namespace
