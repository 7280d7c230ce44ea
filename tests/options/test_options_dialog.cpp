// SPDX-License-Identifier: MIT
// The options dialog as a window: names, captions, items, initial state, the way out, the pages
// and every enable/visible reaction.
#include "common/TableRows.h"
#include "settings/frmOption.h"

#include "common/TestSupport.h"
#include "common/WiredWindows.h"
#include "display/V_Edavo.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDesktopServices>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QUrl>

#include <cctype>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(OptionsDialog, EveryArrayElementCarriesItsIndexedName)
{
    // windows owns the dialog and dlg only refers to it, so windows has to outlive every use of
    // dlg. The tests below follow the same pattern.
    TestSupport::WiredWindows windows;
    frmOption &dlg = windows.option;
    struct Case
    {
        const char *name;
        QObject *expected;
    };
    const Case cases[] = {
        {"Option1(5)", dlg.Option1(5)},
        {"Frame1(0)", dlg.Frame1(0)},
        {"Text2(1)", dlg.Text2(1)},
        {"Command10(0)", dlg.Command10(0)},
        {"Label4(5)", dlg.Label4(5)},
        {"Command5(2)", dlg.Command5(2)},
        {"Option3(7)", dlg.Option3(7)},
        {"Frame6(2)", dlg.Frame6(2)},
        {"txtSelectPanel(2)", dlg.txtSelectPanel(2)},
        {"Label5(1)", dlg.Label5(1)},
        {"Check3(4)", dlg.Check3(4)},
        {"Combo4(4)", dlg.Combo4(4)},
        {"Command9(2)", dlg.Command9(2)},
        {"Label1(11)", dlg.Label1(11)},
        {"txtSelectSound(10)", dlg.txtSelectSound(10)},
        {"cmdSelectSound(0)", dlg.cmdSelectSound(0)},
        {"Option5(1)", dlg.Option5(1)},
        {"Frame2(0)", dlg.Frame2(0)},
        {"Option2(3)", dlg.Option2(3)},
        {"Option7(1)", dlg.Option7(1)},
        {"Option4(2)", dlg.Option4(2)},
        {"Command4", dlg.Command4},
        {"txtPlginComment", dlg.txtPlginComment},
        {"Label10", dlg.Label10},
        {"V_Edavo1", dlg.V_Edavo1},
        {"Frame3", dlg.Frame3},
    };
    for (const Case &c : cases) {
        // The null check comes first because findChild also returns null when it finds nothing: a
        // missing control with a missing name would otherwise compare equal and pass.
        ASSERT_NE(c.expected, nullptr) << c.name;
        // findChild searches the whole tree, so controls inside nested frames are found as well.
        // Comparing pointers catches a name that was given to the wrong control.
        EXPECT_EQ(dlg.findChild<QObject *>(QString::fromUtf8(c.name)), c.expected) << c.name;
    }
    // Unused slots of the arrays are empty.
    EXPECT_EQ(dlg.txtSelectSound(2), nullptr);
    EXPECT_EQ(dlg.cmdSelectSound(2), nullptr);
    EXPECT_EQ(dlg.Label1(6), nullptr);
    EXPECT_EQ(dlg.Label1(8), nullptr);
    EXPECT_EQ(dlg.Label4(0), nullptr);
    EXPECT_EQ(dlg.Label5(0), nullptr);
}

// Reads the caption whatever the kind of control. QAbstractButton covers push buttons, radio
// buttons and check boxes at once. A control of another kind yields a marker text, which makes the
// comparison fail visibly, where an empty string could look like a real caption.
QString captionOf(QWidget *w)
{
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return b->text();
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text();
    if (auto *g = qobject_cast<QGroupBox *>(w))
        return g->title();
    return QStringLiteral("<no caption>");
}

