// SPDX-License-Identifier: MIT
#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

#include "route/RouteExtras.h"

namespace MeCab {
class Model;
class Tagger;
} // namespace MeCab

// One piece of a reading: an accent phrase in katakana (with ー), or a pause ("、" short, "。" at
// the end of a sentence, "？" a question).
struct ReadingPart
{
    QString kana;
    int accent = 0; // the mora after which the pitch falls (1-based); 0 for none or unknown
    bool isPause() const;
    bool operator==(const ReadingPart &) const = default;
};

// Overrides ready for matching: written forms folded as the text is, each written form once (a
// later entry wins), the longest form first where two start alike.
class ReadingOverrides
{
public:
    ReadingOverrides() = default;
    explicit ReadingOverrides(const QList<ReadingOverride> &list);

    // The override whose written form starts at text[at], the longest; nullptr for none. A form
    // that begins or ends with a Latin letter matches only a whole Latin word ("Mall", not "Small").
    const ReadingOverride *match(QStringView text, qsizetype at) const;
    bool isEmpty() const { return m_byFirst.isEmpty(); }

private:
    QHash<QChar, QList<ReadingOverride>> m_byFirst;
};

// Turns Japanese text into the katakana the voice speaks, with MeCab and the NAIST dictionary made
// for speech (pronunciation as spoken, so 停留所 reads テーリュージョ and the particle は ワ, and
// each word's accent). Our own rules add what the dictionary leaves out: numbers with the sound
// changes of their counters, kanji numerals before a counter and after 第, Latin letters by their
// Japanese names, variant kanji folded to their common form, separators read as pauses.
// Overrides are read exactly as given, before MeCab sees the rest.
class JaReading
{
public:
    static constexpr const char *kDefaultDictionary = "/var/lib/mecab/dic/open-jtalk/naist-jdic";

    // nullptr when the dictionary cannot be loaded. A dictionary folder without a dicrc (as
    // Debian ships NAIST) is read with our own.
    static std::unique_ptr<JaReading> create(const QString &dictionaryDir = QString::fromLatin1(kDefaultDictionary));
    ~JaReading();

    // Accent phrases and pauses; only katakana, ー and the pause marks appear in them.
    QList<ReadingPart> parts(const QString &text, const ReadingOverrides &overrides = {}) const;
    // The parts as one line of katakana with 、 and 。.
    QString reading(const QString &text, const ReadingOverrides &overrides = {}) const;
    static QString joined(const QList<ReadingPart> &parts);

    // Full-width Latin letters, digits and signs to ASCII, the full-width blank to a blank,
    // half-width katakana to full-width, variant kanji to their common form, variation selectors
    // dropped.
    static QString fold(const QString &text);
    // A reading as written by hand to the kana the voice speaks: hiragana to katakana, a long
    // vowel written out as spoken (コウ → コー, ユウ → ユー).
    static QString spokenKana(const QString &kana);

private:
    JaReading(MeCab::Model *model, MeCab::Tagger *tagger);
    struct Word;
    QList<Word> words(const QString &text, const ReadingOverrides &overrides) const;
    QList<Word> analyse(const QString &text) const;
    QString readAlone(const QString &text) const;

    std::unique_ptr<MeCab::Model> m_model;
    std::unique_ptr<MeCab::Tagger> m_tagger;
};
