// SPDX-License-Identifier: MIT
// Keyboard driving: every key clicks its control-panel button on both windows, so it does what
// the click does (handler, sounds, refusals); the keys show in the tooltips.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "common/ProgramTest.h"
#include "common/TestSupport.h"
#include "core/CtlKeys.h"
#include "core/DataIo.h"
#include "core/Form1.h"
#include "core/Windows.h"
#include "core/frmCtl.h"
#include "display/V_Edavo.h"
#include "route/FareFile.h"
#include "settings/frmOption.h"
#include "sound/RecordingBackend.h"

namespace {

// Fixture with the program started, a four-stop route 12 on disk and the keypad panel in front.
// Tests send keys to either window, then read the buttons' clicks, the panel's labels or the
// current stop.
class Keys : public TestSupport::ProgramTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_data.isValid());
        QList<StopRecord> stops;
        for (int r = 1; r <= 4; ++r) {
            StopRecord s;
            s.Chimei = QStringLiteral("停留所%1").arg(r);
            // Each fare encodes its stop and column, so a displayed value tells which stop is
            // showing: stop 2, column 1 gives 201.
            for (int k = 1; k <= 40; ++k)
                s.Fare[k] = qint16(100 * r + k);
            stops << s;
        }
        ASSERT_TRUE(FareFile::write(m_data.filePath(QStringLiteral("12.hy3")), stops));
        startProgram();
        // A fatal assertion inside startProgram only returns from that function, so this check
        // stops SetUp before the windows are used.
        ASSERT_FALSE(HasFatalFailure());
        opt->Text2(0)->setText(m_data.path());
        // The tests compare sound logs, so some sounds need a real file. Without one, two empty
        // logs would match and prove nothing.
        const QString tone = TestSupport::fixture(QStringLiteral("../sound/fixtures/tone250.wav"));
        for (int i : {0, 1, 7})
            opt->txtSelectSound(i)->setText(tone);
        ctl->Frame1_DblClick(0); // the keypad in front
    }

    // Finds a button by its object name, index included, as in "Command2(1)". The result is null
    // when no such button exists.
    QAbstractButton *button(const QString &name) const { return ctl->findChild<QAbstractButton *>(name); }

    // What the operator did, and what came of it.
    struct Outcome
    {
        QStringList sounds;
        QString route, section;
        int curStop = 0;
        QString cell1;
        bool cleared = false;
        // Compares every field, so a field added here joins the key and mouse comparison. The
        // initializer list in run() must follow the same order.
        bool operator==(const Outcome &) const = default;
    };
    // The recorder is created before the act, so the log holds only that act's sounds. The other
    // fields are the state afterwards, not a change, so two runs compare fairly only from
    // equivalent starting states.
    Outcome run(const std::function<void()> &act)
    {
        RecordingBackend media;
        act();
        return {media.log,
                ctl->Label2(0)->text(),
                ctl->Label2(2)->text(),
                Windows::ctl()->route().CurStop,
                form->Degit(1)->Value().toString(),
                ctl->Check1->isChecked()};
    }

    QTemporaryDir m_data;
};

TEST_F(Keys, EveryKeyClicksItsButtonOnBothWindows)
{
    TestSupport::MessageBoxRecorder boxes; // リセット without a route says so
    for (QWidget *window : {static_cast<QWidget *>(form), static_cast<QWidget *>(ctl)}) {
        for (const CtlKeys::Binding &b : CtlKeys::bindings()) {
            // The Enter binding names no index because its target depends on the panel in front.
            // SetUp leaves the keypad there, hence index 1.
            const QString name = b.button == QLatin1String("Command1") ? QStringLiteral("Command1(1)") : b.button;
            QAbstractButton *target = button(name);
            ASSERT_NE(target, nullptr) << name.toStdString();
            // A disabled button ignores clicks, and with no route set the step buttons are
            // disabled. The parent is enabled too, since a child of a disabled widget stays
            // disabled. This is repeated for each key, as an earlier one may have changed it.
            target->setEnabled(true);
            target->parentWidget()->setEnabled(true);
            QSignalSpy clicks(target, &QAbstractButton::clicked);
            QTest::keyClick(window, Qt::Key(b.key));
            EXPECT_EQ(clicks.size(), 1) << window->objectName().toStdString() << " " << b.label.toStdString();
            if (name == QLatin1String("Check1") && ctl->Check1->isChecked())
                ctl->Check1->click(); // back from the clear display, for the keys after it
        }
    }
}

TEST_F(Keys, AKeyDoesWhatItsClickDoes)
{
    // The sequence enters route 12, sets it, steps from stop 0 to 1 to 2, goes back to 1 and then
    // clears the display.
    const QList<std::pair<int, const char *>> trip = {
        {Qt::Key_R, "CommandButton1(10)"}, {Qt::Key_1, "CommandButton1(1)"}, {Qt::Key_2, "CommandButton1(2)"},
        {Qt::Key_S, "CommandButton1(11)"}, {Qt::Key_Return, "Command1(1)"},  {Qt::Key_Right, "Command2(1)"},
        {Qt::Key_Space, "Command2(1)"},    {Qt::Key_Left, "Command2(0)"},    {Qt::Key_C, "Check1"},
    };
    Windows::ctl()->route().CurStop = 0;
    const Outcome byMouse = run([&] {
        for (const auto &[key, name] : trip)
            click(QString::fromLatin1(name));
    });
    // Guards the comparison below: two runs that both did nothing would also be equal.
    ASSERT_TRUE(byMouse.cleared);
    ASSERT_FALSE(byMouse.sounds.isEmpty());
    // Released outside run(), so its sounds stay out of both logs. Otherwise the second run's C
    // would uncheck the box instead of checking it.
    click(QStringLiteral("Check1"));
    const Outcome byKeys = run([&] {
        for (const auto &[key, name] : trip)
            QTest::keyClick(ctl, Qt::Key(key));
    });
    EXPECT_EQ(byKeys.sounds, byMouse.sounds);
    EXPECT_EQ(byKeys.route, QStringLiteral("12"));
    EXPECT_EQ(byKeys.curStop, 1);
    EXPECT_TRUE(byKeys == byMouse);
}

