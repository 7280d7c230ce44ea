// SPDX-License-Identifier: MIT
#include "RouteRules.h"

#include "route/FareFile.h"

namespace RouteRules {

bool keypadAccepts(const QString &field, bool routeField)
{
    // The length is tested before the digit is added: four route characters accept a fifth, five
    // refuse a sixth.
    return field.size() < (routeField ? kRouteDigits : kSectionDigits);
}

QString dateText(const QDate &date)
{
    return date.toString(QStringLiteral("MM-dd-yyyy"));
}

qint16 lateNightFare(qint16 fare, bool lateNight)
{
    // Doubling -1 would give -2, which a test for -1 no longer matches.
    if (!lateNight || fare == -1)
        return fare;
    return qint16(fare * 2);
}

qint16 fareColumn(const StopRecord &stop, int column)
{
    // The column is the array index unshifted, so this check must precede the read.
    if (column < 1 || column > kFareColumns)
        return 0;
    return stop.Fare[column];
}

int stepSoundIndex(qint16 columnValue)
{
    switch (columnValue) {
    case 1:
        return 8;
    case 2:
        return 9;
    case 3:
        return 10;
    default:
        return -1;
    }
}

} // namespace RouteRules
