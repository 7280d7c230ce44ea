// SPDX-License-Identifier: MIT
#pragma once

class SettingsLock;

namespace SettingsCopy {

// The settings file at start-up. Held by another live copy, the user chooses in a box that says
// which file and which copy holds it: 再試行 tries again (once the other copy is closed), 無視
// runs without writing the file (mdlIniIoEx::setHeldElsewhere), 中止 ends this copy. False when
// this copy is to end; the lock is then not held.
bool settle(SettingsLock &lock);

} // namespace SettingsCopy
