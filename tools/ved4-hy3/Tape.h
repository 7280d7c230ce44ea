// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

// Lines of an announcement file (<route>tp.csv) as the program's reader takes them: it ends a
// quoted text at the next double quote (there is no escape for one) and a bare text at the next
// comma, and a line break always ends the line.
namespace Tape {

// The text as one announcement can hold it: line breaks become blanks, and a text with a double
// quote that cannot go bare (it also holds a comma, or starts with the quote) loses its quotes,
// which are not spoken anyway.
QString writable(const QString &text);

// One line in Shift-JIS, ended by CR LF: the text in double quotes, or bare when it holds one.
// text must be writable() and representable in Shift-JIS.
QByteArray line(const QString &text, int stepFlag, int soundFlag);

} // namespace Tape