TEST_F(Keys, WhatTheMouseCannotReachNeitherCanTheKey)
{
    TestSupport::MessageBoxRecorder boxes;
    // No route yet: the step buttons are disabled.
    QTest::keyClick(form, Qt::Key_Right);
    EXPECT_EQ(Windows::ctl()->route().CurStop, 0);
    EXPECT_FALSE(ctl->Check1->isChecked());
    QTest::keyClick(form, Qt::Key_C);
    EXPECT_FALSE(ctl->Check1->isChecked());

    // The list panel in front: the keypad's keys do nothing, Enter is the list panel's リセット.
    ctl->Frame1_DblClick(1);
    const Outcome listFront = run([&] {
        for (int key : {Qt::Key_R, Qt::Key_1, Qt::Key_S, Qt::Key_Backspace})
            QTest::keyClick(ctl, Qt::Key(key));
    });
    EXPECT_TRUE(listFront.sounds.isEmpty());
    EXPECT_TRUE(listFront.route.isEmpty());
    // Spies on both reset buttons show that Enter reaches the one in front and not the other as
    // well, even when pressed in the other window.
    QSignalSpy listReset(ctl->Command1(0), &QAbstractButton::clicked);
    QSignalSpy keypadReset(ctl->Command1(1), &QAbstractButton::clicked);
    QTest::keyClick(form, Qt::Key_Enter);
    EXPECT_EQ(listReset.size(), 1);
    EXPECT_EQ(keypadReset.size(), 0);
}

TEST_F(Keys, BackspaceTakesADigitOffAndSounds)
{
    for (int key : {Qt::Key_R, Qt::Key_1, Qt::Key_2, Qt::Key_3})
        QTest::keyClick(ctl, Qt::Key(key));
    const Outcome back = run([&] { QTest::keyClick(form, Qt::Key_Backspace); });
    EXPECT_EQ(back.route, QStringLiteral("12"));
    // The reference click also enters a 4, so the field holds at most three digits afterwards. The
    // four Backspaces below therefore include one on an empty field.
    EXPECT_EQ(back.sounds, run([&] { click(QStringLiteral("CommandButton1(4)")); }).sounds);
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(ctl, Qt::Key_Backspace);
    EXPECT_EQ(ctl->Label2(0)->text(), QString());
    // The section field after 区間.
    for (int key : {Qt::Key_S, Qt::Key_4, Qt::Key_5, Qt::Key_Backspace})
        QTest::keyClick(ctl, Qt::Key(key));
    EXPECT_EQ(ctl->Label2(2)->text(), QStringLiteral("4"));
}

TEST_F(Keys, AFocusedScrollBarKeepsItsArrowsAndHeldKeysDoNotRepeat)
{
    setRouteByKeypad(QStringLiteral("12"), QString());
    ASSERT_EQ(Windows::ctl()->route().CurStop, 0);
    QScrollBar *speed = ctl->HScroll1(0);
    speed->setValue(100);
    QTest::keyClick(speed, Qt::Key_Left);
    EXPECT_NE(speed->value(), 100);
    EXPECT_EQ(Windows::ctl()->route().CurStop, 0) << "the arrow went to the scroll bar";
    QTest::keyClick(speed, Qt::Key_Space);
    EXPECT_EQ(Windows::ctl()->route().CurStop, 1) << "the other keys still drive";

    // QTest::keyClick sends no repeats, so the event is built by hand with its last argument,
    // auto-repeat, true. The stop is 1 of 0 to 3, so a step taken by mistake would show as 2.
    QKeyEvent held(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(form, &held);
    EXPECT_EQ(Windows::ctl()->route().CurStop, 1);
    // With Ctrl, Alt or Meta a key is not ours.
    QTest::keyClick(form, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(Windows::ctl()->route().CurStop, 1);
}

TEST_F(Keys, TooltipsNameTheKeys)
{
    // A button with two keys lists both. Both reset buttons show Enter, although it clicks only
    // the one in front.
    const std::pair<const char *, const char *> tips[] = {
        {"Command2(1)", "→ / Space"},
        {"Command2(0)", "←"},
        {"CommandButton1(7)", "7"},
        {"CommandButton1(10)", "R"},
        {"Command1(0)", "Enter"},
        {"Command1(1)", "Enter"},
        {"Check1", "C"},
        {"cmdTapeStop", "Delete"},
    };
    for (const auto &[name, keys] : tips)
        EXPECT_EQ(button(QString::fromLatin1(name))->toolTip(), QStringLiteral("キー: ") + QString::fromUtf8(keys))
            << name;
}

} // namespace
