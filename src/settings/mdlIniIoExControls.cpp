// SPDX-License-Identifier: MIT
#include "settings/mdlIniIoExControls.h"

#include "settings/mdlIniIoEx.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QScrollBar>

#include <limits>

namespace mdlIniIoEx::Controls {

// Moves stored numbers into controls and reads them back as 16-bit values. The setters for check
// boxes, lists and scroll bars test the number first; one that does not fit raises an error
// through RaiseError, leaves the control as it was and returns false. Option groups cannot refuse:
// unclear flags fall back to a default choice.
void refuse(const QString &control, qint64 value)
{
    RaiseError(ErrorNumber::InvalidPropertyValue,
               QStringLiteral("プロパティの値が不正です。（%1 = %2）").arg(control).arg(value));
}

bool setCheck(QAbstractButton *box, qint32 value)
{
    if (value != 0 && value != 1) {
        refuse(box->objectName(), value);
        return false;
    }
    box->setChecked(value == 1);
    return true;
}

qint16 checkState(const QAbstractButton *box)
{
    return box->isChecked() ? 1 : 0;
}

bool setList(QComboBox *list, qint32 value)
{
    // With three entries, -1 to 2 pass and 3 is refused; an empty list takes only -1.
    if (value < -1 || value >= list->count()) {
        refuse(list->objectName(), value);
        return false;
    }
    list->setCurrentIndex(value);
    return true;
}

qint16 listIndex(const QComboBox *list)
{
    return qint16(list->currentIndex());
}

void setExclusive(const std::vector<std::pair<QAbstractButton *, qint32>> &group, int defaultPosition)
{
    int chosen = -1;
    int selecting = 0;
    int pos = 0;
    for (const auto &[button, flag] : group) {
        if (flag != 0) {
            chosen = pos;
            ++selecting;
        }
        ++pos;
    }
    // Flags 0, -1, 0 give one selection and chosen = 1. Flags -1, -1 count two, so the position
    // found in the loop is replaced by the default.
    if (selecting != 1)
        chosen = defaultPosition;
    // Set in the given order; unchecking the checked button of an exclusive group does nothing,
    // checking the chosen one unchecks the others, so every order ends with exactly the choice.
    pos = 0;
    for (const auto &[button, flag] : group) {
        Q_UNUSED(flag);
        button->setChecked(pos == chosen);
        ++pos;
    }
}

qint16 optionFlag(const QAbstractButton *button)
{
    // A selected option is stored as -1, unlike the 1 of checkState; setExclusive accepts any
    // non-zero flag.
    return button->isChecked() ? -1 : 0;
}

bool setScroll(QScrollBar *bar, qint32 value)
{
    // This test comes before the bar's own range so that a number such as 40000 is reported as an
    // overflow and not as an invalid property value.
    if (value < std::numeric_limits<qint16>::min() || value > std::numeric_limits<qint16>::max()) {
        RaiseError(ErrorNumber::Overflow,
                   QStringLiteral("オーバーフローしました。（%1 = %2）").arg(bar->objectName()).arg(value));
        return false;
    }
    // setValue would silently clamp a number outside the range, so it has to be caught here to be
    // reported.
    if (value < bar->minimum() || value > bar->maximum()) {
        refuse(bar->objectName(), value);
        return false;
    }
    bar->setValue(value);
    return true;
}

} // namespace mdlIniIoEx::Controls
