// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

// Code page 932 (Shift-JIS as Windows has it), used at every file and support-library boundary.
namespace Sjis {

struct Encoded
{
    QByteArray bytes;
    // Index (in UTF-16 code units) of the first character the code page cannot represent, or -1.
    qsizetype badIndex = -1;
    bool ok() const { return badIndex < 0; }
};

// Text to bytes. A character the code page lacks is reported through badIndex, never replaced;
// bytes then holds the conversion up to that character.
Encoded encode(QStringView text);

// Bytes to text; never fails. Invalid bytes (a lone lead byte, a character cut in two) become
// U+FFFD, which the display elements draw as nothing.
QString decode(QByteArrayView bytes);

// The character at index of text, as a message names it: '😀' (U+1F600). A surrogate pair counts as
// the one character it is; one that cannot be shown is named by its code point alone.
QString characterAt(QStringView text, qsizetype index);

// True when every character of text is representable.
bool representable(QStringView text);

// Byte length of the first character starting at bytes[pos]: 1 or 2 (2 only for a lead byte).
inline int charLength(unsigned char lead)
{
    return ((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC)) ? 2 : 1;
}

} // namespace Sjis
