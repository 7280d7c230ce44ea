// SPDX-License-Identifier: MIT
// The ticket plug-in reader over arbitrary bytes: what it accepts is consistent.
#include "supportlib/Plugin.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<TicketPlugin::Plugin> p = TicketPlugin::parsePlugin(bytes);
    if (!p)
        return 0;
    if (p->info.PrevWidth < 0 || p->info.PrevHeight < 0 || (p->info.BarcodeNum != 0 && p->info.CanBarcode != 1))
        std::abort();
    return 0;
}
