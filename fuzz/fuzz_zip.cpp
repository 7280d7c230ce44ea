// SPDX-License-Identifier: MIT
// The zip archives of `from-gtfs`: libzip underneath, our own limits and overlap check above it.
#include "Zip.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QString error;
    const auto archive = Zip::Archive::fromBytes(bytes, QStringLiteral("fuzz.zip"), &error);
    if (!archive) {
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    qint64 total = 0;
    for (int i = 0; i < archive->names().size(); ++i) {
        const auto file = archive->read(i, &error);
        if (file)
            total += file->size();
    }
    // Overlapping entries are refused, so what comes out is bounded by what deflate can give.
    if (total > Zip::kMaxTotalBytes)
        std::abort();
    return 0;
}
