// SPDX-License-Identifier: MIT
// The options dialog as a window: names, kinds, captions, items and initial state.
#include "settings/frmOption.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

template <typename W>
W *find(const frmOption &dlg, const char *name)
{
    return dlg.findChild<W *>(QString::fromUtf8(name));
}

TEST(OptionsDialog, EveryArrayElementCarriesItsIndexedName)
{
    frmOption dlg;
    struct Case
    {
        const char *name;
        QObject *expected;
    };
    const Case cases[] = {
        {"Option1(5)", dlg.Option1(5)},       {"Frame1(0)", dlg.Frame1(0)},
        {"Text2(1)", dlg.Text2(1)},           {"Command10(0)", dlg.Command10(0)},
        {"Label4(5)", dlg.Label4(5)},         {"Command5(2)", dlg.Command5(2)},
        {"Option3(7)", dlg.Option3(7)},       {"Frame6(2)", dlg.Frame6(2)},
        {"txtSelectPanel(2)", dlg.txtSelectPanel(2)}, {"Label5(1)", dlg.Label5(1)},
        {"Check3(4)", dlg.Check3(4)},         {"Combo4(4)", dlg.Combo4(4)},
        {"Command9(2)", dlg.Command9(2)},     {"Label1(11)", dlg.Label1(11)},
        {"txtSelectSound(10)", dlg.txtSelectSound(10)}, {"cmdSelectSound(0)", dlg.cmdSelectSound(0)},
        {"Option5(1)", dlg.Option5(1)},       {"Frame2(0)", dlg.Frame2(0)},
        {"Option2(3)", dlg.Option2(3)},       {"Option7(1)", dlg.Option7(1)},
        {"Option4(2)", dlg.Option4(2)},       {"Command4", dlg.Command4},
        {"txtPlginComment", dlg.txtPlginComment}, {"Label10", dlg.Label10},
    };
    for (const Case &c : cases) {
        ASSERT_NE(c.expected, nullptr) << c.name;
        EXPECT_EQ(find<QObject>(dlg, c.name), c.expected) << c.name;
    }
    // Unused slots of the arrays are empty.
    EXPECT_EQ(dlg.txtSelectSound(2), nullptr);
    EXPECT_EQ(dlg.cmdSelectSound(2), nullptr);
    EXPECT_EQ(dlg.Label1(6), nullptr);
    EXPECT_EQ(dlg.Label1(8), nullptr);
    EXPECT_EQ(dlg.Label4(0), nullptr);
    EXPECT_EQ(dlg.Label5(0), nullptr);
}

} // namespace
