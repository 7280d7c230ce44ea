// SPDX-License-Identifier: MIT
// The program's windows on a real X desktop (openbox, or none): where they stand by the X server's
// own account, what the window manager was told, and how they answer a task bar's requests and a
// user's clicks and keys.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>

#include <functional>
#include <optional>

#include "Desktop.h"
#include "app/IniFileWindows.h"
#include "base/CtlSize.h"
#include "base/Twips.h"
#include "base/ViewSettings.h"
#include "common/ProgramTest.h"
#include "common/TableRows.h"
#include "common/TestSupport.h"
#include "core/DesktopWindow.h"
#include "core/Form1.h"
#include "core/frmCtl.h"
#include "settings/SettingsRecord.h"
#include "settings/frmOption.h"
#include "settings/mdlIniIoEx.h"

using Desktop::setup;
using Desktop::waitUntil;
using Desktop::x11;

namespace {

QString describe(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

xcb_window_t xid(const QWidget *w)
{
    return xcb_window_t(w->winId());
}

// The logical screen the program sees.
QRect screenArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// Counts the close requests that reach a window.
class CloseWatch : public QObject
{
public:
    explicit CloseWatch(QWidget *w) : m_w(w) { w->installEventFilter(this); }
    ~CloseWatch() override { m_w->removeEventFilter(this); }
    int closes = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Close)
            ++closes;
        return false;
    }

private:
    QWidget *m_w;
};

// Minimises the window as a task bar does, and tells whether the window manager did (it unmapped
// the window) and then whether the window came back, with `alsoBack` (normal, mapped, not
// minimised for the program either).
::testing::AssertionResult minimisedAndBack(QWidget *target, const QList<QWidget *> &alsoBack)
{
    const xcb_window_t w = xcb_window_t(target->winId());
    x11().watchMapping(w);
    const int before = x11().unmaps(w);
    x11().requestMinimise(w);
    if (!waitUntil([&] { return x11().unmaps(w) > before; }))
        return ::testing::AssertionFailure()
               << "the window manager did not minimise " << target->objectName().toStdString();
    QList<QWidget *> windows = alsoBack;
    windows.append(target);
    const bool back = waitUntil([&] {
        for (QWidget *window : windows) {
            const xcb_window_t x = xcb_window_t(window->winId());
            if (!x11().viewable(x) || x11().wmState(x) != 1 || window->isMinimized())
                return false;
        }
        return true;
    });
    if (!back)
        return ::testing::AssertionFailure() << "not all back after minimising " << target->objectName().toStdString();
    return ::testing::AssertionSuccess();
}

} // namespace

class DesktopProgram : public TestSupport::ProgramTest
{
protected:
    void SetUp() override {} // each test starts the program on the file it needs

    // Start-up as main() runs it: the start-up sequence, then the main window shows.
    void startAndShow()
    {
        startProgram();
        ASSERT_FALSE(HasFatalFailure());
        form->show();
        ASSERT_TRUE(waitUntil([this] { return x11().viewable(xid(form)) && x11().viewable(xid(ctl)); }))
            << "both windows mapped";
    }

    // Waits until the window's frame stands at that logical point, by the X server's account and by
    // the program's.
    ::testing::AssertionResult frameComesTo(QWidget *w, QPoint logical)
    {
        if (waitUntil([&] {
                return Desktop::atLogical(x11().frameOf(xid(w)).topLeft(), logical) &&
                       w->frameGeometry().topLeft() == logical;
            }))
            return ::testing::AssertionSuccess();
        const QPoint want = Desktop::toDevice(logical);
        return ::testing::AssertionFailure()
               << w->objectName().toStdString() << " frame at " << describe(x11().frameOf(xid(w))).toStdString()
               << " (the program says " << describe(w->frameGeometry()).toStdString() << "), not at " << want.x() << ","
               << want.y();
    }

