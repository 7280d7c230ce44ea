// SPDX-License-Identifier: MIT
// The view settings file over arbitrary bytes: the settings stay in their ranges, and what is
// written back (the keys we do not know too) reads back the same and writes the same bytes again.
#include "base/ViewSettings.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const ViewSettings v = ViewSettings::fromJson(bytes);
    if (v.scale < ViewSettings::kMinScale || v.scale > ViewSettings::kMaxScale)
        std::abort();
    if (v.backdrop != ViewSettings::Backdrop::Black && v.backdrop != ViewSettings::Backdrop::Green &&
        v.backdrop != ViewSettings::Backdrop::Blue)
        std::abort();
    if (v.face != ViewSettings::DotFace::Outline && v.face != ViewSettings::DotFace::Shinonome16)
        std::abort();
    const QByteArray written = v.toJson();
    const ViewSettings back = ViewSettings::fromJson(written);
    if (!(back == v) || back.toJson() != written)
        std::abort();
    return 0;
}
