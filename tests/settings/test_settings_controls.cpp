// SPDX-License-Identifier: MIT
// Stored values into controls: what each control takes, what it refuses, and that the controls'
// own reactions run (no signal is blocked).
#include <gtest/gtest.h>

#include "common/TableRows.h"
#include "settings/mdlIniIoEx.h"
#include "settings/mdlIniIoExControls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWidget>

namespace {

using namespace mdlIniIoEx;
using namespace mdlIniIoEx::Controls;

using TestSupport::PrintTo;

// Puts stored numbers into radio buttons, a list, a check box and a scroll bar through the
// setters, then looks at the widget, the signals it sent and the error store. The radio button
// pair runs from a table, the other tests are written out. setList, setCheck and setScroll return
// false for a refused value and leave an error, which TakeError() hands over and clears, so a take
// has to come before the next refusal whose error is to be looked at.
struct PairCase
{
    const char *name;
    qint32 first, second;
    int defaultPosition;
    bool firstSelected; // what the group shows afterwards
};

// The tuple holds the stored pair, whether the buttons sit in a QButtonGroup, and which of them is
// checked beforehand.
class ExclusivePair : public ::testing::TestWithParam<std::tuple<PairCase, bool, int>>
{
};

TEST_P(ExclusivePair, ShowsExactlyOneOption)
{
    const auto &[c, useGroup, initiallySelected] = GetParam();
    QWidget parent;
    auto *a = new QRadioButton(&parent);
    auto *b = new QRadioButton(&parent);
    a->setObjectName(QStringLiteral("a"));
    // Without the group the buttons still exclude each other, because radio buttons with one
    // parent are auto-exclusive by default.
    QButtonGroup group;
    if (useGroup) {
        group.addButton(a);
        group.addButton(b);
    }
    (initiallySelected == 0 ? a : b)->setChecked(true);
    int reactions = 0;
    // Connected after the starting choice is made, so that choice is not counted.
    QObject::connect(a, &QRadioButton::toggled, [&] { ++reactions; });

    setExclusive({{a, c.first}, {b, c.second}}, c.defaultPosition);
    EXPECT_EQ(a->isChecked(), c.firstSelected) << c.name;
    EXPECT_NE(a->isChecked(), b->isChecked()) << c.name;
    // One reaction if a has to change, none if it already stands right: first_stored from 1 turns
    // a on and gives 1, from 0 it gives 0.
    EXPECT_EQ(reactions, (initiallySelected == 0) != c.firstSelected ? 1 : 0) << "the change ran a's reaction";
    // What GetOptionInfo then stores reads back the same.
    const qint16 fa = optionFlag(a), fb = optionFlag(b);
    // Just one flag is set now, so the opposite default must have no say.
    setExclusive({{a, fa}, {b, fb}}, 1 - c.defaultPosition);
    EXPECT_EQ(a->isChecked(), c.firstSelected) << c.name << ": stable";
    EXPECT_FALSE(HasError());
}

// Six pairs, with and without a group, from either starting button, make 24 runs.
INSTANTIATE_TEST_SUITE_P(Cases, ExclusivePair,
                         ::testing::Combine(::testing::Values(PairCase{"first_stored", -1, 0, 1, true},
                                                              PairCase{"second_stored", 0, -1, 0, false},
                                                              PairCase{"both_zero_gives_default_first", 0, 0, 0, true},
                                                              PairCase{"both_zero_gives_default_second", 0, 0, 1,
                                                                       false},
                                                              PairCase{"both_set_gives_default", -1, -1, 1, false},
                                                              PairCase{"any_nonzero_selects", 0, 1, 0, false}),
                                            ::testing::Bool(), ::testing::Values(0, 1)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_group" : "_auto") + "_from" +
                                    std::to_string(std::get<2>(info.param));
                         });

TEST(ExclusiveTriple, DefaultWhenNoneOrSeveral)
{
    QWidget parent;
    QRadioButton *o[3] = {new QRadioButton(&parent), new QRadioButton(&parent), new QRadioButton(&parent)};
    o[1]->setChecked(true);
    setExclusive({{o[0], 0}, {o[1], 0}, {o[2], -1}}, 0);
    EXPECT_TRUE(o[2]->isChecked());
    // Two set values count as no choice, so the default wins although its own stored value is 0.
    setExclusive({{o[0], 0}, {o[1], -1}, {o[2], -1}}, 0);
    EXPECT_TRUE(o[0]->isChecked());
    EXPECT_FALSE(o[1]->isChecked() || o[2]->isChecked());
}

TEST(ListIndex, TakesMinusOneUpToTheLastEntryAndRefusesTheRest)
{
    QComboBox list;
    list.setObjectName(QStringLiteral("Combo6"));
    list.addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    QSignalSpy changed(&list, &QComboBox::currentIndexChanged);

    EXPECT_TRUE(setList(&list, 2));
    EXPECT_EQ(listIndex(&list), 2);
    EXPECT_TRUE(setList(&list, -1));
    EXPECT_EQ(listIndex(&list), -1) << "nothing selected";
    // The filled list starts at entry 0, so 2 and then -1 are two changes.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_FALSE(HasError());

    // With three entries the last index is 2, so 3 is the first value too high and -2 the first
    // too low.
    for (qint32 bad : {3, 5, -2, 40000}) {
        list.setCurrentIndex(1);
        EXPECT_FALSE(setList(&list, bad)) << bad;
        EXPECT_EQ(list.currentIndex(), 1) << "a refused value leaves the list as it was";
        // Taken on each turn, so the next turn sees its own error.
        const std::optional<IniError> e = TakeError();
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->code, ErrorNumber::InvalidPropertyValue);
        EXPECT_EQ(e->description, QStringLiteral("プロパティの値が不正です。（Combo6 = %1）").arg(bad));
    }
}

TEST(CheckState, ZeroOrOne)
{
    QCheckBox box;
    box.setObjectName(QStringLiteral("Check3(0)"));
    QSignalSpy toggled(&box, &QCheckBox::toggled);
    EXPECT_TRUE(setCheck(&box, 1));
    EXPECT_EQ(checkState(&box), 1);
    EXPECT_TRUE(setCheck(&box, 0));
    EXPECT_EQ(checkState(&box), 0);
    EXPECT_EQ(toggled.count(), 2);
    EXPECT_FALSE(setCheck(&box, 2));
    EXPECT_FALSE(setCheck(&box, -1));
    EXPECT_EQ(TakeError()->code, ErrorNumber::InvalidPropertyValue) << "the first error is kept";
    EXPECT_FALSE(HasError());
}

TEST(ScrollValue, SixteenBitsWithinTheRange)
{
    QScrollBar bar(Qt::Horizontal);
    bar.setObjectName(QStringLiteral("HScroll1(0)"));
    bar.setRange(1, 2000);
    // Watched only after setRange, which moves the bar from 0 to 1.
    QSignalSpy changed(&bar, &QScrollBar::valueChanged);
    EXPECT_TRUE(setScroll(&bar, 2000));
    EXPECT_EQ(bar.value(), 2000);
    EXPECT_EQ(changed.count(), 1);

    EXPECT_FALSE(setScroll(&bar, 0));
    EXPECT_EQ(TakeError()->code, ErrorNumber::InvalidPropertyValue);
    // 70000 is outside the range as well, but it does not fit 16 bits, and that is reported first.
    EXPECT_FALSE(setScroll(&bar, 70000));
    EXPECT_EQ(TakeError()->code, ErrorNumber::Overflow);
    EXPECT_EQ(bar.value(), 2000);
}

} // namespace
