// SPDX-License-Identifier: MIT
// The speech settings reader over arbitrary bytes: whatever the file holds, the settings stay in
// espeak-ng's ranges, the voice is a plain short name (never a path), the overrides keep to their
// limits, and what is written back reads back the same.
#include "sound/SpeechSettings.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const SpeechSettings s = SpeechSettings::fromJson(bytes);
    if (s.rate < SpeechSettings::kMinRate || s.rate > SpeechSettings::kMaxRate || s.pitch < SpeechSettings::kMinPitch ||
        s.pitch > SpeechSettings::kMaxPitch || s.volume < SpeechSettings::kMinVolume ||
        s.volume > SpeechSettings::kMaxVolume)
        std::abort();
    if (s.voice.isEmpty() || s.voice.size() > SpeechSettings::kMaxVoiceLength || s.voice.contains(u'/') ||
        s.voice.contains(u'.') || s.voice.contains(u'\\'))
        std::abort();
    if (s.overrides.size() > SpeechSettings::kMaxOverrides)
        std::abort();
    for (const ReadingOverride &o : s.overrides) {
        if (o.first.isEmpty() || o.second.isEmpty() || o.first.size() > SpeechSettings::kMaxWrittenLength ||
            o.second.size() > SpeechSettings::kMaxReadingLength)
            std::abort();
    }
    if (!(SpeechSettings::fromJson(s.toJson()) == s))
        std::abort();
    return 0;
}
