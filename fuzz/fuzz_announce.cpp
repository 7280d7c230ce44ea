// SPDX-License-Identifier: MIT
// The announcement file parser over arbitrary bytes.
#include "route/AnnounceFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const AnnounceFile::ReadResult r = AnnounceFile::parse(bytes);
    if (r.index < 0 || r.index > r.entries.size() || (r.ok && r.entries.isEmpty()))
        std::abort();
    return 0;
}
