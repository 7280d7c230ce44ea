// SPDX-License-Identifier: MIT
// An HTS voice file over arbitrary bytes: a file that fails its check is refused with a reason
// before the engine reads it; one the engine loads passed the check, has a sample rate in range and
// speaks a short reading within the samples it is given.
#include "FuzzFile.h"
#include "sound/HtsVoice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzzFile(data, size, QStringLiteral("voice.htsvoice"));
    QString error;
    const std::unique_ptr<HtsVoice> voice = HtsVoice::load(path, &error);
    if (!voice) {
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (!HtsVoice::check(bytes).isEmpty() || voice->sampleRate() < 8000 || voice->sampleRate() > 96000)
        std::abort();
    constexpr qsizetype kMaxSamples = 48000;
    const QByteArray pcm =
        voice->synthesize(HtsVoice::labels({{QStringLiteral("ツギワ"), 2}}), 1.0, 0, 1.0, kMaxSamples);
    if (pcm.size() > kMaxSamples * 2)
        std::abort();
    return 0;
}
