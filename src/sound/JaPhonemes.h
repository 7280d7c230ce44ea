// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <span>

#include "sound/JaReading.h"

// Katakana to the phonemes of espeak-ng's Japanese voice, from our own table of every mora, given
// to espeak-ng as phoneme input ("[[…]]") so that its own kana rules (which say リョ with an extra
// vowel) and its switching to English never apply.
namespace JaPhonemes {

// One mora: its kana (one letter, or a letter and a small one: キャ, ファ) and the mnemonics of
// its consonant and vowel. ッ, ン and ー have neither: they take their sound from their neighbours.
struct Mora
{
    const char16_t *kana;
    const char *onset;
    const char *vowel;
};
std::span<const Mora> table();

// kana cut into morae, the longest table entry first (キャ before キ). A letter the table lacks
// (there is none among the katakana) would come out alone.
QStringList morae(const QString &kana);

// Whether accent phrases are spoken with their accent (a pitch peak on the accented mora). The
// measurement that decided it is in tests/sound/test_phonemes.cpp.
inline constexpr bool kAccents = true;

// The text for espeak-ng: one "[[…]]" per stretch between pauses, each accent phrase a word, the
// pauses as ", " / ". " / "? " between them. Empty for a reading without kana.
QString phonemes(const QList<ReadingPart> &parts, bool accents = kAccents);

} // namespace JaPhonemes
