// SPDX-License-Identifier: MIT
#include "supportlib/MsgBox.h"

#include "base/AppInfo.h"

namespace MsgBox {

namespace {
Hook &currentHook()
{
    static Hook hook;
    return hook;
}
} // namespace

QMessageBox::StandardButton show(QWidget *parent, const QString &text, const QString &title, QMessageBox::Icon icon,
                                 QMessageBox::StandardButtons buttons)
{
    // The title is settled before the hook is looked at, so a hook sees the same title the box
    // would show.
    Request request{text, title.isEmpty() ? AppInfo::title() : title, icon, buttons};
    if (const Hook &hook = currentHook())
        return hook(request);
    QMessageBox box(icon, request.title, request.text, buttons, parent);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

Hook setHook(Hook hook)
{
    // A moved-from std::function has an unspecified value, so the assignment below must follow at
    // once.
    Hook previous = std::move(currentHook());
    currentHook() = std::move(hook);
    return previous;
}

} // namespace MsgBox
