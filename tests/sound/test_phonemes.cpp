// SPDX-License-Identifier: MIT
// The kana → phoneme table against espeak-ng's Japanese voice, and the accent measurement: the
// pitch of each mora of minimal pairs, with and without accent marks.
#include <gtest/gtest.h>

#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <espeak-ng/speak_lib.h>

#include "sound/JaPhonemes.h"
#include "sound/JaReading.h"

namespace {

// espeak-ng on its own (this test makes no engine), with the phonemes it plays reported back.
struct Voice
{
    struct Phoneme
    {
        QString name;
        int sample; // where it starts
    };
    QList<qint16> samples;
    QList<Phoneme> phonemes;
    int rate = 0;

    static Voice &get()
    {
        static Voice v;
        return v;
    }
    Voice()
    {
        rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr,
                                 espeakINITIALIZE_DONT_EXIT | espeakINITIALIZE_PHONEME_EVENTS);
        espeak_SetSynthCallback([](short *wav, int count, espeak_EVENT *events) -> int {
            Voice &v = get();
            for (int i = 0; wav && i < count; ++i)
                v.samples << wav[i];
            for (espeak_EVENT *e = events; e && e->type != espeakEVENT_LIST_TERMINATED; ++e) {
                if (e->type != espeakEVENT_PHONEME)
                    continue;
                char name[9] = {};
                std::memcpy(name, e->id.string, 8);
                v.phonemes << Phoneme{QString::fromLatin1(name), int(qint64(e->audio_position) * v.rate / 1000)};
            }
            return 0;
        });
        espeak_SetVoiceByName("ja");
    }
    void say(const QString &input)
    {
        samples.clear();
        phonemes.clear();
        const QByteArray utf8 = input.toUtf8();
        espeak_Synth(utf8.constData(), size_t(utf8.size()) + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8 | espeakPHONEMES,
                     nullptr, nullptr);
    }
    // The phonemes played, pauses left out, run together ("k_ja").
    QString played() const
    {
        QString out;
        for (const Phoneme &p : phonemes) {
            if (!p.name.startsWith(u'_') || p.name == u"_j")
                out += p.name;
        }
        return out;
    }
    // Pitch (Hz) of samples [from, to): the median of autocorrelation estimates over 20 ms windows,
    // so the noise where a vowel meets a stop does not count; 0 if unvoiced.
    double pitch(int from, int to) const
    {
        const int window = rate * 20 / 1000;
        QList<double> found;
        for (int at = from; at + window <= to && at + window <= samples.size(); at += rate / 200) {
            double e0 = 0;
            for (int i = 0; i < window; ++i)
                e0 += double(samples[at + i]) * samples[at + i];
            if (e0 < window * 1e5)
                continue;
            double best = 0;
            int lag = 0;
            for (int l = rate / 400; l <= rate / 60; ++l) {
                double c = 0, e1 = 0;
                for (int i = 0; i + l < window; ++i) {
                    c += double(samples[at + i]) * samples[at + i + l];
                    e1 += double(samples[at + i + l]) * samples[at + i + l];
                }
                const double r = c / std::sqrt(e0 * e1 + 1);
                if (r > best) {
                    best = r;
                    lag = l;
                }
            }
            if (best > 0.5)
                found << double(rate) / lag;
        }
        if (found.isEmpty())
            return 0;
        std::sort(found.begin(), found.end());
        return found.at(found.size() / 2);
    }
    // The pitch of each vowel in turn (one per mora that has a vowel).
    QList<double> vowelPitches() const
    {
        QList<double> out;
        for (qsizetype i = 0; i < phonemes.size(); ++i) {
            if (!QStringLiteral("aiueo").contains(phonemes.at(i).name))
                continue;
            const int from = phonemes.at(i).sample;
            const int to = i + 1 < phonemes.size() ? phonemes.at(i + 1).sample : int(samples.size());
            out << pitch(from, to);
        }
        return out;
    }
};

TEST(PhonemeTable, EveryKatakanaHasAnEntryAndEveryEntryIsSpokenAsWritten)
{
    QHash<QString, const JaPhonemes::Mora *> entries;
    for (const JaPhonemes::Mora &m : JaPhonemes::table())
        entries.insert(QString::fromUtf16(m.kana), &m);
    // Every katakana letter, small ones and the voiced ヷ … ヺ included, and the long-vowel mark.
    for (char16_t c = 0x30A1; c <= 0x30FA; ++c)
        EXPECT_TRUE(entries.contains(QString(QChar(c)))) << "no entry for " << QString(QChar(c)).toStdString();
    EXPECT_TRUE(entries.contains(QStringLiteral("ー")));

    Voice &voice = Voice::get();
    ASSERT_GT(voice.rate, 0) << "install espeak-ng-data";
    for (const JaPhonemes::Mora &m : JaPhonemes::table()) {
        const QString written = QString::fromLatin1(m.onset) + QString::fromLatin1(m.vowel);
        if (written.isEmpty())
            continue; // ッ ン ー: from their neighbours, checked below
        voice.say(QStringLiteral("[[") + written + QStringLiteral("]]"));
        // A mnemonic the voice lacks is dropped or spelled otherwise: what plays must be what we wrote.
        EXPECT_EQ(voice.played(), written) << QString::fromUtf16(m.kana).toStdString();
    }
}

