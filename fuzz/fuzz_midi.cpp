// SPDX-License-Identifier: MIT
// The MIDI check over arbitrary bytes: it never reads outside them, and what it accepts it still
// accepts wrapped in RIFF RMID, as GStreamer's parser takes both.
#include "sound/SoundFileCheck.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // An exact copy, so that AddressSanitizer sees a read one past the end.
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const bool playable = SoundFileCheck::isPlayableMidi(bytes);
    if (playable != (SoundFileCheck::sniff(bytes) == SoundFileCheck::Kind::Midi))
        std::abort();
    if (playable && bytes.startsWith("MThd")) {
        QByteArray riff = "RIFF" + QByteArray(4, '\0') + "RMID" + "data" + QByteArray(4, '\0') + bytes;
        const auto put = [&riff](qsizetype at, quint32 v) {
            for (int i = 0; i < 4; ++i)
                riff[at + i] = char((v >> (8 * i)) & 0xff);
        };
        put(4, quint32(riff.size() - 8));
        put(16, quint32(bytes.size()));
        if (!SoundFileCheck::isPlayableMidi(riff))
            std::abort();
    }
    return 0;
}
