// SPDX-License-Identifier: MIT
#include "Tape.h"

#include "supportlib/Sjis.h"

namespace Tape {

QString writable(const QString &text)
{
    QString out = text;
    out.replace(QLatin1String("\r\n"), QLatin1String(" "));
    out.replace(QLatin1Char('\r'), QLatin1Char(' '));
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // A bare text may not hold a comma, nor start with the quote that would open a quoted one.
    if (out.contains(QLatin1Char('"')) &&
        (out.contains(QLatin1Char(',')) || out.trimmed().startsWith(QLatin1Char('"'))))
        out.remove(QLatin1Char('"'));
    return out;
}

QByteArray line(const QString &text, int stepFlag, int soundFlag)
{
    const QByteArray bytes = Sjis::encode(text).bytes;
    const QByteArray field = text.contains(QLatin1Char('"')) ? bytes : '"' + bytes + '"';
    return field + ',' + QByteArray::number(stepFlag) + ',' + QByteArray::number(soundFlag) + "\r\n";
}

} // namespace Tape
