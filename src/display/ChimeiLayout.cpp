// SPDX-License-Identifier: MIT
#include "ChimeiLayout.h"

#include <algorithm>

#include "base/Sjis.h"

namespace ChimeiLayout {

namespace {

// Pixel places of a short name: first x and step without the prefix, then the same pair with it.
// Two cells without the prefix start at 81 and 297 and end at 351, which leaves 81 on both sides.
struct Row
{
    int start, step, prefixStart, prefixStep;
};

// Rows for 0…7 cells; 8 and more pack at the cell width.
constexpr Row kRows[] = {
    {0, 0, 0, 0},       {188, 0, 242, 0},  {81, 216, 162, 162}, {54, 135, 135, 108},
    {27, 108, 135, 71}, {27, 81, 108, 67}, {0, 75, 108, 54},    {0, 62, 108, 54},
};

// Compared with the result of signedCode: two-byte codes are negative but keep their order, and
// one-byte characters rank above them all. 0x889F less 0x10000 is -30561.
constexpr int kKanjiStart = -30561;    // 0x889F
constexpr int kFullDigitZero = -32177; // 0x824F "０"
constexpr int kFullSmallZ = -32102;    // 0x829A "ｚ"

} // namespace

Layout layout(int cells, bool prefix)
{
    Layout l;
    if (cells < 8) {
        const Row &r = kRows[std::max(cells, 0)];
        l.start = prefix ? r.prefixStart : r.start;
        l.step = prefix ? r.prefixStep : r.step;
    } else {
        l.start = prefix ? 108 : 0;
        l.step = kCell;
    }
    // Six cells after the prefix end at 108 + 6 × 54 = 432 and just fill the frame; a seventh
    // widens the surface to 486.
    if (prefix && cells >= 7)
        l.width = (cells + 2) * kCell;
    else if (!prefix && cells >= 8)
        l.width = cells * kCell;
    // The prefix counts as two more cells once there is a name.
    const int total = (prefix && cells >= 1) ? cells + 2 : cells;
    l.scrolls = total >= 9;
    return l;
}

QList<Piece> pieces(const QByteArray &sjis)
{
    QList<Piece> out;
    const auto n = static_cast<int>(sjis.size());
    auto length = [&](int i) { return Sjis::charLength(static_cast<unsigned char>(sjis.at(i))); };
    for (int i = 0; i < n;) {
        // The bytes of "ABC" and a two-byte character give (1, 2), (3, 1), (4, 2). The minimum
        // keeps a lead byte that ends the text from counting a byte past it.
        int count = std::min(length(i), n - i);
        if (count == 1 && i + 1 < n && length(i + 1) == 1)
            count = 2;
        out.append({i + 1, count});
        i += count;
    }
    return out;
}

QString replacement(const QString &piece)
{
    if (piece == QStringLiteral("丨"))
        return QStringLiteral("ー");
    if (piece == QStringLiteral("｜"))
        return QStringLiteral("－");
    if (piece == QStringLiteral("↓"))
        return QStringLiteral("→");
    if (piece == QStringLiteral("↑"))
        return QStringLiteral("←");
    return piece;
}

int signedCode(const QString &piece)
{
    if (piece.isEmpty())
        return 0;
    // A surrogate pair must be encoded as one character, so both halves are taken.
    const int len = piece.at(0).isHighSurrogate() && piece.size() > 1 ? 2 : 1;
    const QByteArray bytes = Sjis::encode(QStringView(piece).left(len)).bytes;
    if (bytes.isEmpty())
        return 0x3F; // a character the code page lacks reads as "?"
    const auto b0 = static_cast<unsigned char>(bytes.at(0));
    if (bytes.size() >= 2)
        return static_cast<qint16>(static_cast<quint16>((b0 << 8) | static_cast<unsigned char>(bytes.at(1))));
    return b0;
}

QString gothic()
{
    return QStringLiteral("ＭＳ ゴシック");
}

QString mincho()
{
    return QStringLiteral("ＭＳ 明朝");
}

QString faceFor(int FontMode, int code)
{
    switch (FontMode) {
    case 1:
        return mincho();
    case 2:
        // One-byte characters are positive, so they go with the kanji here and in mode 3, not with
        // the kana.
        return code < kKanjiStart ? mincho() : gothic();
    case 3:
        return code < kKanjiStart ? gothic() : mincho();
    case 4:
        return (code >= kFullDigitZero && code <= kFullSmallZ) ? gothic() : mincho();
    default:
        return gothic();
    }
}

} // namespace ChimeiLayout
