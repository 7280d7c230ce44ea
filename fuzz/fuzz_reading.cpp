// SPDX-License-Identifier: MIT
// The reading and phoneme stages over arbitrary text (the first line, up to a tab, may be an
// override "written<TAB>reading"): only katakana, ー and pause marks come out of the reading, and
// only phoneme input of ASCII mnemonics goes to the synthesiser.
#include "sound/JaPhonemes.h"
#include "sound/JaReading.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::unique_ptr<JaReading> reading = JaReading::create();
    if (!reading)
        std::abort(); // install open-jtalk-mecab-naist-jdic
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QString text = input;
    QList<ReadingOverride> list;
    if (const qsizetype nl = input.indexOf(u'\n'); nl > 0 && input.left(nl).contains(u'\t')) {
        const QString line = input.left(nl);
        list << ReadingOverride{line.section(u'\t', 0, 0), line.section(u'\t', 1)};
        text = input.mid(nl + 1);
    }
    const QList<ReadingPart> parts = reading->parts(text, ReadingOverrides(list));
    for (const ReadingPart &p : parts) {
        if (p.kana.isEmpty() || p.accent < 0)
            std::abort();
        for (const QChar c : p.kana) {
            const bool kana = (c >= QChar(0x30A1) && c <= QChar(0x30FA)) || c == QChar(0x30FC);
            if (!kana && !p.isPause())
                std::abort();
        }
    }
    const QString phonemes = JaPhonemes::phonemes(parts);
    for (const QChar c : phonemes) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            std::abort();
    }
    return 0;
}
