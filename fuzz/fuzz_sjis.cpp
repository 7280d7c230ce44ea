// SPDX-License-Identifier: MIT
// The Shift-JIS byte helpers with arbitrary bytes: no crash, pieces stay inside the text, and
// decoded text that encodes again gives the bytes back.
#include "base/Sjis.h"
#include "supportlib/QVP4Res.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const int start = int(data[0]) - 8;
    const int length = int(data[1]) - 8;
    const QByteArray text(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));

    if (LenB_ASCII(text) != text.size())
        std::abort();
    const QByteArray piece = MidB_ASCII(text, start, length);
    if (piece.size() > qMax(length, 0) || (!piece.isEmpty() && !text.contains(piece)))
        std::abort();

    const QString decoded = Sjis::decode(text);
    if (!decoded.contains(QChar(QChar::ReplacementCharacter))) {
        const Sjis::Encoded again = Sjis::encode(decoded);
        if (!again.ok() || Sjis::decode(again.bytes) != decoded)
            std::abort();
    }
    Sjis::decode(piece);
    return 0;
}
