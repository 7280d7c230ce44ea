// SPDX-License-Identifier: MIT
// The settings file reader over arbitrary bytes; a record it read writes and reads back the same.
#include "settings/SettingsRecord.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    static const SettingsRecord base = SettingsCodec::defaults({QStringLiteral("2009/01/05"), 0, 0});
    const SettingsCodec::ParseResult r = SettingsCodec::parse(bytes, base);
    if (r.consumed > bytes.size())
        std::abort();
    const SettingsCodec::Serialized s = SettingsCodec::serialize(r.record);
    if (s.problems.isEmpty()) {
        const SettingsCodec::ParseResult again = SettingsCodec::parse(s.bytes, base);
        if (!again.complete || SettingsCodec::serialize(again.record).bytes != s.bytes)
            std::abort();
    }
    return 0;
}