    // Where a stored point brings the window's frame on this desktop, once the frame is known.
    static QPoint broughtTo(QWidget *w, QPoint stored)
    {
        // _NET_FRAME_EXTENTS: left, right, top, bottom; the program knows its frame once it has read them.
        auto titled = [w] { return w->geometry().top() > w->frameGeometry().top(); };
        if (!waitUntil([w, titled] {
                const QList<quint32> extents = x11().cardinals(xid(w), "_NET_FRAME_EXTENTS");
                // Placed: the frame has the size it keeps (the panel's width is set again once framed).
                return DesktopWindow::placementSettled(w) &&
                       (!setup().windowManager || (extents.size() == 4 && (extents[2] == 0 || titled())));
            }))
            ADD_FAILURE() << "the window manager framed " << w->objectName().toStdString();
        const int title = w->geometry().top() - w->frameGeometry().top();
        return DesktopWindow::reachablePosition(QRect(stored, w->frameGeometry().size()), title, {screenArea()});
    }

    SettingsRecord recordWith(QPoint ctlTwips, QPoint formTwips)
    {
        SettingsRecord r = SettingsCodec::defaults({QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")), 0, 0});
        r.CtrlData.CtlLeft = ctlTwips.x();
        r.CtrlData.CtlTop = ctlTwips.y();
        r.Form.FormLeft = formTwips.x();
        r.Form.FormTop = formTwips.y();
        return r;
    }

    QTemporaryDir dir;
};

// --- start-up placement ------------------------------------------------------------------------

TEST_F(DesktopProgram, DefaultPlacesKeepThePanelWholeOnTheScreenAndApartOrInFront)
{
    startAndShow();
    ASSERT_FALSE(HasFatalFailure());
    const QRect screen(QPoint(0, 0), x11().screenSize());
    // The panel's frame at the bottom right corner, the main window's at the top left.
    ASSERT_TRUE(waitUntil([&] { return Desktop::inBottomRightCorner(x11().frameOf(xid(ctl)), screen); }))
        << "control panel frame " << describe(x11().frameOf(xid(ctl))).toStdString();
    ASSERT_TRUE(frameComesTo(form, QPoint(0, 0)));

    const QRect panel = x11().frameOf(xid(ctl)), main = x11().frameOf(xid(form));
    EXPECT_TRUE(screen.contains(panel)) << describe(panel).toStdString();
    const bool bothFit =
        screen.width() >= panel.width() + main.width() || screen.height() >= panel.height() + main.height();
    if (bothFit) {
        EXPECT_FALSE(panel.intersects(main))
            << describe(panel).toStdString() << " and " << describe(main).toStdString();
    } else {
        // In front: above the main window in the stacking order, once the main window has shown.
        ASSERT_TRUE(waitUntil([&] {
            const QList<xcb_window_t> order = x11().stacking();
            return order.indexOf(xid(ctl)) > order.indexOf(xid(form));
        })) << "the control panel comes in front of the main window";
    }
}

// --- stored positions --------------------------------------------------------------------------

using TestSupport::PrintTo;

struct Place
{
    const char *name;
    // Stored positions for a screen's work area (logical pixels; a few twips more or less are added,
    // as another program may store positions that are not whole pixels).
    QPoint (*ctl)(const QRect &area);
    QPoint (*form)(const QRect &area);
    bool ctlKept, formKept;
};

class DesktopPositions : public DesktopProgram, public ::testing::WithParamInterface<Place>
{
};

TEST_P(DesktopPositions, StoredPositionsComeBackExactlyAndAreWrittenBackUnchanged)
{
    const QRect area = screenArea();
    const QPoint ctlAt = GetParam().ctl(area), formAt = GetParam().form(area);
    const QPoint ctlTwips(ctlAt.x() * 15 + 4, ctlAt.y() * 15 - 3), formTwips(formAt.x() * 15 - 7, formAt.y() * 15 + 2);
    const QString in = dir.filePath(QStringLiteral("in.in4")), out = dir.filePath(QStringLiteral("out.in4"));
    const QByteArray stored = SettingsCodec::serialize(recordWith(ctlTwips, formTwips)).bytes;
    ASSERT_TRUE(TestSupport::writeAll(in, stored));
    useSettingsFile(in);
    startAndShow();
    ASSERT_FALSE(HasFatalFailure());

    // Kept where stored, or brought wholly onto the screen.
    const QPoint ctlShown = GetParam().ctlKept ? ctlAt : broughtTo(ctl, ctlAt);
    const QPoint formShown = GetParam().formKept ? formAt : broughtTo(form, formAt);
    EXPECT_NE(ctlShown == ctlAt, !GetParam().ctlKept);
    EXPECT_NE(formShown == formAt, !GetParam().formKept);
    ASSERT_TRUE(frameComesTo(ctl, ctlShown));
    ASSERT_TRUE(frameComesTo(form, formShown));
    const QRect screen(QPoint(0, 0), x11().screenSize());
    if (!GetParam().ctlKept) {
        EXPECT_TRUE(screen.contains(x11().frameOf(xid(ctl)))) << describe(x11().frameOf(xid(ctl))).toStdString();
    }
    if (!GetParam().formKept) {
        EXPECT_TRUE(screen.contains(x11().frameOf(xid(form)))) << describe(x11().frameOf(xid(form))).toStdString();
    }

    // An unchanged run writes back what it read, to the byte, where nothing had to be brought back;
    // else where the window stands.
    mdlIniIoEx::WriteIniFile(out);
    const SettingsRecord written = SettingsCodec::parse(TestSupport::readAll(out), SettingsRecord{}).record;
    const QPoint ctlWritten = GetParam().ctlKept ? ctlTwips : ctlShown * 15;
    const QPoint formWritten = GetParam().formKept ? formTwips : formShown * 15;
    EXPECT_EQ(QPoint(written.CtrlData.CtlLeft, written.CtrlData.CtlTop), ctlWritten);
    EXPECT_EQ(QPoint(written.Form.FormLeft, written.Form.FormTop), formWritten);
    if (GetParam().ctlKept && GetParam().formKept) {
        EXPECT_EQ(TestSupport::readAll(out).toHex(), stored.toHex());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Places, DesktopPositions,
    // Kept where the screen holds the whole window; else brought wholly onto it.
    ::testing::Values(Place{"on_the_screen", [](const QRect &a) { return QPoint(a.width() - 400, 10); },
                            [](const QRect &a) { return QPoint(5, a.height() - 340); }, true, true},
                      Place{"partly_beyond_the_right_and_left_edges",
                            [](const QRect &a) { return QPoint(a.right() + 1 - 100, a.height() / 3); },
                            [](const QRect &a) { return QPoint(-300, a.height() / 4); }, false, false},
                      Place{"partly_below_the_bottom_edge",
                            [](const QRect &a) { return QPoint(a.width() / 4, a.bottom() + 1 - 60); },
                            [](const QRect &a) { return QPoint(40, a.bottom() + 1 - 100); }, false, false},
                      Place{"title_bar_below_the_bottom_edge",
                            [](const QRect &a) { return QPoint(200, a.bottom() + 1 - 10); },
                            [](const QRect &) { return QPoint(5, 20); }, false, true},
                      Place{"far_off_every_screen", [](const QRect &) { return QPoint(40000, 321); },
                            [](const QRect &) { return QPoint(-20000, -30000); }, false, false}),
    [](const auto &info) { return std::string(info.param.name); });

// --- what the window manager is told -------------------------------------------------------------

namespace {

constexpr quint32 kMwmFunctions = 1, kMwmMove = 4, kMwmMinimize = 8, kMwmMaximize = 16, kMwmClose = 32;
constexpr quint32 kMwmDecorMinimize = 32, kMwmDecorMaximize = 64;

} // namespace

TEST_F(DesktopProgram, ControlPanelOffersCloseOnlyAndStaysOutOfTheTaskBar)
{
    startAndShow();
    ASSERT_FALSE(HasFatalFailure());
    const QList<quint32> motif = x11().cardinals(xid(ctl), "_MOTIF_WM_HINTS");
    ASSERT_GE(motif.size(), 3);
    EXPECT_TRUE(motif[0] & kMwmFunctions);
    EXPECT_EQ(motif[1], kMwmMove | kMwmClose);
    EXPECT_FALSE(motif[2] & (kMwmDecorMinimize | kMwmDecorMaximize));
    EXPECT_TRUE(x11().atoms(xid(ctl), "_NET_WM_STATE").contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")));
    EXPECT_FALSE(x11().atoms(xid(form), "_NET_WM_STATE").contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")))
        << "the main window is in the task bar";
    if (!setup().windowManager)
        return;

    // What the window manager made of it: a close box, a fixed size.
    const QStringList allowed = x11().atoms(xid(ctl), "_NET_WM_ALLOWED_ACTIONS");
    EXPECT_TRUE(allowed.contains(QStringLiteral("_NET_WM_ACTION_CLOSE")));
    EXPECT_FALSE(allowed.contains(QStringLiteral("_NET_WM_ACTION_RESIZE")));
    EXPECT_FALSE(allowed.contains(QStringLiteral("_NET_WM_ACTION_MAXIMIZE_HORZ")));

    // openbox minimises whatever the hints say; without a task-bar entry nothing would bring the
    // panel back, so it comes back by itself.
    EXPECT_TRUE(minimisedAndBack(ctl, {}));
}

TEST_F(DesktopProgram, OptionsDialogHasNoBoxesIgnoresCloseAndNeverLeavesTheProgramUnreachable)
{
    startAndShow();
    ASSERT_FALSE(HasFatalFailure());
    bool checked = false;
    TestSupport::whenModalAppears([&](QWidget *dialog) {
        auto finish = [&] {
            checked = true;
            opt->Command4->click();
        };
        EXPECT_EQ(dialog, opt);
        if (!waitUntil([&] { return x11().viewable(xid(opt)); })) {
            ADD_FAILURE() << "the dialog is mapped";
            return finish();
        }
        const QList<quint32> motif = x11().cardinals(xid(opt), "_MOTIF_WM_HINTS");
        EXPECT_GE(motif.size(), 3);
        if (motif.size() >= 3) {
            EXPECT_TRUE(motif[0] & kMwmFunctions) << "functions are given";
            EXPECT_EQ(motif[1] & (kMwmMinimize | kMwmMaximize | kMwmClose), 0u) << "no minimise, maximise or close";
            EXPECT_TRUE(motif[1] & kMwmMove);
            EXPECT_FALSE(motif[2] & (kMwmDecorMinimize | kMwmDecorMaximize));
        }
        EXPECT_TRUE(x11().atoms(xid(opt), "_NET_WM_STATE").contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")));
        EXPECT_FALSE(form->isEnabled());
        EXPECT_FALSE(ctl->isEnabled());

        // The window system's close does nothing.
        CloseWatch closes(opt);
        x11().requestClose(xid(opt), setup().windowManager);
        EXPECT_TRUE(waitUntil([&] { return closes.closes > 0; })) << "the close request arrived";
        EXPECT_TRUE(opt->isVisible() && x11().viewable(xid(opt)));

        if (setup().windowManager) {
            const QStringList allowed = x11().atoms(xid(opt), "_NET_WM_ALLOWED_ACTIONS");
            EXPECT_FALSE(allowed.contains(QStringLiteral("_NET_WM_ACTION_MAXIMIZE_HORZ")));
            EXPECT_FALSE(allowed.contains(QStringLiteral("_NET_WM_ACTION_RESIZE")));
            // Minimising the dialog, or the panel behind it, leaves neither out of reach while the
            // main window is disabled: both come back.
            EXPECT_TRUE(minimisedAndBack(opt, {ctl}));
            EXPECT_TRUE(minimisedAndBack(ctl, {opt}));
        }
        finish();
    });
    ctl->Command4->click(); // returns when the dialog has been left
    EXPECT_TRUE(checked);
    EXPECT_FALSE(opt->isVisible());
    EXPECT_TRUE(form->isEnabled());
    EXPECT_TRUE(ctl->isEnabled());
}

// --- the scroll bars ---------------------------------------------------------------------------

namespace {

QRect part(QScrollBar *bar, QStyle::SubControl sc)
{
    QStyleOptionSlider o;
    o.initFrom(bar);
    o.orientation = bar->orientation();
    o.minimum = bar->minimum();
    o.maximum = bar->maximum();
    o.sliderPosition = bar->sliderPosition();
    o.sliderValue = bar->value();
    o.singleStep = bar->singleStep();
    o.pageStep = bar->pageStep();
    o.upsideDown = bar->invertedAppearance();
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &o, sc, bar);
}

struct Input
{
    const char *name;
    std::function<bool(QScrollBar *)> act;
    std::optional<int> expected; // the value after it, from the middle value; none: larger than the middle
};

} // namespace

TEST_F(DesktopProgram, ScrollBarsGoTheWayTheirEndsSay)
{
    startAndShow();
    ASSERT_FALSE(HasFatalFailure());
    // Clicks go where the program thinks its controls are: wait until it agrees with the server.
    ASSERT_TRUE(waitUntil([&] {
        const QRect frame = x11().frameOf(xid(ctl));
        return Desktop::inBottomRightCorner(frame, QRect(QPoint(0, 0), x11().screenSize())) &&
               Desktop::atLogical(frame.topLeft(), ctl->frameGeometry().topLeft());
    }));
    auto key = [](const char *k) {
        return [k](QScrollBar *bar) {
            bar->window()->activateWindow();
            bar->setFocus();
            return waitUntil([bar] { return QApplication::focusWidget() == bar; }) &&
                   Desktop::xdotool({QStringLiteral("key"), QString::fromLatin1(k)});
        };
    };
    for (int index : {0, 1}) {
        QScrollBar *bar = ctl->HScroll1(index);
        const int middle = (bar->minimum() + bar->maximum()) / 2;
        const Input inputs[] = {
            {"left_arrow",
             [](QScrollBar *b) { return Desktop::clickAt(b, part(b, QStyle::SC_ScrollBarSubLine).center()); },
             middle + 1},
            {"right_arrow",
             [](QScrollBar *b) { return Desktop::clickAt(b, part(b, QStyle::SC_ScrollBarAddLine).center()); },
             middle - 1},
            {"left_of_the_thumb",
             [](QScrollBar *b) {
                 return Desktop::clickAt(b, part(b, QStyle::SC_ScrollBarSlider).center() -
                                                QPoint(part(b, QStyle::SC_ScrollBarSlider).width() / 2 + 3, 0));
             },
             middle + bar->pageStep()},
            {"right_of_the_thumb",
             [](QScrollBar *b) {
                 return Desktop::clickAt(b, part(b, QStyle::SC_ScrollBarSlider).center() +
                                                QPoint(part(b, QStyle::SC_ScrollBarSlider).width() / 2 + 3, 0));
             },
             middle - bar->pageStep()},
            {"key_left", key("Left"), middle + 1},
            {"key_right", key("Right"), middle - 1},
            {"key_home", key("Home"), bar->maximum()},
            {"key_end", key("End"), bar->minimum()},
            {"key_up", key("Up"), middle + 1},
            {"key_down", key("Down"), middle - 1},
            {"key_page_up", key("Page_Up"), middle + bar->pageStep()},
            {"key_page_down", key("Page_Down"), middle - bar->pageStep()},
            {"wheel_up",
             [](QScrollBar *b) { return Desktop::clickAt(b, part(b, QStyle::SC_ScrollBarSlider).center(), 4); },
             std::nullopt},
            {"drag_the_thumb_left",
             [](QScrollBar *b) {
                 const QPoint from = Desktop::toDevice(b->mapToGlobal(part(b, QStyle::SC_ScrollBarSlider).center()));
                 return Desktop::xdotool({QStringLiteral("mousemove"), QString::number(from.x()),
                                          QString::number(from.y()), QStringLiteral("mousedown"), QStringLiteral("1"),
                                          QStringLiteral("mousemove"),
                                          QString::number(from.x() - int(20 * setup().scale)),
                                          QString::number(from.y()), QStringLiteral("mouseup"), QStringLiteral("1")});
             },
             std::nullopt},
        };
        for (const Input &input : inputs) {
            SCOPED_TRACE(bar->objectName().toStdString() + " " + input.name);
            bar->setValue(middle);
            const int thumbBefore = part(bar, QStyle::SC_ScrollBarSlider).center().x();
            ASSERT_TRUE(input.act(bar));
            const bool arrived = waitUntil(
                [&] { return input.expected ? bar->value() == *input.expected : bar->value() > middle; }, 5000);
            EXPECT_TRUE(arrived) << "value " << bar->value() << " from " << middle;
            EXPECT_EQ(ctl->Label1(index)->text(), QString::number(bar->value()));
            // A larger value sits further left.
            const int thumbAfter = part(bar, QStyle::SC_ScrollBarSlider).center().x();
            if (bar->value() > middle + 50) {
                EXPECT_LT(thumbAfter, thumbBefore);
            } else if (bar->value() < middle - 50) {
                EXPECT_GT(thumbAfter, thumbBefore);
            }
        }
    }
}

// --- the control panel's width -------------------------------------------------------------------

class DesktopPanelWidth : public DesktopProgram, public ::testing::WithParamInterface<bool>
{
};

// The frame's width, by the program's account in twips and by the X server's in its pixels.
static ::testing::AssertionResult frameWidthIs(QWidget *ctl, int twips)
{
    const int pixels = twips / 15;
    auto serverWidth = [ctl] { return x11().frameOf(xid(ctl)).width(); };
    if (waitUntil([&] {
            return Twips::fromPixels(ctl->frameGeometry().width()) == twips &&
                   qAbs(serverWidth() - pixels * setup().scale) <= setup().scale;
        }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "frame " << Twips::fromPixels(ctl->frameGeometry().width())
                                         << " twips wide, " << serverWidth() << " on the server, not " << twips;
}

TEST_P(DesktopPanelWidth, FrameIsAsWideAtStartUpAsAfterTheToggle)
{
    const bool open = GetParam();
    SettingsRecord r = recordWith(QPoint(15 * 100, 15 * 80), QPoint(0, 0));
    r.CtrlData.PreviewOpen = open ? 1 : 0;
    const QString in = dir.filePath(QStringLiteral("in.in4"));
    ASSERT_TRUE(TestSupport::writeAll(in, SettingsCodec::serialize(r).bytes));
    useSettingsFile(in);
    startAndShow();
    ASSERT_FALSE(HasFatalFailure());
    const int openTwips = CtlSize::kOpenWidthTwips, closedTwips = CtlSize::kClosedWidthTwips;
    EXPECT_TRUE(frameWidthIs(ctl, open ? openTwips : closedTwips)) << "at start-up";
    ctl->Check4->click();
    EXPECT_TRUE(frameWidthIs(ctl, open ? closedTwips : openTwips)) << "after one click";
    ctl->Check4->click();
    EXPECT_TRUE(frameWidthIs(ctl, open ? openTwips : closedTwips)) << "after two clicks";
}

// ">>" at the bottom right corner, where start-up puts the panel: it grows to the left, and "<<"
// gives the corner back.
TEST_F(DesktopProgram, PreviewOpensTowardsTheSideWithRoom)
{
    startAndShow();
    ASSERT_FALSE(HasFatalFailure());
    const QRect screen(QPoint(0, 0), x11().screenSize());
    auto inCorner = [&](int twips) {
        const QRect frame = x11().frameOf(xid(ctl));
        return Desktop::inBottomRightCorner(frame, screen) &&
               qAbs(frame.width() - twips / 15.0 * setup().scale) <= setup().scale &&
               Desktop::atLogical(frame.topLeft(), ctl->frameGeometry().topLeft());
    };
    ASSERT_TRUE(waitUntil([&] { return inCorner(CtlSize::kClosedWidthTwips); }))
        << "control panel frame " << describe(x11().frameOf(xid(ctl))).toStdString();
    ASSERT_TRUE(Desktop::clickAt(ctl->Check4, ctl->Check4->rect().center()));
    EXPECT_TRUE(waitUntil([&] { return ctl->Check4->isChecked() && inCorner(CtlSize::kOpenWidthTwips); }))
        << "opened: " << describe(x11().frameOf(xid(ctl))).toStdString();
    ASSERT_TRUE(Desktop::clickAt(ctl->Check4, ctl->Check4->rect().center()));
    EXPECT_TRUE(waitUntil([&] { return !ctl->Check4->isChecked() && inCorner(CtlSize::kClosedWidthTwips); }))
        << "closed: " << describe(x11().frameOf(xid(ctl))).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Preview, DesktopPanelWidth, ::testing::Values(false, true),
                         [](const auto &info) { return std::string(info.param ? "open" : "closed"); });

// --- dragging the unit -------------------------------------------------------------------------

// A click of no length on the unit right after a scale was chosen in its menu: the window manager
// may take the move's start after the button is up already; the unit must not follow the pointer.
TEST_F(DesktopProgram, ClickWithoutLengthAfterTheViewMenuLeavesNoMoveRunning)
{
    startAndShow();
    ASSERT_FALSE(HasFatalFailure());
    ViewSettings two = form->view();
    two.scale = 2;
    form->applyView(two);
    ASSERT_TRUE(frameComesTo(form, QPoint(0, 0)));
    const QPoint surface(20, 10); // the panel picture: no cell, label or name display
    ASSERT_EQ(form->childAt(surface), nullptr);

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const int scale = round == 1 ? 1 : 2;
        ASSERT_TRUE(Desktop::clickAt(form, surface, 3));
        ASSERT_TRUE(waitUntil([&] { return form->MnuForm->isVisible(); })) << "the context menu";
        ASSERT_TRUE(
            Desktop::clickAt(form->MnuForm, form->MnuForm->actionGeometry(form->MnuView->menuAction()).center()));
        ASSERT_TRUE(waitUntil([&] { return form->MnuView->isVisible(); })) << "the view menu";
        QAction *item = form->MnuView->findChild<QAction *>(QStringLiteral("MnuViewScale(%1)").arg(scale));
        ASSERT_TRUE(Desktop::clickAt(form->MnuView, form->MnuView->actionGeometry(item).center()));
        ASSERT_TRUE(waitUntil([&] { return form->view().scale == scale && !form->MnuForm->isVisible(); }));

        // Pressed and released at once, then the pointer goes away with no button held.
        const QRect before = x11().frameOf(xid(form));
        ASSERT_TRUE(Desktop::clickAt(form, surface));
        ASSERT_TRUE(Desktop::xdotool(
            {QStringLiteral("mousemove_relative"), QStringLiteral("--"), QStringLiteral("150"), QStringLiteral("90")}));
        ASSERT_TRUE(Desktop::xdotool(
            {QStringLiteral("mousemove_relative"), QStringLiteral("--"), QStringLiteral("40"), QStringLiteral("30")}));
        EXPECT_FALSE(waitUntil([&] { return x11().frameOf(xid(form)).topLeft() != before.topLeft(); }, 1500))
            << "the unit followed the pointer to " << describe(x11().frameOf(xid(form))).toStdString();
        // Whatever moved it, put it back for the next round.
        form->move(0, 0);
        ASSERT_TRUE(frameComesTo(form, QPoint(0, 0)));
    }

    // A real drag still moves it.
    const QPoint from = Desktop::toDevice(form->mapToGlobal(surface));
    ASSERT_TRUE(Desktop::xdotool(
        {QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()), QStringLiteral("mousedown"),
         QStringLiteral("1"), QStringLiteral("sleep"), QStringLiteral("0.2"), QStringLiteral("mousemove"),
         QString::number(from.x() + 60), QString::number(from.y() + 40), QStringLiteral("sleep"), QStringLiteral("0.2"),
         QStringLiteral("mousemove"), QString::number(from.x() + 120), QString::number(from.y() + 80),
         QStringLiteral("sleep"), QStringLiteral("0.2"), QStringLiteral("mouseup"), QStringLiteral("1")}));
    EXPECT_TRUE(waitUntil([&] { return x11().frameOf(xid(form)).topLeft() != QPoint(0, 0); }))
        << "a drag moves the unit";
}
