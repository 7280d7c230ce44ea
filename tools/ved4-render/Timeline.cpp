// SPDX-License-Identifier: MIT
#include "Timeline.h"

#include <QPushButton>

#include <memory>

#include "Trip.h"
#include "app/Windows.h"
#include "core/DataIo.h"
#include "core/Form1.h"
#include "core/frmCtl.h"
#include "display/ChimeiCtl_C2.h"

namespace Render {

namespace {

std::function<void()> click(QAbstractButton *button)
{
    return [button] { button->click(); };
}

QAbstractButton *buttonFor(frmCtl *ctl, Step::Kind kind)
{
    switch (kind) {
    case Step::Kind::Next:
        return ctl->Command2(1);
    case Step::Kind::Back:
        return ctl->Command2(0);
    case Step::Kind::Tape:
        return ctl->cmdTapeNext;
    case Step::Kind::TapeBack:
        return ctl->cmdTapeBack;
    case Step::Kind::Clear:
        return ctl->Check1;
    }
    return nullptr;
}

} // namespace

QList<Action> buildTimeline(const Options &options, const std::function<void(const QString &)> &fail, Trip *trip)
{
    frmCtl *ctl = Windows::ctl();
    ChimeiCtl_C2 *chimei = Windows::form1()->ChimeiCtl;
    QList<Action> actions;
    auto now = [&actions](std::function<void()> run) { actions << Action{0, std::move(run)}; };

    if (options.backlight >= 0)
        now(click(ctl->Option4(options.backlight)));
    // Late-night fares are read at every display update, so they go in before route setting.
    now([ctl, on = options.lateNight] { ctl->Check2->setChecked(on); });

    // Keypad: "系統", the digits, then "区間" and its digits when one is given, then "リセット".
    now(click(ctl->CommandButton1(10)));
    for (QChar c : options.route)
        now(click(ctl->CommandButton1(c.digitValue())));
    now(click(ctl->CommandButton1(11)));
    for (QChar c : options.section)
        now(click(ctl->CommandButton1(c.digitValue())));

    // Names passed on the way to the stop asked for do not wait before they scroll: the display
    // gets its start wait (the control panel's ｽｸﾛｰﾙ間隔) back just before the last step.
    const int startRow = DataIo::startSectionFromText(options.section);
    const int target = options.stop > 0 ? options.stop : startRow;
    const int count = std::abs(target - startRow);
    auto savedWait = std::make_shared<int>(chimei->ScrollStartWait());
    auto restoreWait = [chimei, savedWait] { chimei->setScrollStartWait(*savedWait); };
    if (count > 0)
        now([chimei, savedWait] {
            *savedWait = chimei->ScrollStartWait();
            chimei->setScrollStartWait(0);
        });
    if (trip)
        now([trip] { trip->switchOn(); });
    now(click(ctl->Command1(1)));

    now([ctl, fail, trip, route = options.route, target] {
        if (ctl->route().StopCount <= 0 || !ctl->Command2(1)->isEnabled())
            fail(QStringLiteral("route setting did not complete"));
        else if (target > ctl->route().StopCount)
            fail(QStringLiteral("route %1 has %2 stops; --stop %3 is past its last stop")
                     .arg(route)
                     .arg(ctl->route().StopCount)
                     .arg(target));
        else if (trip)
            trip->started(fail);
    });
    QPushButton *towards = ctl->Command2(target > startRow ? 1 : 0);
    for (int i = 0; i < count; ++i) {
        const bool last = i == count - 1;
        now([towards, last, restoreWait] {
            if (last)
                restoreWait();
            towards->click();
        });
    }

    for (const Step &step : options.steps)
        actions << Action{step.atNs, click(buttonFor(ctl, step.kind))};
    return actions;
}

} // namespace Render
