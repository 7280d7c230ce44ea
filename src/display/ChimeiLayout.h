// SPDX-License-Identifier: MIT
#pragma once

// The pure rules of the stop-name display: where the character cells go, which face a character
// gets, which vertical forms are drawn horizontal.

#include <QByteArray>
#include <QList>
#include <QString>

namespace ChimeiLayout {

inline constexpr int kCell = 54;   // pixels per character cell, also the step of packed cells
inline constexpr int kWidth = 432; // the frame's width: eight cells
inline constexpr int kHeight = 56;
inline constexpr int kGlyph = 18; // the glyph surface is 18 × 18 pixels, one dot each

struct Layout
{
    int start = 0;      // x of the first cell
    int step = 0;       // x between cells
    int width = kWidth; // width of the text surface
    bool scrolls = false;
};

// Layout of a name of `cells` character cells (pieces), with or without the prefix.
Layout layout(int cells, bool prefix);

// One piece of a name's Shift-JIS form, drawn in one cell: 1-based byte position and byte count,
// as MidB_ASCII takes them.
struct Piece
{
    int pos = 1;
    int count = 0;
};

// Cuts the Shift-JIS form of a name into cells without ever splitting a character: a two-byte
// character alone, two one-byte characters together, a one-byte character followed by a two-byte
// one (or ending the name) alone.
QList<Piece> pieces(const QByteArray &sjis);

// The piece drawn instead of a vertical form ("丨" → "ー", "｜" → "－", "↓" → "→", "↑" → "←");
// any other piece unchanged.
QString replacement(const QString &piece);

// Shift-JIS code of the piece's first character read as a signed 16-bit number (one-byte
// characters are positive). 0 for an empty piece.
int signedCode(const QString &piece);

// Face names of the glyph surface.
QString gothic();
QString mincho();

// Face for a name character by FontMode and its signed code.
QString faceFor(int FontMode, int code);

} // namespace ChimeiLayout