TEST(OptionsDialog, CaptionsWithGapsAreExact)
{
    TestSupport::WiredWindows windows;
    frmOption &dlg = windows.option;
    // Six ideographic spaces (U+3000), built by count because they are hard to tell by eye from
    // the ASCII spaces around them in the same captions.
    const QString i6(6, QChar(0x3000));
    struct Case
    {
        QWidget *control;
        QString caption;
    };
    // The gaps mix wide and ASCII spaces, and both count: the caption of Label1(2), for example,
    // has 24 ASCII spaces, then 9 wide ones, then 21 ASCII ones after 列目. The drop-down lists lie
    // over these gaps, so changing a space can shift the text around a list.
    const Case cases[] = {
        {dlg.Option1(0), QStringLiteral("運賃データと　放送用データ")},
        {dlg.Option1(5), QStringLiteral("　　整理券　　　プレビュー")},
        {dlg.Frame1(4), QStringLiteral("サウンド（鳴らさなくてもいい項目にはファイル名を入れないで下さい）")},
        {dlg.Check3(0), QStringLiteral("停留所の順番（区間・個数）を、") + i6 + QStringLiteral("  コマ目に表示する。")},
        {dlg.Check3(1), QStringLiteral("整理券番号を、  ") + i6 + QStringLiteral("コマ目に表示する。")},
        {dlg.Check3(3),
         QStringLiteral("データの　　　  　　　　　列目の値を、  ") + i6 + QStringLiteral("コマ目に表示する。")},
        {dlg.Label1(2), QStringLiteral("運賃データの") + QString(24, QLatin1Char(' ')) + QString(9, QChar(0x3000)) +
                            QStringLiteral("列目") + QString(21, QLatin1Char(' ')) + QStringLiteral("のデータが、")},
        {dlg.Label3(1), QStringLiteral("放送用データ(*****Tp.csv)のあるフォルダー：")},
        {dlg.Frame6(0), QStringLiteral("バックライトOFF時の画像：")},
        {dlg.Option2(2), QStringLiteral("常に右記のサウンドを鳴らす")},
        {dlg.Option5(1), QStringLiteral("送り・戻し時のサウンド...")},
        {dlg.Command7, QStringLiteral("日付選択...")},
        {dlg.Command4, QStringLiteral("OK")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(captionOf(c.control), c.caption) << c.control->objectName().toStdString();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("オプション"));
}

TEST(OptionsDialog, ListsAreLoaded)
{
    TestSupport::WiredWindows windows;
    frmOption &dlg = windows.option;
    for (int i = 0; i <= 3; ++i) {
        // Each entry is its index plus one: index 0 shows 1 and index 39 shows 40. The count is
        // asserted first so that the item checks below do not read entries that are not there.
        ASSERT_EQ(dlg.Combo4(i)->count(), 40) << i;
        EXPECT_EQ(dlg.Combo4(i)->itemText(0), QStringLiteral("1"));
        EXPECT_EQ(dlg.Combo4(i)->itemText(39), QStringLiteral("40"));
        EXPECT_EQ(dlg.Combo4(i)->currentIndex(), 0);
    }
    // These two lists choose a data column and run to 150, so index 149 is the last entry.
    for (QComboBox *list : {dlg.Combo1, dlg.Combo4(4)}) {
        ASSERT_EQ(list->count(), 150);
        EXPECT_EQ(list->itemText(149), QStringLiteral("150"));
        EXPECT_EQ(list->currentIndex(), 0);
    }
    // The order is checked as well as the wording, since entry i is compared with modes[i]; index
    // 5, for example, is the 「無券」 form that starts at 2.
    const QStringList modes = {
        "1,2,3... 40 （既定の表示）", "0,1,2... 39",           "「なし」、1,2... 39",   "「なし」、2,3... 40",
        "「無券」、1,2... 39",        "「無券」、2,3... 40",   "「券なし」、1,2... 39", "「券なし」、2,3... 40",
        "「券無し」、1,2... 39",      "「券無し」、2,3... 40", "(無地)、1,2... 39",     "(無地)、2,3... 40",
    };
    ASSERT_EQ(dlg.Combo2->count(), modes.size());
    for (int i = 0; i < modes.size(); ++i)
        EXPECT_EQ(dlg.Combo2->itemText(i), modes[i]) << i;
    EXPECT_EQ(dlg.Combo2->currentIndex(), 0);
    // The three stop-name lists start with nothing selected.
    EXPECT_EQ(dlg.Combo3->count(), 5);
    EXPECT_EQ(dlg.Combo5->count(), 4);
    EXPECT_EQ(dlg.Combo6->count(), 3);
    for (QComboBox *list : {dlg.Combo3, dlg.Combo5, dlg.Combo6})
        EXPECT_EQ(list->currentIndex(), -1) << list->objectName().toStdString();

    // Until a date is chosen the label shows the current day, with month and day in two digits.
    EXPECT_EQ(dlg.Label10->text(), QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")));
    EXPECT_EQ(dlg.V_Edavo1->DegitSize(), 0);
    EXPECT_EQ(dlg.V_Edavo1->Value().toString(), QStringLiteral("123"));
}

TEST(OptionsDialog, InitialStateAsDesigned)
{
    TestSupport::WiredWindows windows;
    frmOption &dlg = windows.option;
    EXPECT_TRUE(dlg.Check1->isChecked());
    EXPECT_FALSE(dlg.Check2->isChecked());
    EXPECT_TRUE(dlg.Option3(0)->isChecked());
    // 7, 3 and 4 are the buttons pressed at the start in three separate pairs, (7, 6), (3, 2) and
    // (4, 5), so all three can be checked at once.
    for (int i : {7, 3, 4})
        EXPECT_TRUE(dlg.Option3(i)->isChecked()) << i;
    EXPECT_TRUE(dlg.Option6(1)->isChecked());
    EXPECT_TRUE(dlg.Option2(0)->isChecked());
    EXPECT_TRUE(dlg.Option2(2)->isChecked());
    EXPECT_TRUE(dlg.Option7(0)->isChecked());
    EXPECT_TRUE(dlg.Option4(0)->isChecked());
    EXPECT_FALSE(dlg.chkUseSeiriPrev->isChecked());
    EXPECT_TRUE(dlg.txtPlginComment->isReadOnly());
    struct Colour
    {
        QPushButton *button;
        int color;
    };
    // Colours are 0x00BBGGRR, so 0x00FFFF has full red and green and no blue, which is yellow, and
    // 0x72D2F8 has red 0xF8 and blue 0x72.
    const Colour colours[] = {
        {dlg.Command5(0), 0x008000}, {dlg.Command5(1), 0x00C000}, {dlg.Command5(2), 0x00C000},
        {dlg.Command8(0), 0x808080}, {dlg.Command8(1), 0x969696}, {dlg.Command8(2), 0x72D2F8},
        {dlg.Command9(0), 0x808080}, {dlg.Command9(1), 0x00FFFF}, {dlg.Command9(2), 0x00FFFF},
    };
    for (const Colour &c : colours)
        EXPECT_EQ(frmOption::backColor(c.button), c.color) << c.button->objectName().toStdString();
    // The preview shows the three digit colours.
    EXPECT_EQ(dlg.V_Edavo1->BackColor(), 0x808080);
    // Command8(0), (1) and (2) feed BackColor, BaseForeColor and DegitForeColor in that order, so
    // these values repeat the Command8 row above.
    EXPECT_EQ(dlg.V_Edavo1->BaseForeColor(), 0x969696);
    EXPECT_EQ(dlg.V_Edavo1->DegitForeColor(), 0x72D2F8);
}

TEST(OptionsDialog, EachOptionGroupIsExclusiveOnItsOwn)
{
    TestSupport::WiredWindows windows;
    frmOption &dlg = windows.option;
    // The groups as the pages form them; some lie in frames nested inside another group's frame.
    const std::vector<std::vector<QRadioButton *>> groups = {
        {dlg.Option3(0), dlg.Option3(1)},
        {dlg.Option3(7), dlg.Option3(6)},
        {dlg.Option3(3), dlg.Option3(2)},
        {dlg.Option3(4), dlg.Option3(5)},
        {dlg.Option6(0), dlg.Option6(1)},
        {dlg.Option2(0), dlg.Option2(1)},
        {dlg.Option7(0), dlg.Option7(1)},
        {dlg.Option2(2), dlg.Option2(3)},
        {dlg.Option4(0), dlg.Option4(1), dlg.Option4(2)},
    };
    // Flattens every group into one list in the order of groups. The checking loop walks the
    // groups in the same order with the counter at, so both must visit the buttons alike: eight
    // pairs fill positions 0 to 15, and Option4(0) is at 16.
    auto states = [&] {
        std::vector<bool> all;
        for (const auto &g : groups)
            for (QRadioButton *b : g)
                all.push_back(b->isChecked());
        return all;
    };
    dlg.chkUseSeiriPrev->setChecked(true); // the date options are live only with the preview in use
    // The order of the groups matters. The first one ends with Option3(1) pressed, which enables
    // the per-state picture frames before the other Option3 buttons are required to be enabled.
    for (size_t gi = 0; gi < groups.size(); ++gi) {
        for (QRadioButton *pressed : groups[gi]) {
            // A disabled button would ignore the click and leave all states as they were, which
            // would be reported as a confusing mismatch further down.
            ASSERT_TRUE(pressed->isEnabled()) << pressed->objectName().toStdString();
            // The states are taken afresh before each click, because earlier clicks in the loop
            // have already changed them.
            const std::vector<bool> before = states();
            pressed->click();
            const std::vector<bool> after = states();
            size_t at = 0;
            for (size_t g = 0; g < groups.size(); ++g) {
                for (QRadioButton *b : groups[g]) {
                    // In the pressed button's own group only that button may be on; every other
                    // group must be as it was before the click. The bool() turns the element of a
                    // vector<bool> into a plain bool, so both branches have the same type.
                    const bool expected = g == gi ? b == pressed : bool(before[at]);
                    EXPECT_EQ(after[at], expected)
                        << pressed->objectName().toStdString() << " pressed, " << b->objectName().toStdString();
                    ++at;
                }
            }
        }
    }
}

TEST(OptionsDialog, FixedDialogWhoseOnlyWayOutIsOk)
{
    TestSupport::WiredWindows windows;
    frmOption &dlg = windows.option;
    // At 15 twips to the pixel, 9570 / 15 = 638 and 5610 / 15 = 374.
    EXPECT_EQ(dlg.size(), QSize(638, 374)); // 9570 x 5610 twips
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(dlg.minimumSize(), dlg.maximumSize());
    EXPECT_FALSE(dlg.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(dlg.windowFlags() & Qt::WindowMinMaxButtonsHint);
    EXPECT_EQ(dlg.palette().color(QPalette::Window), QColor(0xC0, 0xC0, 0xC0));

    // The callback only records what it saw; the values are judged after exec() has returned and
    // the dialog is closed.
    bool stillShownAfterEsc = false, stillShownAfterClose = false;
    int exitCode = -1;
    // Registered before exec(), which blocks until the dialog closes. The attempts run in the
    // order Esc, Enter, close, and OK has to be last because it is what ends exec().
    TestSupport::whenModalAppears([&](QWidget *w) {
        ASSERT_EQ(w, &dlg);
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // sendEvent delivers the key at once, without going through the event queue, so the
        // visibility can be read on the next line.
        QApplication::sendEvent(&dlg, &esc);
        stillShownAfterEsc = dlg.isVisible();
        // Enter while typing a path does not close it either.
        dlg.Option1(0)->click();
        dlg.Text2(0)->setFocus();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(dlg.Text2(0), &enter);
        // Joined with the earlier result, so that a dialog closed by either key fails the check,
        // not just by the last one.
        stillShownAfterEsc = stillShownAfterEsc && dlg.isVisible();
        // close() sends the same close event as the window system would, and the dialog has to
        // turn it down to stay visible.
        dlg.close();
        stillShownAfterClose = dlg.isVisible();
        dlg.Command4->click();
    });
    exitCode = dlg.exec();
    EXPECT_TRUE(stillShownAfterEsc);
    EXPECT_TRUE(stillShownAfterClose);
    EXPECT_FALSE(dlg.isVisible());
    // -1 is only the starting value, so anything else shows that exec() did return a result.
    EXPECT_NE(exitCode, -1);
}

// Pages shown: exactly the one of the pressed button.
std::vector<int> shownPages(const frmOption &dlg)
{
    // isHidden() looks at the page's own hidden flag and works while the dialog is not on screen.
    // With isVisible() every page would count as not shown until the dialog itself is.
    std::vector<int> shown;
    for (int i = 0; i < frmOption::kPageCount; ++i)
        if (!dlg.Frame1(i)->isHidden())
            shown.push_back(i);
    return shown;
}

TEST(OptionsDialog, PageStaysInFrontAfterOkAndShowingAgain)
{
    TestSupport::WiredWindows windows;
    frmOption &dlg = windows.option;
    EXPECT_EQ(shownPages(dlg), std::vector<int>{0});
    EXPECT_TRUE(dlg.Option1(0)->isChecked());
    dlg.Option1(3)->click();
    EXPECT_EQ(shownPages(dlg), std::vector<int>{3});

    // The first run only presses OK. The second run looks at the pages while the dialog is open
    // again, before pressing OK itself.
    TestSupport::whenModalAppears([&](QWidget *) { dlg.Command4->click(); });
    dlg.exec();
    // Filled inside the callback and compared after exec() returns, because OK closes the dialog
    // before the test goes on.
    std::vector<int> shownOnReopen;
    bool buttonPressed = false;
    TestSupport::whenModalAppears([&](QWidget *) {
        shownOnReopen = shownPages(dlg);
        buttonPressed = dlg.Option1(3)->isChecked();
        dlg.Command4->click();
    });
    dlg.exec();
    EXPECT_EQ(shownOnReopen, std::vector<int>{3});
    EXPECT_TRUE(buttonPressed);
    // The sub-page buttons of the sound page work the same way.
    EXPECT_FALSE(dlg.Frame2(1)->isHidden());
    // The second sub-page is in front at the start, so pressing Option5(0) below causes a real
    // change.
    EXPECT_TRUE(dlg.Frame2(0)->isHidden());
    dlg.Option5(0)->click();
    EXPECT_FALSE(dlg.Frame2(0)->isHidden());
    EXPECT_TRUE(dlg.Frame2(1)->isHidden());
}

using TestSupport::PrintTo;

// One reaction: a driver switched on and off, and the controls that follow it.
struct Reaction
{
    // The part up to the first space becomes the test's name, so it has to differ from row to row.
    const char *name;
    std::function<void(frmOption &, bool)> set;
    std::function<std::vector<QWidget *>(frmOption &)> enabledFollowers;
    // Left empty in rows whose followers are only enabled and disabled. The test checks for that
    // first, because calling an empty std::function throws.
    std::function<std::vector<QWidget *>(frmOption &)> visibleFollowers;
};

// click() toggles, so it is used only when the box is not yet in the wanted state. Clicking rather
// than calling setChecked() also emits clicked, as a user's press would.
void setCheck(QCheckBox *box, bool on)
{
    if (box->isChecked() != on)
        box->click();
}

// To add a reaction, add a row: the set function must bring the driver to the given state from
// either one. A radio button cannot be switched off by pressing it, so the Option3(1) row presses
// its partner Option3(0) for off.
const Reaction kReactions[] = {
    {"Check1 enables the ticket-number frame",
     [](frmOption &d, bool on) { setCheck(d.Check1, on); },
     [](frmOption &d) { return std::vector<QWidget *>{d.Frame3}; },
     {}},
    {"Check3(0) enables its cell list and 0から数える",
     [](frmOption &d, bool on) { setCheck(d.Check3(0), on); },
     [](frmOption &d) {
         return std::vector<QWidget *>{d.Combo4(0), d.Check3(4)};
     },
     {}},
    {"Check3(1) enables its cell list",
     [](frmOption &d, bool on) { setCheck(d.Check3(1), on); },
     [](frmOption &d) { return std::vector<QWidget *>{d.Combo4(1)}; },
     {}},
    {"Check3(2) enables its cell list",
     [](frmOption &d, bool on) { setCheck(d.Check3(2), on); },
     [](frmOption &d) { return std::vector<QWidget *>{d.Combo4(2)}; },
     {}},
    {"Check3(3) enables its column and cell lists",
     [](frmOption &d, bool on) { setCheck(d.Check3(3), on); },
     [](frmOption &d) {
         // One box drives two lists here: Combo4(3) picks the cell and Combo4(4) the data column.
         return std::vector<QWidget *>{d.Combo4(3), d.Combo4(4)};
     },
     {}},
    {"Option3(1) shows and enables the per-state picture frames",
     [](frmOption &d, bool on) { (on ? d.Option3(1) : d.Option3(0))->click(); },
     [](frmOption &d) {
         return std::vector<QWidget *>{d.Frame6(0), d.Frame6(1), d.Frame6(2)};
     },
     [](frmOption &d) {
         return std::vector<QWidget *>{d.Frame6(0), d.Frame6(1), d.Frame6(2)};
     }},
    {"chkUseSeiriPrev shows and enables the plug-in and date frames",
     [](frmOption &d, bool on) { setCheck(d.chkUseSeiriPrev, on); },
     [](frmOption &d) {
         return std::vector<QWidget *>{d.Frame10, d.Frame7};
     },
     [](frmOption &d) {
         return std::vector<QWidget *>{d.Frame10, d.Frame7};
     }},
};

class Reactions : public ::testing::TestWithParam<Reaction>
{
};

TEST_P(Reactions, FollowersTrackTheDriverBothWays)
{
    const Reaction &r = GetParam();
    TestSupport::WiredWindows windows;
    frmOption &dlg = windows.option;
    // Three rounds cover both directions whatever the starting state. Check1 starts checked, so
    // its first round changes nothing and the next two do the switching; the drivers that start
    // off change in all three.
    for (bool on : {true, false, true}) {
        r.set(dlg, on);
        // isEnabled() is also false when a parent is disabled, so a follower counts as enabled
        // only if the frames around it are too.
        for (QWidget *w : r.enabledFollowers(dlg))
            EXPECT_EQ(w->isEnabled(), on) << w->objectName().toStdString() << " on=" << on;
        if (r.visibleFollowers) {
            // The dialog is never shown here, so the hidden flag is read instead of isVisible(),
            // which would be false throughout.
            for (QWidget *w : r.visibleFollowers(dlg))
                EXPECT_EQ(!w->isHidden(), on) << w->objectName().toStdString() << " on=" << on;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(OptionsDialog, Reactions, ::testing::ValuesIn(kReactions),
                         [](const ::testing::TestParamInfo<Reaction> &info) {
                             std::string name;
                             // Takes the first word of the row's name and replaces what GoogleTest
                             // does not allow, so "Check3(0) enables..." becomes Check3_0_ and the
                             // Option3(1) row becomes Option3_1_. The cast to unsigned char is
                             // needed because isalnum is undefined for negative values, which a
                             // plain char can hold.
                             for (const char *p = info.param.name; *p && *p != ' '; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(OptionsDialog, InitialEnabledStateFollowsInitialValues)
{
    TestSupport::WiredWindows windows;
    frmOption &dlg = windows.option;
    EXPECT_TRUE(dlg.Frame3->isEnabled());
    // All five lists start disabled because the Check3 boxes that drive them start unchecked.
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(dlg.Combo4(i)->isEnabled()) << i;
    EXPECT_FALSE(dlg.Check3(4)->isEnabled());
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(dlg.Frame6(i)->isHidden()) << i;
    EXPECT_TRUE(dlg.Frame10->isHidden());
    EXPECT_TRUE(dlg.Frame7->isHidden());
}

TEST(OptionsDialog, CountingFromZeroDrivesNothing)
{
    TestSupport::WiredWindows windows;
    frmOption &dlg = windows.option;
    // Turned on first because it enables Check3(4), which would ignore a click while disabled.
    // Check3(4) is then switched on and off, and neither step may touch the list beside it.
    dlg.Check3(0)->click();
    dlg.Check3(4)->click();
    EXPECT_TRUE(dlg.Combo4(0)->isEnabled());
    dlg.Check3(4)->click();
    EXPECT_TRUE(dlg.Combo4(0)->isEnabled());
    EXPECT_TRUE(dlg.Check3(4)->isEnabled());
}

TEST(OptionsDialog, DisabledAndHiddenControlsKeepTheirValues)
{
    TestSupport::WiredWindows windows;
    frmOption &dlg = windows.option;
    dlg.Combo2->setCurrentIndex(5);
    dlg.Check2->click();
    // Set directly, without a colour chooser: the point is that the colour survives, not how it
    // was chosen.
    frmOption::setBackColor(dlg.Command5(1), 0x123456);
    // Check1 starts checked, so this click switches it off and disables the frame after the values
    // have been changed.
    dlg.Check1->click();
    EXPECT_FALSE(dlg.Frame3->isEnabled());
    EXPECT_EQ(dlg.Combo2->currentIndex(), 5);
    EXPECT_TRUE(dlg.Check2->isChecked());
    EXPECT_EQ(frmOption::backColor(dlg.Command5(1)), 0x123456);

    // The per-state picture frames have to be in use before a button for one of those states is
    // pressed.
    dlg.Option3(1)->click();
    dlg.Option3(2)->click(); // ON1: user panel
    dlg.txtSelectPanel(1)->setText(QStringLiteral("/panels/on1.bmp"));
    // Back to the other mode, which hides the frames again; the choice and the path made inside
    // them must still be there.
    dlg.Option3(0)->click();
    EXPECT_TRUE(dlg.Frame6(1)->isHidden());
    EXPECT_TRUE(dlg.Option3(2)->isChecked());
    EXPECT_EQ(dlg.txtSelectPanel(1)->text(), QStringLiteral("/panels/on1.bmp"));

    // Switched on, changed and switched off again. Index 149 is the last of the 150 entries, far
    // from the starting 0, so a reset would show.
    dlg.Check3(3)->click();
    dlg.Combo4(4)->setCurrentIndex(149);
    dlg.Check3(3)->click();
    EXPECT_EQ(dlg.Combo4(4)->currentIndex(), 149);
}

TEST(OptionsDialog, ListsLieOverTheGapsOfTheirCaptions)
{
    TestSupport::WiredWindows windows;
    frmOption &dlg = windows.option;
    struct Case
    {
        QWidget *caption;
        QComboBox *list;
    };
    // Check3(3) appears twice because its caption has two gaps, one for the column list Combo4(4)
    // and one for the cell list Combo4(3).
    const Case cases[] = {{dlg.Check3(0), dlg.Combo4(0)}, {dlg.Check3(1), dlg.Combo4(1)},
                          {dlg.Check3(2), dlg.Combo4(2)}, {dlg.Check3(3), dlg.Combo4(4)},
                          {dlg.Check3(3), dlg.Combo4(3)}, {dlg.Label1(2), dlg.Combo1}};
    for (const Case &c : cases) {
        // geometry() is relative to the parent, so the rectangles can be compared only if caption
        // and list share one.
        EXPECT_EQ(c.list->parentWidget(), c.caption->parentWidget());
        EXPECT_TRUE(c.caption->geometry().intersects(c.list->geometry())) << c.list->objectName().toStdString();
        // A list squeezed into too narrow a gap would still intersect its caption, so a least
        // width of 40 pixels is required as well.
        EXPECT_GE(c.list->width(), 40) << c.list->objectName().toStdString();
    }
    // The column list lies to the left of the cell list on the same row.
    EXPECT_LT(dlg.Combo4(4)->geometry().right(), dlg.Combo4(3)->geometry().left());
}

// Hidden, the dialog polishes only the captions its lists are measured by, even after the pass of
// the event loop where Qt polishes new controls; showing it polishes the rest, and the fonts the
// lists were placed by are the ones the captions then have.
TEST(OptionsDialog, PolishedWhenShownWithTheListsWhereTheyWerePlaced)
{
    TestSupport::WiredWindows windows;
    frmOption &dlg = windows.option;
    // Lets the queued events for the new controls run, so the checks below describe the dialog
    // after that pass and not merely straight after construction.
    QCoreApplication::processEvents();
    QWidget *captions[] = {dlg.Check3(0), dlg.Check3(1), dlg.Check3(2), dlg.Check3(3), dlg.Label1(2)};
    QComboBox *lists[] = {dlg.Combo4(0), dlg.Combo4(1), dlg.Combo4(2), dlg.Combo4(3), dlg.Combo4(4), dlg.Combo1};
    // Qt sets this attribute once a widget has been polished, that is, has had its style and final
    // font applied. These two controls stand for those that no list is measured by.
    EXPECT_FALSE(dlg.Option1(0)->testAttribute(Qt::WA_WState_Polished));
    EXPECT_FALSE(dlg.Command4->testAttribute(Qt::WA_WState_Polished));
    // Copies of the fonts, taken before the dialog is shown. Polishing can change a font and with
    // it the width of a caption, which would move the gap away from its list.
    std::vector<QFont> fonts;
    for (QWidget *caption : captions) {
        EXPECT_TRUE(caption->testAttribute(Qt::WA_WState_Polished)) << caption->objectName().toStdString();
        fonts.push_back(caption->font());
    }
    std::vector<QRect> placed;
    for (QComboBox *list : lists)
        placed.push_back(list->geometry());

    // Showing the dialog polishes the controls still waiting. The fonts and list positions
    // recorded above must come through unchanged.
    dlg.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dlg.Option1(0)->testAttribute(Qt::WA_WState_Polished));
    EXPECT_TRUE(dlg.Command4->testAttribute(Qt::WA_WState_Polished));
    for (size_t i = 0; i < std::size(captions); ++i)
        EXPECT_EQ(captions[i]->font(), fonts[i]) << captions[i]->objectName().toStdString();
    for (size_t i = 0; i < std::size(lists); ++i)
        EXPECT_EQ(lists[i]->geometry(), placed[i]) << lists[i]->objectName().toStdString();
    dlg.hide();
}

// Records what the desktop is asked to open.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    // Kept in the order the requests arrive, so a test can check how many there were as well as
    // what they were.
    QList<QUrl> opened;
public Q_SLOTS:
    // Called by name through Qt's meta-object system, so it has to stay a slot that takes one QUrl
    // and keep the name given to setUrlHandler. This is also why the class needs Q_OBJECT and the
    // moc include at the end.
    void open(const QUrl &url) { opened.append(url); }
};

TEST(OptionsDialog, OpensOnlyAnExistingFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("launcher.desktop"));
    ASSERT_TRUE(TestSupport::writeAll(file, "[Desktop Entry]\n"));

    UrlRecorder recorder;
    // The handler applies to the whole process for file URLs, so it catches the request before any
    // real desktop program is started.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    TestSupport::WiredWindows windows;
    frmOption &dlg = windows.option;
    // In order: empty, an existing file, a missing path and the folder itself. Only the last may
    // be opened, so exactly one request is expected. The file exists, which shows that existence
    // alone is not enough.
    for (const QString &text : {QString(), file, dir.filePath(QStringLiteral("missing")), dir.path()}) {
        dlg.Text2(1)->setText(text);
        dlg.Command10(1)->click();
    }
    // Removed before the asserts, since a failing one leaves the test at once. Later tests must
    // find no handler, and the recorder must not be called after it is gone.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(recorder.opened.size(), 1);
    EXPECT_EQ(recorder.opened[0], QUrl::fromLocalFile(dir.path()));
}

// The offscreen platform has no desktop to open a folder with, as a machine without a file
// manager: the click says so instead of doing nothing.
TEST(OptionsDialog, NoFileManagerIsToldInABox)
{
    // The expected boxes depend on there being no desktop service, so the test stops on another
    // platform instead of opening real windows.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TestSupport::WiredWindows windows;
    frmOption &dlg = windows.option;
    // Has to exist before the first click, so that both boxes are recorded.
    TestSupport::MessageBoxRecorder boxes;
    // Both folder rows are tried, each text box with the button of the same index, which is why
    // two boxes are expected.
    for (int i = 0; i < 2; ++i) {
        dlg.Text2(i)->setText(dir.path());
        dlg.Command10(i)->click();
    }
    ASSERT_EQ(boxes.requests().size(), 2);
    for (const MsgBox::Request &box : boxes.requests()) {
        // The message has to name the folder, so the user can still find it by hand.
        EXPECT_TRUE(box.text.contains(dir.path())) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(QStringLiteral("ファイルマネージャー"))) << box.text.toStdString();
        EXPECT_EQ(box.title, QStringLiteral("ミチシルベVed4"));
        EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }

    // Not a folder: nothing to open, and nothing said (as before).
    dlg.Text2(0)->setText(dir.filePath(QStringLiteral("missing")));
    dlg.Command10(0)->click();
    // Still the two boxes from the loop: the missing folder added none.
    EXPECT_EQ(boxes.requests().size(), 2);
}

TEST(OptionsDialog, ClearEmptiesThePlugInFields)
{
    TestSupport::WiredWindows windows;
    frmOption &dlg = windows.option;
    // Brings the plug-in frame into use; it starts out of use, and a button in a disabled frame
    // would ignore the click.
    dlg.chkUseSeiriPrev->click();
    dlg.txtSeiriPlgDir->setText(QStringLiteral("/plugins/a.4SP"));
    dlg.txtPlginComment->setPlainText(QStringLiteral("note"));
    // The fields are filled directly, without loading a plug-in, so the test depends on nothing
    // but the button.
    dlg.List1->addItem(QStringLiteral("日付の印字 ---> 可能"));
    dlg.Command11->click();
    EXPECT_TRUE(dlg.txtSeiriPlgDir->text().isEmpty());
    EXPECT_TRUE(dlg.txtPlginComment->toPlainText().isEmpty());
    EXPECT_EQ(dlg.List1->count(), 0);
    EXPECT_FALSE(dlg.Command11->icon().isNull()); // the drawn cross
}

} // namespace

#include "test_options_dialog.moc"
