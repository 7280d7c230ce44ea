// SPDX-License-Identifier: MIT
#include "QVP4Res.h"

// Length and 1-based substring count bytes, not characters, so a two-byte character counts twice
// and can be split.
qint32 LenB_ASCII(const QByteArray &text)
{
    return static_cast<qint32>(text.size());
}

QByteArray MidB_ASCII(const QByteArray &text, qint32 start, qint32 length)
{
    if (start < 1 || length <= 0 || start > text.size())
        return {};
    const qsizetype from = start - 1;
    return text.mid(from, qMin<qsizetype>(length, text.size() - from));
}
