// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

#include "sound/JaReading.h"

// A Japanese HTS voice (.htsvoice) driven by the HTS engine library with full-context labels that we
// make ourselves from our reading: the morae and the accent of each accent phrase are ours, so what
// the voice says is exactly what JaReading read. A voice file is outside input: its header is checked
// before the engine sees it, and the engine loads the checked bytes from a private copy.
class HtsVoice
{
public:
    // Voices are a few MB; far larger is no voice.
    static constexpr qint64 kMaxFileBytes = 64 << 20;
    static constexpr qsizetype kMaxHeaderBytes = 64 << 10;

    // Why bytes are no Japanese HTS voice this engine can use (the header's sections, its values
    // in their ranges, every position inside the data); empty when they are one.
    static QString check(const QByteArray &bytes);
    // The voice in the file at path; nothing, and why in *error, for a file that cannot be read,
    // fails check() or that the engine refuses.
    static std::unique_ptr<HtsVoice> load(const QString &path, QString *error);
    ~HtsVoice();

    // The full-context labels of a reading, one per phoneme with silences at both ends and a pause
    // between breath groups; empty for a reading without kana.
    static QStringList labels(const QList<ReadingPart> &parts);
    // A reading cut into pieces of at most maxMorae morae each, at pauses where it can, else between
    // accent phrases, else inside one, so that a long text is synthesised a piece at a time (and
    // stops when its time is up). A reading that fits is one piece, itself.
    static QList<QList<ReadingPart>> pieces(const QList<ReadingPart> &parts, int maxMorae);
    static constexpr int kPieceMorae = 240;
    // The voice's phonemes of one mora (キャ → "ky a"); ッ "cl", ン "N", ー the vowel before it.
    static QStringList moraPhonemes(const QString &mora, const QString &vowelBefore = {});
    // The phonemes of each mora of an accent phrase's kana (a ー with no vowel before it is no mora).
    static QList<QStringList> phrasePhonemes(const QString &kana);

    int sampleRate() const { return m_sampleRate; }
    // 16-bit mono samples of the labels at sampleRate(): speed 1.0 as the voice was made, halfTones
    // added to its pitch, gain on the samples (1.0 as made); at most maxSamples of them (*cut says
    // when they were cut). Empty on failure.
    QByteArray synthesize(const QStringList &labels, double speed, double halfTones, double gain, qsizetype maxSamples,
                          bool *cut = nullptr);
    const QString &path() const { return m_path; }

private:
    HtsVoice();
    struct Engine;
    std::unique_ptr<Engine> m_engine;
    int m_sampleRate = 0;
    QString m_path;
};
