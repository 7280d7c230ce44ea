// SPDX-License-Identifier: MIT
// The text of the lit layer of V_Edavo: zero handling, zero fill, shift, last Keta characters.
#include "V_Edavo.h"
#include "display/DegitFormat.h"

#include <QLocale>

#include <cmath>
#include <optional>

namespace {

// The number a value reads as: a number, or a text that reads as one. The empty text and a text
// of blanks are not numbers.
std::optional<double> numeric(const QVariant &value)
{
    // Number types convert directly; other values are judged by their text, so the string "12"
    // counts as a number too.
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? -1.0 : 0.0; // a boolean True counts as -1, as in the design's language
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Float:
    case QMetaType::Double:
        return value.toDouble();
    default:
        break;
    }
    if (!value.canConvert<QString>())
        return std::nullopt;
    QString text = value.toString().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (text.startsWith(QLatin1Char('+')))
        text.remove(0, 1);
    bool ok = false;
    // The C locale keeps the decimal point the same whatever the system's language setting;
    // infinities and NaN are refused below.
    const double d = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

bool isEmptyText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return true;
    // A text of blanks is not empty here, and numeric() rejects it too, so zero handling leaves it
    // as it is.
    return value.typeId() == QMetaType::QString && value.toString().isEmpty();
}

QString plainText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Float:
    case QMetaType::Double: {
        const double d = value.toDouble();
        // Whole values print without decimals or exponent, 5.0 as "5"; the bound also keeps the
        // cast within 64 bits.
        if (d == std::floor(d) && std::fabs(d) < 1e15)
            return QString::number(static_cast<qint64>(d));
        return QString::number(d, 'g', 15);
    }
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return value.toString();
    }
}

} // namespace

QString DegitFormat::shownText(const QVariant &value, int ZeroMode, int FillZero, int Shift, int Keta)
{
    QVariant v = value;
    // The tests are made on the original value, before the switch replaces v.
    const auto number = numeric(v);
    const bool zero = number && *number == 0.0;
    const bool minusOne = number && *number == -1.0;
    const bool empty = isEmptyText(v);

    switch (ZeroMode) {
    case 0:
        if (zero || empty)
            v = QString();
        break;
    case 1:
        if (zero || empty)
            v = 0;
        break;
    case 2:
        // True reads as -1 and becomes 0, while False reads as 0 and goes blank; an empty value
        // passes through unchanged.
        if (minusOne)
            v = 0;
        else if (zero)
            v = QString();
        break;
    case 3:
        if (minusOne || zero || empty)
            v = 0;
        break;
    default:
        break;
    }

    QString text;
    // Read again because v may have changed: a value blanked above is no longer a number, so it
    // gets no zero fill.
    const auto filled = numeric(v);
    if (filled && FillZero > 0) {
        // Rounds halves away from zero. The sign goes on after filling and does not count towards
        // the width: -7 with FillZero 3 gives "-007". A value such as -0.4 rounds to zero and gets
        // no sign.
        const double rounded = std::round(*filled);
        const QString digits = QString::number(std::fabs(rounded), 'f', 0);
        text = digits.rightJustified(FillZero, QLatin1Char('0'));
        if (rounded < 0)
            text.prepend(QLatin1Char('-'));
    } else {
        text = plainText(v);
    }

    // The blanks are added before the cut, so they use up places: 5 with FillZero 3, Shift 1 and
    // Keta 3 becomes "005 " and then "05 ".
    if (Shift >= 1)
        text += QString(Shift, QLatin1Char(' '));
    // Needed because right() with a negative count returns the whole text.
    if (Keta <= 0)
        return QString();
    return text.size() > Keta ? text.right(Keta) : text;
}

QString DegitText(const QVariant &value, int ZeroMode, int FillZero, int Shift, int Keta)
{
    // Padding on the left keeps the last character in the rightmost place, so a positive Keta
    // gives exactly Keta characters.
    return DegitFormat::shownText(value, ZeroMode, FillZero, Shift, Keta).rightJustified(Keta, QLatin1Char(' '));
}
