// SPDX-License-Identifier: MIT
#include "app/SettingsCopy.h"

#include <cstdio>

#include "app/IniFileWindows.h"
#include "base/SettingsLock.h"
#include "supportlib/MsgBox.h"

namespace SettingsCopy {

// True means only that start-up goes on, not that the lock was obtained: after Ignore it is still
// held by the other copy, so callers look at lock.state() before writing the file themselves.
bool settle(SettingsLock &lock)
{
    while (lock.acquire() == SettingsLock::State::HeldByOther) {
        const QString text = lock.heldText();
        // A copy, since replace() changes the string in place and the box still needs the line
        // breaks.
        QString line = text;
        std::fprintf(stderr, "ved4: %s\n", qPrintable(line.replace(QStringLiteral("\r\n"), QStringLiteral(" "))));
        const QMessageBox::StandardButton choice =
            MsgBox::show(nullptr, text, QString(), QMessageBox::Warning,
                         QMessageBox::Retry | QMessageBox::Ignore | QMessageBox::Abort);
        if (choice == QMessageBox::Retry)
            continue;
        if (choice == QMessageBox::Abort)
            return false;
        // Ignore, or the box closed: on as before, the other copy's file left alone.
        mdlIniIoEx::setHeldElsewhere(lock.settingsPath());
        return true;
    }
    return true;
}

} // namespace SettingsCopy