TEST(PhonemeTable, MoraeOfLoanwordsAndTheSoundsThatTakeTheirNeighbours)
{
    EXPECT_EQ(JaPhonemes::morae(QStringLiteral("ヴァイオリンキョーリョク")),
              (QStringList{"ヴァ", "イ", "オ", "リ", "ン", "キョ", "ー", "リョ", "ク"}));
    struct Case
    {
        const char *name;
        const char *kana;
        const char *phonemes;
    };
    const Case cases[] = {
        {"ryo_without_an_extra_vowel", "リョーキン", "[[r`_jo:kiN\\]]"},
        {"n_before_m_p_b_is_m", "サンポ", "[[sampo]]"},
        {"n_before_t_d_n_r_is_n", "ケンチョー", "[[kent_s\\o:]]"},
        {"n_before_k_g_is_velar", "マンガ", "[[maNga]]"},
        {"n_before_a_vowel_is_nasal", "テンイン", "[[teu~iN\\]]"},
        {"small_tsu_doubles_the_consonant", "キップ", "[[kippu]]"},
        {"small_tsu_before_an_affricate", "マッチャ", "[[matt_s\\a]]"},
        {"small_tsu_at_the_end_is_a_glottal_stop", "アッ", "[[a?]]"},
        {"final_su_unvoiced", "デス", "[[des]]"},
        {"loanword_combinations", "フィルムティーディズニー", "[[p\\ir`umuti:dizuni:]]"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(JaPhonemes::phonemes({ReadingPart{QString::fromUtf8(c.kana), 0}}, false),
                  QString::fromLatin1(c.phonemes))
            << c.name;
    }
    EXPECT_EQ(JaPhonemes::phonemes({{"ツギワ", 0}, {"、", 0}, {"シヤクショマエデス", 0}, {"。", 0}}, false),
              QStringLiteral("[[t_sugiwa]], [[s\\ijakus\\omaedes]]."));
    EXPECT_EQ(JaPhonemes::phonemes({{"、", 0}}, false), QString());
}

// Pitch (Hz) of the vowels of text's reading, spoken with or without accent marks.
QList<double> contour(const JaReading &reading, const QString &text, bool accents)
{
    Voice &voice = Voice::get();
    voice.say(JaPhonemes::phonemes(reading.parts(text), accents));
    return voice.vowelPitches();
}

double semitones(double from, double to)
{
    return from > 0 && to > 0 ? 12 * std::log2(to / from) : 0;
}

// The accent experiment, kept as a test: with the marks, the accented mora of each word of a minimal
// pair stands above the same mora of its partner and the pitch falls after it; without them the
// partners sound alike. The figures are printed for the record.
TEST(AccentMarks, MinimalPairsDifferInPitchWhereTheAccentFalls)
{
    const std::unique_ptr<JaReading> reading = JaReading::create();
    ASSERT_NE(reading, nullptr) << "install open-jtalk-mecab-naist-jdic";
    struct Pair
    {
        const char *accented; // the pitch falls after mora fallsAfter
        int fallsAfter;
        const char *flat; // heiban: no fall inside the word
    };
    const Pair pairs[] = {{"箸", 1, "端"}, {"橋", 2, "端"}, {"雨", 1, "飴"}, {"牡蠣", 1, "柿"}};
    for (const Pair &p : pairs) {
        const QString a = QString::fromUtf8(p.accented) + QStringLiteral("です。");
        const QString f = QString::fromUtf8(p.flat) + QStringLiteral("です。");
        const QList<double> marked = contour(*reading, a, true), flat = contour(*reading, f, true);
        const QList<double> plain = contour(*reading, a, false), flatPlain = contour(*reading, f, false);
        const int n = p.fallsAfter - 1;
        ASSERT_EQ(marked.size(), 3) << a.toStdString(); // two morae and the デ of です
        ASSERT_EQ(flat.size(), 3) << f.toStdString();
        const double above = semitones(flat[n], marked[n]);
        const double fall = semitones(marked[n], marked.last());
        const double abovePlain = semitones(flatPlain[n], plain[n]);
        std::printf("%s against %s: mora %d %+.1f st above its partner and %+.1f st to the end with marks "
                    "(%.0f %.0f %.0f Hz against %.0f %.0f %.0f); %+.1f st above without\n",
                    a.toUtf8().constData(), f.toUtf8().constData(), n + 1, above, fall, marked[0], marked[1], marked[2],
                    flat[0], flat[1], flat[2], abovePlain);
        EXPECT_GT(above, 2.0) << a.toStdString();
        EXPECT_LT(fall, -1.5) << a.toStdString();
        EXPECT_LT(std::abs(abovePlain), 1.0) << "without marks " << a.toStdString() << " and " << f.toStdString()
                                             << " already differ: the measurement shows nothing";
    }
}

} // namespace
