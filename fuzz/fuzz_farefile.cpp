// SPDX-License-Identifier: MIT
// The fare data file reader over arbitrary bytes; what it reads must write back as it was read.
#include "route/FareFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const FareFile::ReadResult r = FareFile::parse(bytes);
    if (r.status == FareFile::ReadStatus::Ok && r.count > 0 && r.records.size() != r.count)
        std::abort();
    if (r.status == FareFile::ReadStatus::Ok) {
        const FareFile::EncodeResult e = FareFile::encode(r.records);
        if (e.ok() && FareFile::parse(e.bytes).records != r.records)
            std::abort();
    }
    return 0;
}
