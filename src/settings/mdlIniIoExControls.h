// SPDX-License-Identifier: MIT
#pragma once

// Putting stored values into controls the way the controls take them: through their ordinary
// setters (so every reaction to the change runs, no signal is blocked), refusing what the
// control cannot hold with the error of mdlIniIoEx::RaiseError. Each setter returns false when
// it refused; the caller then stops.

#include <QtGlobal>

#include <utility>
#include <vector>

class QAbstractButton;
class QComboBox;
class QScrollBar;
class QString;

namespace mdlIniIoEx::Controls {

// A check box from a check state: 0 or 1, anything else refused.
bool setCheck(QAbstractButton *box, qint32 value);
qint16 checkState(const QAbstractButton *box);

// A drop-down list from a list index: -1 (nothing selected) up to its last entry.
bool setList(QComboBox *list, qint32 value);
qint16 listIndex(const QComboBox *list);

// A group of option buttons, given in the order they are to be set, with their stored flags and
// the position (in that order) of the group's default option. A group shows exactly one
// selected option: when the flags select exactly one (any non-zero flag selects, -1 as stored),
// that one; when they select none or more than one, the default. GetOptionInfo then writes the
// shown choice, so the odd pair does not come back.
void setExclusive(const std::vector<std::pair<QAbstractButton *, qint32>> &group, int defaultPosition);
qint16 optionFlag(const QAbstractButton *button);

// A scroll bar from a stored 32-bit number, taken as 16 bits as the bar's value is: a number
// beyond 16 bits is an overflow, one outside the bar's range is refused.
bool setScroll(QScrollBar *bar, qint32 value);

// "プロパティの値が不正です。（name = value）", raised as InvalidPropertyValue.
void refuse(const QString &control, qint64 value);

} // namespace mdlIniIoEx::Controls
