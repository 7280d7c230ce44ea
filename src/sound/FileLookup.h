// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace FileLookup {

// The file at path, found exactly, then with its name in any case (files made on a system that
// ignores case: "chime.WAV" for "Chime.wav"). Empty when there is none.
QString find(const QString &path);

} // namespace FileLookup
