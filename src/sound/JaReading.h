// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <memory>

namespace MeCab {
class Model;
class Tagger;
} // namespace MeCab

// A written form and the katakana reading to speak for it (お降り → オオリ).
using ReadingOverride = QPair<QString, QString>;

// Turns Japanese text into what espeak-ng's Japanese voice can speak: the katakana pronunciation
// of every word as MeCab's IPA dictionary gives it (so the particles は and へ read ワ and エ),
// unknown words by their surface, full-width digits folded to ASCII so they are read as numbers
// and half-width katakana widened.
// Reading overrides replace their written forms before MeCab sees the text.
class JaReading
{
public:
    static constexpr const char *kDefaultDictionary = "/var/lib/mecab/dic/ipadic-utf8";

    // nullptr when the dictionary cannot be loaded.
    static std::unique_ptr<JaReading> create(const QString &dictionaryDir = QString::fromLatin1(kDefaultDictionary));
    ~JaReading();

    QString reading(const QString &text, const QList<ReadingOverride> &overrides = {}) const;

    // Full-width digits (and the full-width blank) to their ASCII forms, half-width katakana to
    // full-width.
    static QString foldDigits(const QString &text);
    // Overrides applied to text, the longest written form first where two overlap.
    static QString applyOverrides(const QString &text, const QList<ReadingOverride> &overrides);

private:
    JaReading(MeCab::Model *model, MeCab::Tagger *tagger);
    std::unique_ptr<MeCab::Model> m_model;
    std::unique_ptr<MeCab::Tagger> m_tagger;
};
