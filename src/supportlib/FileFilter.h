// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QStringList>

// A Windows filter list ("description\0pattern\0...\0\0", Shift-JIS, patterns ";"-separated) as
// Qt name filters "description (patterns)", each pattern matching without regard to case.
QStringList qtNameFilters(const QByteArray &filter);
