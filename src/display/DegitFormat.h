// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QVariant>

namespace DegitFormat {

// The text the lit layer draws: the value after zero handling, zero fill and shift, cut to its
// last Keta characters (shorter texts are not padded; DegitText pads them).
QString shownText(const QVariant &value, int ZeroMode, int FillZero, int Shift, int Keta);

} // namespace DegitFormat
