// SPDX-License-Identifier: MIT
// The Japanese speech engine: readings, its settings file, real synthesis and playback.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTableWidget>
#include <QTemporaryDir>

#include <espeak-ng/speak_lib.h>
#include <gst/gst.h>

#include "AudioProbe.h"
#include "base/Sjis.h"
#include "common/TableRows.h"
#include "common/TestSupport.h"
#include "core/DataIo.h"
#include "route/AnnounceFile.h"
#include "sound/ApiLib.h"
#include "sound/HtsVoice.h"
#include "sound/JaPhonemes.h"
#include "sound/JaReading.h"
#include "sound/JaSpeechEngine.h"
#include "sound/SpeechCache.h"
#include "sound/SpeechSettings.h"
#include "sound/SpeechSettingsDialog.h"
#include "sound/mdlM_Tape.h"

// Readable failures: the text itself, not its code units.
void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// The reader is built on the first call and then shared by the tests of this process, so the
// dictionary is loaded once. Tests must therefore treat it as stateless and pass overrides with
// each call instead of leaving something behind in it.
JaReading &reader()
{
    static std::unique_ptr<JaReading> r = JaReading::create();
    if (!r)
        ADD_FAILURE() << "MeCab's NAIST dictionary is missing: install open-jtalk-mecab-naist-jdic";
    return *r;
}

// The settings' default override list, built once into its lookup form. The tables below are read
// with it, so a change to the defaults can change an expected reading there, while a settings file
// on the machine has no influence.
const ReadingOverrides &defaultOverrides()
{
    static const ReadingOverrides o(SpeechSettings::defaultOverrides());
    return o;
}

using TestSupport::PrintTo;

// One row serves two suites: Reading compares text with reading, while VoiceInput takes the same
// text and ignores the expected reading. A new row is thus tested both as kana and as labels for
// the HTS voice.
struct ReadingCase
{
    // Becomes the last part of the gtest name, so it must be unique in the table and made of ASCII
    // letters, digits and underscores.
    const char *name;
    // UTF-8 bytes, as is the reading. Both must be decoded with fromUtf8 before use.
    const char *text;
    const char *reading;
};

class Reading : public ::testing::TestWithParam<ReadingCase>
{
};

TEST_P(Reading, IsWhatAJapaneseListenerExpects)
{
    const ReadingCase &c = GetParam();
    EXPECT_EQ(reader().reading(QString::fromUtf8(c.text), defaultOverrides()), QString::fromUtf8(c.reading));
}

// The reading table: what a Japanese listener expects to hear for each text.
const ReadingCase kReadingCases[] = {
    // particles and long vowels as spoken
    ReadingCase{"particle_ha_reads_wa_and_pauses_kept", "次は、市役所前です。", "ツギワ、シヤクショマエデス。"},
    ReadingCase{"particle_he_reads_e", "東京へ行く", "トーキョーエイク"},
    ReadingCase{"ha_inside_a_word_stays_ha", "母は花を見る", "ハハワハナヲミル"},
    ReadingCase{"long_vowels_as_spoken", "停留所の料金と両替", "テーリュージョノリョーキントリョーガエ"},
    ReadingCase{"name_in_context", "次は、春日通りです。", "ツギワ、カスガドーリデス。"},
    // numbers and fares
    ReadingCase{"fare_in_ascii_digits", "180円です", "ヒャクハチジューエンデス"},
    ReadingCase{"fare_in_full_width_digits", "２１０円", "ニヒャクジューエン"},
    ReadingCase{"hundreds_change", "300円、600円、800円", "サンビャクエン、ロッピャクエン、ハッピャクエン"},
    ReadingCase{"thousands_change", "1000円、3000円、8000円", "センエン、サンゼンエン、ハッセンエン"},
    ReadingCase{"ten_thousands", "10000円", "イチマンエン"},
    ReadingCase{"nine_digits", "123456789円",
                "イチオクニセンサンビャクヨンジューゴマンロクセンナナヒャクハチジューキューエン"},
    ReadingCase{"grouped_digits", "1,000円", "センエン"},
    ReadingCase{"zero", "0円", "ゼロエン"},
    ReadingCase{"leading_zeros_read_digit_by_digit", "00021", "ゼロゼロゼロニーイチ"},
    ReadingCase{"ten_digits_read_digit_by_digit", "1234567890", "イチニーサンヨンゴーロクナナハチキューゼロ"},
    ReadingCase{"decimal", "1.5", "イッテンゴ"},
    ReadingCase{"clock_time", "10:30発", "ジュージサンジュップンハツ"},
    ReadingCase{"number_without_counter", "12のりば", "ジューニノリバ"},
    // each counter's sound changes
    ReadingCase{"chome", "1丁目、4丁目、8丁目、10丁目", "イッチョーメ、ヨンチョーメ、ハッチョーメ、ジュッチョーメ"},
    ReadingCase{"ban_and_bansen", "12番のりば、3番線", "ジューニバンノリバ、サンバンセン"},
    ReadingCase{"go_and_gosha", "4号、2号車", "ヨンゴー、ニゴーシャ"},
    ReadingCase{"fun", "1分、3分、4分、6分、10分、20分",
                "イップン、サンプン、ヨンプン、ロップン、ジュップン、ニジュップン"},
    ReadingCase{"fun_plain", "2分、5分、9分、45分", "ニフン、ゴフン、キューフン、ヨンジューゴフン"},
    ReadingCase{"ji", "4時、7時、9時、14時", "ヨジ、シチジ、クジ、ジューヨジ"},
    ReadingCase{"jikan_is_no_ji", "1時間", "イチジカン"},
    ReadingCase{"kai_floor", "1階、3階、6階", "イッカイ、サンガイ、ロッカイ"},
    ReadingCase{"ko", "1個、6個、100個", "イッコ、ロッコ、ヒャッコ"},
    ReadingCase{"hon", "1本、3本、4本、6本", "イッポン、サンボン、ヨンホン、ロッポン"},
    ReadingCase{"nin", "1人、2人、4人、10人", "ヒトリ、フタリ、ヨニン、ジューニン"},
    ReadingCase{"kai_times", "1回、8回", "イッカイ、ハッカイ"},
    ReadingCase{"ku", "1区、6区", "イック、ロック"},
    ReadingCase{"keito", "1系統、5系統、10系統", "イッケートー、ゴケートー、ジュッケートー"},
    ReadingCase{"en_four", "4円", "ヨエン"},
    // kanji numerals
    ReadingCase{"kanji_numeral_before_a_counter", "一丁目、八丁目、十丁目",
                "イッチョーメ、ハッチョーメ、ジュッチョーメ"},
    ReadingCase{"kanji_hundreds", "三百円", "サンビャクエン"},
    ReadingCase{"kanji_time", "九時", "クジ"},
    ReadingCase{"kanji_numeral_alone_left_to_the_dictionary", "一つ", "ヒトツ"},
    ReadingCase{"name_with_a_numeral", "六本木", "ロッポンギ"},
    ReadingCase{"dai_n", "第3、第十二", "ダイサン、ダイジューニ"},
    // Latin letters
    ReadingCase{"capitals_spelled", "JR中央駅", "ジェイアールチューオーエキ"},
    ReadingCase{"full_width_capitals", "ＪＲ", "ジェイアール"},
    ReadingCase{"capitals_before_kanji", "NHK前", "エヌエイチケーマエ"},
    ReadingCase{"hyphen_joins_latin_words", "ABC-Mall", "エービーシーモール"},
    ReadingCase{"other_latin_words_spelled", "Bus", "ビーユーエス"},
    ReadingCase{"half_width_katakana_widened", "次はｼﾞｪｲｱｰﾙｴｷです", "ツギワジェイアールエキデス"},
    // variant kanji
    ReadingCase{"taka_variant", "髙島", "タカシマ"},
    ReadingCase{"saki_variant", "川﨑", "カワサキ"},
    ReadingCase{"yoshi_variant_outside_the_bmp", "𠮷田", "ヨシダ"},
    ReadingCase{"toku_variant", "德島", "トクシマ"},
    ReadingCase{"variation_selector_dropped", "葛\U000E0100飾", "カツシカ"},
    // separators
    ReadingCase{"display_bar_is_a_pause", "県庁丨市役所", "ケンチョー、シヤクショ"},
    ReadingCase{"full_width_bar_is_a_pause", "県庁｜市役所", "ケンチョー、シヤクショ"},
    ReadingCase{"middle_dot_is_a_pause", "中央・北口", "チューオー、キタグチ"},
    ReadingCase{"wave_dash_is_a_pause", "A～B", "エー、ビー"},
    ReadingCase{"brackets_are_pauses", "駅（北口）前", "エキ、キタグチ、マエ"},
    ReadingCase{"symbols_said", "A&B", "エーアンドビー"},
    // overrides and the sample stop names
    ReadingCase{"sample_stop_override", "次は、松原橋です。", "ツギワ、マツバラバシデス。"},
    ReadingCase{"sample_stop_kuchi", "次は、高原口です。", "ツギワ、コーゲングチデス。"},
    ReadingCase{"override_then_particle", "お降りの方はお知らせください", "オオリノカタワオシラセクダサイ"},
    ReadingCase{"shorter_override_where_the_longer_does_not_match", "お降りの際は", "オオリノサイワ"},
    ReadingCase{"destination_yuki", "山の上車庫行きです。", "ヤマノウエシャコユキデス。"},
    ReadingCase{"sample_long_name", "次は、総合運動公園・市民体育館前です。",
                "ツギワ、ソーゴーウンドーコーエン、シミンタイイクカンマエデス。"},
    // stop names read as places, by the rule for their last word
    ReadingCase{"machi_after_a_name_reads_cho", "港南町", "コーナンチョー"},
    ReadingCase{"machi_after_a_direction_or_shin_reads_machi", "南町、中島新町", "ミナミマチ、ナカジマシンマチ"},
    ReadingCase{"machi_of_a_name_the_dictionary_holds_whole", "次は、栄町4丁目です。",
                "ツギワ、サカエチョーヨンチョーメデス。"},
    ReadingCase{"hashi_with_rendaku", "春雨橋、伊能橋", "ハルサメバシ、イノーバシ"},
    ReadingCase{"kuchi_with_rendaku", "病院口", "ビョーイングチ"},
    ReadingCase{"kami_after_a_name", "山田上", "ヤマダカミ"},
    ReadingCase{"dai_after_no", "千代の台団地", "チヨノダイダンチ"},
    ReadingCase{"son_after_a_name", "すずかけ地蔵尊", "スズカケジゾーソン"},
    ReadingCase{"higashi_first_in_a_place", "東町ターミナル", "ヒガシマチターミナル"},
    ReadingCase{"higashi_chinese_before_a_chinese_reading", "東翔高校前", "トーショーコーコーマエ"},
    ReadingCase{"first_word_read_as_a_place", "春日通り", "カスガドーリ"},
    ReadingCase{"name_alone_as_in_the_sentence", "次は、南高平です。南高平",
                "ツギワ、ミナミタカヒラデス。ミナミタカヒラ"},
    ReadingCase{"empty_text", "", ""},
};

// The generator names each case after its row instead of its index, so a failure shows which rule
// broke and one row can be picked with a gtest filter. The table has to be defined above this
// point.
INSTANTIATE_TEST_SUITE_P(Announcements, Reading, ::testing::ValuesIn(kReadingCases),
                         [](const auto &info) { return std::string(info.param.name); });

// What reaches the HTS voice is our reading: its labels, read back, give each accent phrase's
// phonemes, morae and accent as our reading has them, and a pause where the reading pauses.
struct LabelPhrase
{
    // Sounds joined by single spaces, with whispered vowels already turned to lower case. The
    // single word "pau" marks a pause, whose two counts stay 0.
    QString phonemes;
    qsizetype morae = 0;
    qsizetype accent = 0;
    // The member-wise comparison lets EXPECT_EQ compare whole lists of phrases, so a wrong mora
    // count or accent fails the test even where the sounds agree.
    bool operator==(const LabelPhrase &) const = default;
};

// It sits in the namespace of LabelPhrase because gtest finds PrintTo by argument-dependent
// lookup. Elsewhere a failure would show raw bytes.
void PrintTo(const LabelPhrase &p, std::ostream *os)
{
    *os << p.phonemes.toStdString() << " (" << p.morae << " morae, accent " << p.accent << ")";
}

// Cuts one named field out of a full-context label. From "…/A:-1+1+3/B:…" the name A gives
// "-1+1+3". A label without the field gives a null string, which compares equal to an empty one.
QString field(const QString &label, const QString &name)
{
    const qsizetype at = label.indexOf(u'/' + name + u':');
    if (at < 0)
        return QString();
    // The 2 steps over the slash before the name and the colon after it. The last field has no
    // slash behind it, so the length -1 below takes the rest of the label.
    const qsizetype from = at + name.size() + 2;
    const qsizetype end = label.indexOf(u'/', from);
    return label.mid(from, end < 0 ? -1 : end - from);
}

// The phrases the labels carry, with "pau" for each pause between them.
QList<LabelPhrase> phrasesOfLabels(const QStringList &labels)
{
    // There is one label for each sound and no explicit mark where a phrase starts. The loop finds
    // the starts by watching the F field, which describes the current accent phrase and stays the
    // same for all its sounds.
    QList<LabelPhrase> out;
    QString lastF;
    for (const QString &label : labels) {
        // The part before the first slash holds five neighbouring sounds, with the current one
        // between '-' and '+'. For "a^k-U+sh=o" the first cut leaves "U+sh=o" and the second "U".
        const QString quint = label.section(u'/', 0, 0);
        const QString phoneme = quint.section(u'-', 1).section(u'+', 0, 0);
        // The silences that open and close the labels are no part of the reading, so they leave no
        // entry. phrasesOfReading drops pauses at both ends to match.
        if (phoneme == u"sil")
            continue;
        if (phoneme == u"pau") {
            out << LabelPhrase{QStringLiteral("pau")};
            // Forgetting the field makes the next sound open a new phrase even when its F equals
            // the one before the pause. Without this the sound would be appended to the "pau"
            // entry.
            lastF.clear();
            continue;
        }
        const QString f = field(label, QStringLiteral("F"));
        // A changed F opens a phrase. This needs the first sounding label to carry a non-empty F,
        // since out.back() below must have an entry to write to. Two phrases with no pause between
        // them are told apart only if their F fields differ.
        if (f != lastF) {
            // F begins with the mora count and the accent, joined by '_' and closed by '#'. A
            // field starting "3_2#" gives 3 morae with the accent on the second.
            const QString counts = f.section(u'#', 0, 0);
            out << LabelPhrase{QString(), counts.section(u'_', 0, 0).toInt(), counts.section(u'_', 1, 1).toInt()};
            lastF = f;
        }
        // A whispered vowel (U) is still the vowel of our reading.
        const QString sound =
            phoneme.size() == 1 && QStringLiteral("AIUEO").contains(phoneme) ? phoneme.toLower() : phoneme;
        out.back().phonemes += (out.back().phonemes.isEmpty() ? QString() : QStringLiteral(" ")) + sound;
    }
    return out;
}

// The same built from our reading with the mora table.
QList<LabelPhrase> phrasesOfReading(const QList<ReadingPart> &parts)
{
    // Pauses are normalised to what the labels can show: a run of them becomes one, and those at
    // the start or end vanish. Parts such as 、ア、。イ。 give ア, pau, イ.
    QList<LabelPhrase> out;
    for (const ReadingPart &p : parts) {
        if (p.isPause()) {
            // An empty list means the pause comes first, and a preceding "pau" means it continues
            // a run. Neither adds an entry.
            if (!out.isEmpty() && out.back().phonemes != u"pau")
                out << LabelPhrase{QStringLiteral("pau")};
            continue;
        }
        LabelPhrase phrase;
        QStringList phonemes;
        // phrasePhonemes returns one list of sounds for each mora, so counting the lists counts
        // the morae. A contracted sound such as ショ is one list of two sounds.
        for (const QStringList &ph : HtsVoice::phrasePhonemes(p.kana)) {
            phonemes += ph;
            ++phrase.morae;
        }
        phrase.phonemes = phonemes.join(u' ');
        // An accent cannot lie beyond the phrase's last mora, so 5 in a phrase of 3 morae counts
        // as 3. The explicit template argument lets the two operands differ in integer type.
        phrase.accent = std::min<qsizetype>(p.accent, phrase.morae);
        out << phrase;
    }
    // The loop above added a pause after a phrase without knowing whether more speech would
    // follow. The one left over at the end, such as that of a closing 。, is taken off here.
    while (!out.isEmpty() && out.back().phonemes == u"pau")
        out.removeLast();
    return out;
}

// A suite of its own over the same table, so a failure here with Reading passing points to the
// step from parts to labels and not to the reading itself.
class VoiceInput : public ::testing::TestWithParam<ReadingCase>
{
};

TEST_P(VoiceInput, IsOurReadingWithItsAccents)
{
    // Both sides of the comparison start from this one list of parts. The test therefore checks
    // the labels against the reading actually produced, whether or not that reading is the
    // expected one.
    const QList<ReadingPart> parts = reader().parts(QString::fromUtf8(GetParam().text), defaultOverrides());
    const QStringList labels = HtsVoice::labels(parts);
    EXPECT_EQ(phrasesOfLabels(labels), phrasesOfReading(parts));
    // Labels exist exactly when there is something to read. The empty_text row covers the other
    // side: it must give no label at all, not even an opening and closing silence.
    EXPECT_EQ(JaReading::joined(parts).isEmpty(), labels.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Announcements, VoiceInput, ::testing::ValuesIn(kReadingCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(VoiceLabels, CountsAndPositionsOfAPhraseAndItsGroup)
{
    // ツギワ (accent 2), a pause, シヤクショマエデス (accent 5): as the voice's own front end labels it.
    const QStringList labels = HtsVoice::labels({{QStringLiteral("ツギワ"), 2},
                                                 {QStringLiteral("、"), 0},
                                                 {QStringLiteral("シヤクショマエデス"), 5},
                                                 {QStringLiteral("。"), 0}});
    // One silence, 6 sounds of ツギワ, one pause, 15 sounds of シヤクショマエデス and one closing silence make
    // 24. Hence index 7 is the pause and index 8 the first sound of the second phrase, as used
    // below.
    ASSERT_EQ(labels.size(), 24);
    EXPECT_TRUE(labels.at(0).startsWith(QStringLiteral("xx^xx-sil+ts=u/A:xx+xx+xx"))) << labels.at(0).toStdString();
    EXPECT_TRUE(
        labels.at(0).endsWith(QStringLiteral("/G:3_2%0_xx_xx/H:xx_xx/I:xx-xx@xx+xx&xx-xx|xx+xx/J:1_3/K:2+2-11")));
    // The first number is the mora's position minus the accent, 1 - 2 = -1. The others count the
    // mora's place from the start and from the end of the phrase: first of 3 one way, third the
    // other.
    EXPECT_EQ(field(labels.at(1), QStringLiteral("A")), QStringLiteral("-1+1+3"));
    // The group holds 1 phrase of 3 morae. It is group 1 from the start and 2 from the end, its
    // phrase likewise, and its first mora is number 1 from the start and 11 from the end.
    EXPECT_EQ(field(labels.at(1), QStringLiteral("I")), QStringLiteral("1-3@1+2&1-2|1+11"));
    // For the second phrase the accent is 5, so its first mora gives 1 - 5 = -4, with place 1 from
    // the front and 8 from the back.
    EXPECT_EQ(field(labels.at(8), QStringLiteral("A")), QStringLiteral("-4+1+8")) << "シ of the second phrase";
    EXPECT_EQ(field(labels.at(8), QStringLiteral("E")), QStringLiteral("3_2!0_xx-0")) << "a pause before it";
    // The first group's 3 morae come before this one, so it starts at mora 4 from the front. Its
    // own 8 morae are the last, so that same mora is number 8 from the back.
    EXPECT_EQ(field(labels.at(8), QStringLiteral("I")), QStringLiteral("1-8@2+1&2-1|4+8"));
    EXPECT_TRUE(labels.at(13).startsWith(QStringLiteral("a^k-U+sh=o"))) << "ク between voiceless sounds whispered";
    // Index 21 is the s of ス. The whispered vowel shows as its right-hand neighbour U, and the
    // silence after that proves the word ends there.
    EXPECT_TRUE(labels.at(21).startsWith(QStringLiteral("d^e-s+U=sil"))) << "the closing ス whispered";
}

TEST(VoiceLabels, ALongReadingIsCutIntoPiecesThatKeepEveryMora)
{
    // One phrase far above the limit of 240 morae has to be cut inside itself. The short phrase
    // after the pause fits beside the remainder, 20 + 3 = 23 morae, and so must stay whole.
    const QList<ReadingPart> parts{{QString(500, u'ア'), 0}, {QStringLiteral("、"), 0}, {QStringLiteral("ツギワ"), 2}};
    const QList<QList<ReadingPart>> pieces = HtsVoice::pieces(parts, 240);
    ASSERT_EQ(pieces.size(), 3); // 240 morae, 240, then the last 20 with the rest
    QString all;
    for (const QList<ReadingPart> &piece : pieces) {
        // The limit is in morae and not characters, since a contracted sound takes two characters
        // for one mora. The pause mark is removed first because it is no mora.
        EXPECT_LE(JaPhonemes::morae(JaReading::joined(piece).remove(u'、')).size(), 240);
        all += JaReading::joined(piece);
    }
    // The pieces joined again must give the whole reading in order, which shows that no mora is
    // lost or doubled at a cut and that the pause survives.
    EXPECT_EQ(all, QString(500, u'ア') + QStringLiteral("、ツギワ"));
    EXPECT_EQ(pieces.back().back().accent, 2) << "a whole phrase keeps its accent";
    // A reading within the limit comes back as one piece and is not split at all.
    EXPECT_EQ(HtsVoice::pieces({{QStringLiteral("ツギワ"), 2}}, 240).size(), 1);
}

TEST(ReadingOverrides, LongestFormWinsLaterEntriesWinAndLatinFormsMatchWholeWords)
{
    // 前 is listed twice, so the later ゼン must hold, and the entry with an empty written form must
    // match nothing. 前扉 begins with 前 and tests the choice between a long and a short form.
    const ReadingOverrides o({{"前", "マエ"}, {"前扉", "マエトビラ"}, {"前", "ゼン"}, {"Mall", "モール"}, {"", "x"}});
    // At the first 前 the two-character form applies and consumes 扉 as well. The lone 前 at the end
    // then takes ゼン from the later entry.
    EXPECT_EQ(reader().reading("前扉と前", o), QStringLiteral("マエトビラトゼン"));
    EXPECT_EQ(reader().reading("Small", o), QStringLiteral("エスエムエーエルエル")) << "not inside a Latin word";
    EXPECT_EQ(reader().reading("Ｍａｌｌ", o), QStringLiteral("モール")) << "written forms fold as the text does";
}

TEST(ReadingOverrides, ReadingsAreSpokenAsWrittenOrReadAsText)
{
    // Four kinds of readings: katakana spelled with ウ for long vowels, hiragana, kanji, and Latin
    // letters. The first two are taken as kana, the others go through the reader like ordinary
    // text.
    const ReadingOverrides o({{"室蘭観光協会前", "ムロランカンコウキョウカイマエ"},
                              {"放出", "はなてん"},
                              {"NHK", "日本放送協会"},
                              {"ミチ", "ABC"}});
    // The written コウ and キョウ come out as コー and キョー, so a list may use normal kana spelling and
    // still sound like the dictionary's own readings.
    EXPECT_EQ(reader().reading("室蘭観光協会前です", o), QStringLiteral("ムロランカンコーキョーカイマエデス"))
        << "long vowels as spoken";
    EXPECT_EQ(reader().reading("放出駅", o), QStringLiteral("ハナテンエキ")) << "hiragana to katakana";
    EXPECT_EQ(reader().reading("NHK", o), QStringLiteral("ニッポンホーソーキョーカイ")) << "kanji read as text";
    EXPECT_EQ(reader().reading("ミチ", o), QStringLiteral("エービーシー")) << "Latin in a reading spelled";
}

TEST(ReadingParts, OnlyKanaAndPausesWithTheAccentOfEachPhrase)
{
    // The two pause marks are parts of their own beside the two phrases, which makes four.
    // Particles and です are joined to the word before them.
    const QList<ReadingPart> parts = reader().parts("次は、橋です。");
    ASSERT_EQ(parts.size(), 4);
    // The number is the mora after which the pitch falls, counted from 1, so 2 in ツギワ means after
    // ギ.
    EXPECT_EQ(parts[0], (ReadingPart{"ツギワ", 2})) << "次 falls after ギ; は joins it";
    EXPECT_TRUE(parts[1].isPause());
    EXPECT_EQ(parts[2], (ReadingPart{"ハシデス", 2}));
    EXPECT_EQ(parts[3].kana, QStringLiteral("。"));
    // Whatever comes in, only katakana, ー and the pause marks come out.
    const QString mixed = QStringLiteral("※〒 Ωαβ ✈ 😀 \t\x01 ℃ 漢\uFFFD字 한글 ١٢٣");
    for (const QChar c : reader().reading(mixed)) {
        // The range U+30A1 to U+30FA covers the katakana letters. The long-vowel mark ー is U+30FC
        // and lies outside it, hence its own test, and the middle dot U+30FB between them is
        // deliberately not accepted.
        EXPECT_TRUE((c >= QChar(0x30A1) && c <= QChar(0x30FA)) || c == u'ー' || c == u'、' || c == u'。' || c == u'？')
            << "U+" << std::hex << int(c.unicode());
    }
}

TEST(ReadingFold, WidthsVariantsAndSelectors)
{
    // The ideographic space becomes an ordinary blank, and letters keep their case, as the c
    // shows.
    EXPECT_EQ(JaReading::fold("０１９　ＡＢｃ（）～"), QStringLiteral("019 ABc()~"));
    // A half-width kana and its separate voicing mark merge into one letter, so ｶﾞｲﾄﾞ shrinks from
    // five characters to three. Positions in the folded text do not match those in the original.
    EXPECT_EQ(JaReading::fold("ｶﾞｲﾄﾞ"), QStringLiteral("ガイド"));
    // 𠮷 lies outside the BMP and takes two QChars, so the fold must handle a surrogate pair as one
    // character.
    EXPECT_EQ(JaReading::fold("髙﨑𠮷德"), QStringLiteral("高崎吉徳"));
    EXPECT_EQ(JaReading::fold(QStringLiteral("神\uFA19")), QStringLiteral("神神")) << "compatibility ideograph";
    EXPECT_EQ(JaReading::fold(QStringLiteral("辻\U000E0100")), QStringLiteral("辻"));
}

TEST(SpeechSettingsFile, MissingDamagedAndPartialFilesGiveDefaults)
{
    QTemporaryDir dir;
    const SpeechSettings defaults;
    struct Case
    {
        const char *name;
        QByteArray bytes; // empty: no file
        SpeechSettings expected;
    };
    // The expected results start from the defaults and differ in the named values alone. Each case
    // thus also proves that the keys absent from its file stay at their defaults.
    SpeechSettings partial;
    partial.rate = 200;
    SpeechSettings noOverrides;
    noOverrides.overrides.clear();
    // Numbers out of range move to the nearest limit: 9999 to kMaxRate and -3 to kMinPitch. The
    // volume in that file is a string, which cannot be clamped and so leaves the default.
    SpeechSettings clamped;
    clamped.rate = SpeechSettings::kMaxRate;
    clamped.pitch = SpeechSettings::kMinPitch;
    SpeechSettings variant;
    variant.voice = "ja+f4";
    SpeechSettings english;
    english.english = true;
    // Bad content costs no more than it must. Files that are no JSON object give the defaults as a
    // whole, while a wrong type or an unacceptable voice name loses just that value. An explicit
    // empty override list is honoured and not taken as missing.
    const Case cases[] = {
        {"missing", {}, defaults},
        {"not json", "\x82\xa0 garbage {", defaults},
        {"json array", "[1,2]", defaults},
        {"out of range values clamped", R"({"rate": 9999, "pitch": -3, "volume": "loud"})", clamped},
        {"partial", R"({"rate": 200})", partial},
        {"empty override list", R"({"overrides": []})", noOverrides},
        {"variant voice", R"({"voice": "ja+f4"})", variant},
        {"English on", R"({"english": true})", english},
        {"English not a yes or no", R"({"english": "yes"})", defaults},
        {"voice as a path", R"({"voice": "../../../etc/passwd"})", defaults},
        {"voice with a slash", R"({"voice": "ja+../f2"})", defaults},
        {"huge voice", "{\"voice\": \"ja+" + QByteArray(100000, 'A') + "\"}", defaults},
    };
    for (const Case &c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name) + ".json");
        if (!c.bytes.isEmpty()) {
            ASSERT_TRUE(TestSupport::writeAll(path, c.bytes));
        }
        EXPECT_TRUE(SpeechSettings::load(path) == c.expected) << c.name;
    }
    // load hides a failure behind the defaults, and read is what reports it. The null pointer
    // shows that a caller may decline the explanation.
    EXPECT_FALSE(SpeechSettings::read(dir.path(), nullptr)) << "a folder is no settings file";
    QString why;
    EXPECT_FALSE(SpeechSettings::read(dir.filePath("missing.json"), &why));
    EXPECT_FALSE(why.isEmpty());
}

TEST(SpeechSettingsFile, OverridesLimitedInCountAndLength)
{
    QJsonArray list;
    // Ten entries above the limit, each written form unique so that none can replace another. The
    // three unusable entries are put in front of them afterwards.
    for (int i = 0; i < SpeechSettings::kMaxOverrides + 10; ++i)
        list.append(QJsonArray{QStringLiteral("w%1").arg(i), QStringLiteral("ダブリュー")});
    list.insert(0, QJsonArray{QString(SpeechSettings::kMaxWrittenLength + 1, u'あ'), QStringLiteral("ア")});
    list.insert(0, QJsonArray{QStringLiteral("い"), QString(SpeechSettings::kMaxReadingLength + 1, u'イ')});
    list.insert(0, QJsonArray{QStringLiteral("う"), QStringLiteral(" ")});
    const SpeechSettings s =
        SpeechSettings::fromJson(QJsonDocument(QJsonObject{{"overrides", list}}).toJson(QJsonDocument::Compact));
    // The full count is reached although three bad entries lead the list, so the limit counts
    // accepted entries. Were it applied to the raw list, three fewer would remain.
    ASSERT_EQ(s.overrides.size(), SpeechSettings::kMaxOverrides);
    EXPECT_EQ(s.overrides.first().first, QStringLiteral("w0")) << "too long and empty entries left out";
}

TEST(SpeechSettingsFile, RoundTrip)
{
    QTemporaryDir dir;
    SpeechSettings s;
    s.voice = "ja+f4";
    s.rate = 120;
    s.pitch = 70;
    s.volume = 150;
    s.english = true;
    s.overrides = {{"鴫野", "シギノ"}, {"放出", "ハナテン"}};
    ASSERT_TRUE(s.save(dir.filePath("s.json")));
    EXPECT_TRUE(SpeechSettings::load(dir.filePath("s.json")) == s);
    // An empty voice file is a choice of its own and must be stored as such. If saving left the
    // key out, loading would bring back the installed HTS voice, as the check after the loop shows
    // for a file without the key.
    for (const QString &voiceFile : {QString(), QStringLiteral("/home/me/voices/mei.htsvoice")}) {
        s.voiceFile = voiceFile;
        ASSERT_TRUE(s.save(dir.filePath("s.json")));
        EXPECT_EQ(SpeechSettings::load(dir.filePath("s.json")).voiceFile, voiceFile) << "empty is espeak-ng";
    }
    EXPECT_EQ(SpeechSettings::fromJson(R"({"rate": 100})").voiceFile,
              QString::fromLatin1(SpeechSettings::kInstalledHtsVoice))
        << "the installed HTS voice by default";
}

// A voice file's header as the HTS engine reads it, small: the checks look at nothing else.
QByteArray voiceHeader(const QByteArray &global, const QByteArray &position, qsizetype dataBytes)
{
    // The ranges in position are byte offsets counted from just after the [DATA] line, so
    // dataBytes decides whether they fit. The data itself is zeros, as the header check does not
    // look into it.
    return "[GLOBAL]\n" + global + "[STREAM]\nVECTOR_LENGTH[MCP]:35\n[POSITION]\n" + position + "[DATA]\n" +
           QByteArray(dataBytes, '\0');
}

TEST(HtsVoiceFile, HeaderCheckedBeforeTheEngineSeesIt)
{
    const QByteArray global = "HTS_VOICE_VERSION:1.0\nSAMPLING_FREQUENCY:48000\nFRAME_PERIOD:240\nNUM_STATES:5\n"
                              "NUM_STREAMS:3\nFULLCONTEXT_FORMAT:HTS_TTS_JPN\n";
    // Both ends of a range are inclusive. The last byte used is number 99, so 100 bytes of data
    // just suffice and the case with 99 must be refused.
    const QByteArray position = "DURATION_PDF:0-9\nDURATION_TREE:10-99\n";
    // Each bad case changes one thing in the good header, so its message can be tied to that
    // cause. The WAV bytes need their explicit length because the text contains NULs. In
    // huge_header the filler pushes [DATA] beyond the part of the file that is searched.
    const struct
    {
        const char *name;
        QByteArray bytes;
        const char *why; // empty: passes
    } cases[] = {
        {"good", voiceHeader(global, position, 100), ""},
        {"empty", QByteArray(), "does not begin with an HTS voice header"},
        {"wav", QByteArray("RIFF\0\0\0\0WAVEfmt ", 16), "does not begin with an HTS voice header"},
        {"no_data", "[GLOBAL]\n" + global, "no [DATA] section"},
        {"huge_header", "[GLOBAL]\n" + QByteArray(HtsVoice::kMaxHeaderBytes, 'x') + "\n[DATA]\n", "no [DATA] section"},
        {"english_voice", voiceHeader(QByteArray(global).replace("HTS_TTS_JPN", "HTS_TTS_ENG"), position, 100),
         "no Japanese voice"},
        {"version_2", voiceHeader(QByteArray(global).replace("VERSION:1.0", "VERSION:2.0"), position, 100),
         "not of HTS voice version 1.0"},
        {"rate_zero", voiceHeader(QByteArray(global).replace("48000", "0"), position, 100), "out of range"},
        {"no_duration", voiceHeader(global, "DURATION_PDF:0-9\n", 100), "lacks DURATION_TREE"},
        {"past_the_data", voiceHeader(global, position, 99), "DURATION_TREE lies outside its data"},
        {"backwards", voiceHeader(global, "DURATION_PDF:9-0\nDURATION_TREE:10-99\n", 100), "DURATION_PDF lies outside"},
        {"no_number", voiceHeader(global, "DURATION_PDF:a-9\nDURATION_TREE:10-99\n", 100), "DURATION_PDF lies outside"},
        {"no_key_value", voiceHeader(global + "garbage\n", position, 100), "no KEY:VALUE"},
    };
    for (const auto &c : cases) {
        const QString why = HtsVoice::check(c.bytes);
        // Expects an empty message exactly for the cases with an empty why. The contains check
        // below could not tell these apart, since every string contains the empty one.
        EXPECT_EQ(why.isEmpty(), !*c.why) << c.name << ": " << why.toStdString();
        EXPECT_TRUE(why.contains(QString::fromUtf8(c.why))) << c.name << ": " << why.toStdString();
    }
}

TEST(HtsVoiceFile, AFileThatPassesTheCheckButNotTheEngineIsRefusedToo)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("zeros.htsvoice");
    // The same header as the good case above, so the check lets it through. The refusal has to
    // come from the engine failing on data made of zeros, and load must turn that into null with a
    // message.
    ASSERT_TRUE(TestSupport::writeAll(
        path, voiceHeader("HTS_VOICE_VERSION:1.0\nSAMPLING_FREQUENCY:48000\nFRAME_PERIOD:240\nNUM_STATES:5\n"
                          "NUM_STREAMS:3\nFULLCONTEXT_FORMAT:HTS_TTS_JPN\n",
                          "DURATION_PDF:0-9\nDURATION_TREE:10-99\n", 100)));
    QString why;
    EXPECT_EQ(HtsVoice::load(path, &why), nullptr);
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(HtsVoice::load(dir.filePath("missing.htsvoice"), &why), nullptr);
    EXPECT_FALSE(why.isEmpty());
}

TEST(SpeechEngineCreation, FailsWithoutDictionaryOrVoiceButNotWithoutSettings)
{
    QTemporaryDir dir;
    ASSERT_TRUE(TestSupport::writeAll(dir.filePath("damaged.json"), "{{{{"));
    // Only the settings file is set, so the other members keep their default locations. The copies
    // below each spoil one further member, which ties each refusal to that member.
    JaSpeechEngine::Paths good;
    good.settingsFile = dir.filePath("damaged.json");
    EXPECT_NE(JaSpeechEngine::create(good), nullptr) << "a damaged settings file means defaults";

    JaSpeechEngine::Paths noDictionary = good;
    noDictionary.dictionaryDir = dir.path();
    EXPECT_EQ(JaSpeechEngine::create(noDictionary), nullptr);

    JaSpeechEngine::Paths noVoice = good;
    noVoice.baseVoice = "xx-no-such-voice";
    EXPECT_EQ(JaSpeechEngine::create(noVoice), nullptr);
}

// The start-up lays the groundwork ahead for the default dictionary and voice; any other paths
// must still be checked for themselves.
TEST(SpeechEngineCreation, GroundworkLaidAheadServesOnlyTheDefaultDictionaryAndVoice)
{
    QTemporaryDir dir;
    JaSpeechEngine::Paths defaults;
    defaults.settingsFile = dir.filePath("speech.json");
    JaSpeechEngine::Paths noDictionary = defaults;
    noDictionary.dictionaryDir = dir.path();
    JaSpeechEngine::Paths noVoice = defaults;
    noVoice.baseVoice = "xx-no-such-voice";

    // Laid again before each create, so both refusals happen with groundwork for the defaults just
    // asked for. An engine that simply took over what was prepared would wrongly succeed here.
    JaSpeechEngine::prepare();
    EXPECT_EQ(JaSpeechEngine::create(noDictionary), nullptr);
    JaSpeechEngine::prepare();
    EXPECT_EQ(JaSpeechEngine::create(noVoice), nullptr);
    JaSpeechEngine::prepare();
    JaSpeechEngine::prepare(); // while one waits, nothing more
    const auto engine = JaSpeechEngine::create(defaults);
    ASSERT_NE(engine, nullptr);
    // Reading and synthesis are both tried because they rest on different groundwork, the
    // dictionary for one and the voice for the other.
    EXPECT_EQ(engine->reading(QStringLiteral("次は、市役所前です。")), QStringLiteral("ツギワ、シヤクショマエデス。"));
    EXPECT_FALSE(engine->synthesize(QStringLiteral("次は、市役所前です。")).isEmpty());
}

class Engine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        JaSpeechEngine::Paths paths;
        paths.settingsFile = dir.filePath("speech.json");
        engine = JaSpeechEngine::create(paths);
        // A fatal failure in SetUp keeps gtest from running the test body, so the tests may use
        // the engine without a null check.
        ASSERT_NE(engine, nullptr) << "install espeak-ng-data and open-jtalk-mecab-naist-jdic";
    }
    void TearDown() override { engine.reset(); }

    // Waits (without window events) until the engine is no longer speaking.
    qint32 waitIdle(int timeoutMs)
    {
        // Returns the last state seen. After a timeout that is still SpeechSpeaking, so a caller
        // expecting idle fails instead of hanging. As no events are processed meanwhile, the
        // speech has to end without the help of the Qt event loop.
        QElapsedTimer t;
        t.start();
        qint32 state;
        while ((state = engine->State()) == SpeechEngine::SpeechSpeaking && t.elapsed() < timeoutMs)
            sleepMs(20);
        return state;
    }

    // Each test gets its own folder, so speech.json is absent at the start and the engine begins
    // with default settings.
    QTemporaryDir dir;
    // Tells the tests how many bytes reached the output and how loud they were, in contrast to
    // synthesize, which returns the speech without playing it.
    AudioProbe probe;
    // Declared last so that it would be destroyed first, while the probe and the folder still
    // exist. TearDown already releases it before that.
    std::unique_ptr<JaSpeechEngine> engine;
};

const QString kSentence = QStringLiteral("次は、市役所前です。お降りの方はお知らせください。");

TEST_F(Engine, TheInstalledHtsVoiceSpeaksByDefaultAndABadFileFallsBackToEspeak)
{
    if (!QFile::exists(QString::fromLatin1(SpeechSettings::kInstalledHtsVoice)))
        GTEST_SKIP() << "no HTS voice installed (hts-voice-nitech-jp-atr503-m001, in Debian's contrib)";
    ASSERT_NE(engine->htsVoice(), nullptr) << engine->voiceProblem().toStdString();
    EXPECT_EQ(engine->sampleRate(), 48000);
    const QByteArray hts = engine->synthesize(kSentence);
    // The samples are 16-bit mono, so 48000 * 2 = 96000 bytes are one second.
    EXPECT_GT(hts.size(), 48000 * 2) << "over a second of speech";

    const QString bad = dir.filePath("bad.htsvoice");
    // The file starts like a real voice but has no [DATA] section, so it gets past the first look
    // at its beginning and is refused later in the check.
    ASSERT_TRUE(TestSupport::writeAll(bad, QByteArray("[GLOBAL]\n") + QByteArray(1000, 'x')));
    SpeechSettings s = engine->settings();
    s.voiceFile = bad;
    engine->setSettings(s, false);
    EXPECT_EQ(engine->htsVoice(), nullptr);
    EXPECT_TRUE(engine->voiceProblem().contains(QStringLiteral("not an HTS voice")))
        << engine->voiceProblem().toStdString();
    EXPECT_TRUE(engine->voiceProblem().startsWith(bad)) << "the message names the file";
    // espeak_Initialize returns the sample rate of espeak-ng, so calling it again is a way to ask
    // for the expected value without fixing a number here.
    EXPECT_EQ(engine->sampleRate(), espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT))
        << "espeak-ng's voice speaks";
    EXPECT_FALSE(engine->synthesize(kSentence).isEmpty());

    s.voiceFile = QString::fromLatin1(SpeechSettings::kInstalledHtsVoice);
    engine->setSettings(s, false);
    EXPECT_NE(engine->htsVoice(), nullptr);
    EXPECT_TRUE(engine->voiceProblem().isEmpty());
    // The sample in hts was made at the default volume, so the two peaks can be compared directly.
    // The ratio must come out near one half, between 0.45 and 0.55.
    s.volume = 50;
    engine->setSettings(s, false);
    const QByteArray quiet = engine->synthesize(kSentence);
    auto peak = [](const QByteArray &pcm) {
        int p = 0;
        // Joins two bytes, low one first, into a signed sample. It is widened to int before abs,
        // because -32768 has no positive counterpart in 16 bits. The i + 1 in the condition keeps
        // the second byte inside the array.
        for (qsizetype i = 0; i + 1 < pcm.size(); i += 2)
            p = std::max(p, std::abs(int(qint16(quint8(pcm[i]) | (quint8(pcm[i + 1]) << 8)))));
        return p;
    };
    EXPECT_NEAR(double(peak(quiet)) / peak(hts), 0.5, 0.05) << "the volume applies to the HTS voice";
}

TEST_F(Engine, VoiceMustBeOneEspeakListsElseTheBaseVoice)
{
    const QStringList voices = engine->voices();
    ASSERT_TRUE(voices.contains("ja"));
    ASSERT_TRUE(voices.contains("ja+f2")) << "espeak-ng-data lists its variants";
    SpeechSettings s = engine->settings();
    // One variant that exists, one that does not, another language, a path and an oversized name.
    // The expected result is taken from the list the engine itself offers, so the test holds
    // whatever else that list contains.
    for (const QString &voice : {QStringLiteral("ja+f2"), QStringLiteral("ja+nosuchvariant"), QStringLiteral("en"),
                                 QStringLiteral("../../x"), QStringLiteral("ja+") + QString(100000, u'A')}) {
        s.voice = voice;
        engine->setSettings(s, false);
        EXPECT_EQ(engine->settings().voice, voices.contains(voice) ? voice : QStringLiteral("ja"))
            << voice.left(20).toStdString();
        EXPECT_GT(engine->synthesize(kSentence).size(), 0) << "still speaks";
    }
    // Set directly in the struct, these values have not passed through the limits applied when a
    // file is read, so the engine has to cope with them itself.
    s.rate = 100000;
    s.volume = -5;
    engine->setSettings(s, false);
    EXPECT_GT(engine->synthesize(kSentence).size(), 0) << "values beyond espeak-ng's ranges are clamped";
}

TEST_F(Engine, EnglishSentenceFollowsOnlyWhenEnabledAndTheStopHasAnEnglishName)
{
    const QString text = QStringLiteral("次は、栄町です。");
    // The length of the Japanese alone is the yardstick for the cases below, which decide from the
    // byte count whether an English sentence was appended.
    const QByteArray japanese = engine->synthesize(text);
    ASSERT_FALSE(engine->settings().english) << "off by default";
    struct Case
    {
        const char *name;
        bool english;
        QString name_en;
        QString sentence;
    };
    const Case cases[] = {
        {"off", false, "Sakaemachi", ""},
        {"on, named", true, "Sakaemachi", "The next stop is Sakaemachi."},
        {"on, a name with its own full stop", true, "Muroran Sta.", "The next stop is Muroran Sta."},
        {"on, no English name", true, "", ""},
        {"on, blanks only", true, "  ", ""},
    };
    // espeak-ng's noise source runs on from one synthesis to the next: lengths vary a little.
    auto aboutAsLong = [&](qsizetype bytes) { return std::abs(bytes - japanese.size()) < japanese.size() / 20; };
    for (const Case &c : cases) {
        SpeechSettings s = engine->settings();
        s.english = c.english;
        engine->setSettings(s, false);
        // The sentence is empty when English is off or the name is blank, and a name ending in a
        // full stop does not get a second one. The length of the audio must then agree with it.
        EXPECT_EQ(engine->englishSentence(c.name_en), c.sentence) << c.name;
        const QByteArray both = engine->synthesizeAnnouncement(text, c.name_en);
        if (c.sentence.isEmpty()) {
            EXPECT_TRUE(aboutAsLong(both.size())) << c.name << ": the Japanese alone";
            continue;
        }
        // Two bytes a sample make sampleRate * 2 one second of audio, so the announcement must be
        // longer than the Japanese by more than that.
        ASSERT_GT(both.size(), japanese.size() + engine->sampleRate() * 2) << c.name << ": a second of English";
        // After the Japanese and its pause, the English is audible.
        // On a sample's boundary: the samples are read as 16-bit words.
        const qsizetype from = (japanese.size() * 21 / 20 + engine->sampleRate() * 2 * 4 / 10) & ~qsizetype(1);
        int peak = 0;
        const auto *tail = reinterpret_cast<const qint16 *>(both.constData() + from);
        for (qsizetype i = 0; i < (both.size() - from) / 2; ++i)
            peak = std::max(peak, std::abs(int(tail[i])));
        // About an eighth of the 16-bit full scale of 32767, which a pause or faint noise would
        // not reach.
        EXPECT_GT(peak, 4000) << c.name;
    }
    // espeak-ng's English voice reads the sentence by its English rules.
    const QString english = engine->englishPhonemes(QStringLiteral("The next stop is Sakaemachi."));
    EXPECT_TRUE(english.startsWith("D@ n'Ekst st'0p Iz")) << english.toStdString();
    // Each entry in languages begins with a priority byte before the name, hence the + 1. The
    // current voice is global to espeak-ng, so an English voice left in place would read the next
    // Japanese phonemes. It is checked after the phoneme call and again after synthesis.
    EXPECT_STREQ(espeak_GetCurrentVoice()->languages + 1, "ja") << "the Japanese voice is back after English";
    engine->synthesizeAnnouncement(text, QStringLiteral("Sakaemachi"));
    EXPECT_STREQ(espeak_GetCurrentVoice()->languages + 1, "ja");

    SpeechSettings s = engine->settings();
    s.voice = QStringLiteral("ja+f2");
    engine->setSettings(s, false);
    // The variant behind the plus sign is carried over from the Japanese voice, so ja+f2 leads to
    // en+f2.
    EXPECT_EQ(engine->englishVoice(), QStringLiteral("en+f2")) << "the same kind of voice in English";
}

TEST(SpeechEngineCreation, SettingsFileNamingAPathOrAHugeVoiceStartsWithTheBaseVoice)
{
    QTemporaryDir dir;
    // Unlike the voice test above, these names arrive through the file at start-up, before an
    // engine exists that could list its voices. The start must succeed all the same and settle on
    // ja.
    for (const QByteArray &voice : {QByteArray("../../../../tmp/x"), "ja+" + QByteArray(100000, 'A'),
                                    QByteArray("/usr/lib/x86_64-linux-gnu/espeak-ng-data/voices/!v/f2")}) {
        ASSERT_TRUE(TestSupport::writeAll(dir.filePath("s.json"), "{\"voice\": \"" + voice + "\"}"));
        JaSpeechEngine::Paths paths;
        paths.settingsFile = dir.filePath("s.json");
        const auto engine = JaSpeechEngine::create(paths);
        ASSERT_NE(engine, nullptr);
        EXPECT_EQ(engine->settings().voice, QStringLiteral("ja"));
    }
}

// Every announcement of the sample routes reaches espeak-ng as phoneme input only: no kana, no
// letters, nothing its own reading rules or language switching would act on.
TEST_F(Engine, SampleAnnouncementsReachTheSynthesiserAsPhonemesOnly)
{
    QStringList files;
    for (const char *route : {"3", "7", "12", "21"})
        files << QStringLiteral(VED4_SOURCE_ROOT "/data/routes/") + QString::fromLatin1(route) + "tp.csv";
    files << QStringLiteral(VED4_BIN_DIR "/../data/routes/310tp.csv");
    // Accepts one or more [[…]] blocks, espeak-ng's notation for phoneme input, each optionally
    // followed by a pause mark with a blank or the end after it. "[[a]], [[i]]." matches, while
    // "[[a]] x" does not, because the x stands outside the brackets.
    const QRegularExpression phonemeInput(QStringLiteral(R"(^(\[\[[a-zA-Z_\\`'~:? ]+\]\]([,.?]( |$))?)+$)"));
    int checked = 0;
    for (const QString &file : std::as_const(files)) {
        const AnnounceFile::ReadResult r = AnnounceFile::parse(TestSupport::readAll(file));
        ASSERT_TRUE(r.ok) << file.toStdString();
        for (const AnnounceEntry &e : r.entries) {
            const QString p = engine->phonemes(e.Text).trimmed();
            EXPECT_TRUE(phonemeInput.match(p).hasMatch()) << e.Text.toStdString() << " → " << p.toStdString();
            ++checked;
        }
    }
    // Keeps the test from passing on files that parse but hold few or no announcements, where the
    // loop above would have checked next to nothing.
    EXPECT_GT(checked, 100);
}

TEST_F(Engine, SpeaksAudibleJapaneseWithoutBlocking)
{
    const QByteArray pcm = engine->synthesize(kSentence);
    // Bytes divided by 2 give samples, and those divided by the rate give seconds. This length
    // sets both the waiting time and the least playing time below.
    const double seconds = double(pcm.size()) / 2 / engine->sampleRate();
    ASSERT_GT(seconds, 1.0) << "a Japanese sentence gives speech, not silence or 'Chinese letter'";

    QElapsedTimer t;
    t.start();
    engine->Speak(kSentence);
    // Read straight after Speak returns. Had the call blocked until the end, the probe would
    // already have counted the whole speech.
    EXPECT_LT(probe.totalBytes(), pcm.size()) << "speak waited for the end of the speech";
    EXPECT_EQ(engine->State(), SpeechEngine::SpeechSpeaking);
    // The speech's own length plus 30 s of grace, so a slow machine does not fail the test while a
    // hang still ends it.
    EXPECT_EQ(waitIdle(int(seconds * 1000) + 30000), SpeechEngine::SpeechIdle);
    EXPECT_GE(t.elapsed(), qint64(seconds * 1000) - 100) << "played in real time";
    EXPECT_GT(probe.peak(), 4000);
    // A tenth may be missing, so the check does not depend on the exact byte count at the output.
    EXPECT_GE(probe.totalBytes(), pcm.size() * 9 / 10);
}

TEST_F(Engine, StopCutsTheSpeechShort)
{
    const qint64 full = engine->synthesize(kSentence).size();
    engine->Speak(kSentence);
    // Long enough for playback to begin, yet well within the sentence, which
    // SpeaksAudibleJapaneseWithoutBlocking requires to last over a second.
    sleepMs(400);
    engine->Stop();
    EXPECT_EQ(engine->State(), SpeechEngine::SpeechIdle);
    // Taken after Stop has returned, so whatever arrives during the next 300 ms would show as a
    // difference.
    const qint64 atStop = probe.totalBytes();
    sleepMs(300);
    EXPECT_EQ(probe.totalBytes(), atStop) << "nothing reaches the output after the stop";
    EXPECT_LT(atStop, full) << "the whole speech was played";
}

TEST_F(Engine, VolumeSettingChangesTheAudio)
{
    SpeechSettings quiet = engine->settings();
    quiet.volume = 20;
    // Has to be made before setSettings below, as synthesize uses the settings in force at the
    // time of the call.
    const QByteArray loud = engine->synthesize(kSentence);
    engine->setSettings(quiet, false);
    const QByteArray soft = engine->synthesize(kSentence);
    auto peak = [](const QByteArray &pcm) {
        int p = 0;
        for (qsizetype i = 0; i + 1 < pcm.size(); i += 2)
            p = std::max(p, std::abs(int(qint16(quint8(pcm[i]) | (quint8(pcm[i + 1]) << 8)))));
        return p;
    };
    // Demands a peak more than twice as high and no exact ratio, so the test suits whichever voice
    // is in use, HTS or espeak-ng.
    EXPECT_LT(peak(soft) * 2, peak(loud));
}

TEST_F(Engine, AnOutputThatFailsReportsMinusOne)
{
    // Replaces the output by a file sink whose folder does not exist. Creating the element works,
    // and the failure comes when the sink is to open its file, which is the moment the engine has
    // to notice.
    ApiLib::setAudioSinkFactory([] {
        GstElement *sink = gst_element_factory_make("filesink", nullptr);
        g_object_set(sink, "location", "/nonexistent-folder/out.raw", nullptr);
        return sink;
    });
    engine->Speak(kSentence);
    EXPECT_EQ(engine->State(), SpeechEngine::SpeechFailed);
    // The failed state stays until something ends it. Stop is one way and speaking an empty text
    // is the other, so the second Speak below brings the failure back before that way is tried.
    engine->Stop();
    EXPECT_EQ(engine->State(), SpeechEngine::SpeechIdle) << "stopping ends the failed speech";
    engine->Speak(kSentence);
    EXPECT_EQ(engine->State(), SpeechEngine::SpeechFailed);
    engine->Speak(QString());
    EXPECT_EQ(engine->State(), SpeechEngine::SpeechIdle) << "nothing to say is no failure";
}

TEST_F(Engine, SettingsDialogEditsAndSavesTheSettings)
{
    QString title;
    // Must be registered before the dialog opens, because ShowSettingsDialog returns only once the
    // dialog is closed. The callback therefore also has to press a button at its end.
    TestSupport::whenModalAppears([&](QWidget *w) {
        title = w->windowTitle();
        w->findChild<QSlider *>("sldRate")->setValue(300);
        w->findChild<QCheckBox *>("chkEnglish")->setChecked(true);
        auto *voice = w->findChild<QComboBox *>("cboVoice");
        // Looks the voice up by the name stored with the entry and not by the text shown, which
        // may be worded differently.
        voice->setCurrentIndex(voice->findData("ja+m3"));
        w->findChild<QPushButton *>("cmdAddOverride")->click();
        auto *table = w->findChild<QTableWidget *>("tblOverrides");
        // The button appends its new row at the end of the table, after the default overrides.
        const int row = table->rowCount() - 1;
        table->item(row, 0)->setText("放出");
        table->item(row, 1)->setText("ハナテン");
        w->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    engine->ShowSettingsDialog(nullptr, QStringLiteral("音声の調節"));
    EXPECT_EQ(title, QStringLiteral("音声の調節"));
    EXPECT_EQ(engine->settings().rate, 300);
    EXPECT_EQ(engine->settings().voice, QStringLiteral("ja+m3"));
    EXPECT_TRUE(engine->settings().english);
    // Shows that the new entry has reached the reader as well as the settings, so the running
    // engine needs no restart.
    EXPECT_EQ(engine->reading("放出駅"), QStringLiteral("ハナテンエキ"));
    EXPECT_TRUE(SpeechSettings::load(dir.filePath("speech.json")) == engine->settings()) << "saved beside";
}

TEST_F(Engine, DialogChoosesTheVoiceStoresItAndShowsWhyAFileCannotBeUsed)
{
    const QString bad = dir.filePath("mine.htsvoice");
    ASSERT_TRUE(TestSupport::writeAll(bad, "not a voice"));
    QString shownProblem;
    TestSupport::whenModalAppears([&](QWidget *w) {
        auto *dialog = qobject_cast<SpeechSettingsDialog *>(w);
        ASSERT_NE(dialog, nullptr);
        // Puts the path in directly, in place of the file picker a user would go through.
        dialog->chooseVoiceFile(bad);
        w->findChild<QPushButton *>("cmdPreview")->click();
        // Copied while the dialog is open, since its widgets may be gone once it has closed.
        shownProblem = w->findChild<QLabel *>("lblVoiceProblem")->text();
        w->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    engine->ShowSettingsDialog(nullptr, QStringLiteral("音声の調節"));
    EXPECT_TRUE(shownProblem.contains(QStringLiteral("not an HTS voice"))) << shownProblem.toStdString();
    // The choice is kept although it cannot be used, and espeak-ng merely stands in. The setting
    // and the voice that speaks are thus two different things.
    EXPECT_EQ(engine->settings().voiceFile, bad);
    EXPECT_EQ(SpeechSettings::load(dir.filePath("speech.json")).voiceFile, bad) << "stored";
    EXPECT_EQ(engine->htsVoice(), nullptr) << "applied: espeak-ng speaks";
    EXPECT_FALSE(engine->voiceProblem().isEmpty());

    TestSupport::whenModalAppears([&](QWidget *w) {
        auto *files = w->findChild<QComboBox *>("cboVoiceFile");
        // A file the user picked must be offered again at the next opening, or pressing Ok there
        // would silently change the stored voice.
        EXPECT_EQ(files->currentData().toString(), bad) << "the stored choice shown";
        files->setCurrentIndex(files->findData(QString::fromLatin1(SpeechSettings::kInstalledHtsVoice)));
        w->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    engine->ShowSettingsDialog(nullptr, QStringLiteral("音声の調節"));
    EXPECT_EQ(SpeechSettings::load(dir.filePath("speech.json")).voiceFile,
              QString::fromLatin1(SpeechSettings::kInstalledHtsVoice));
    // Compares two yes-or-no answers, so the test holds on machines with and without the installed
    // voice.
    EXPECT_EQ(engine->htsVoice() != nullptr, QFile::exists(QString::fromLatin1(SpeechSettings::kInstalledHtsVoice)));
}

TEST_F(Engine, DialogSaysWhyAVoiceFileCannotBeUsedAsSoonAsItIsChosen)
{
    const QString bad = dir.filePath("mine.htsvoice");
    ASSERT_TRUE(TestSupport::writeAll(bad, "not a voice"));
    QStringList shown; // the problem's text after each choice, empty when hidden
    TestSupport::whenModalAppears([&](QWidget *w) {
        auto *dialog = qobject_cast<SpeechSettingsDialog *>(w);
        ASSERT_NE(dialog, nullptr);
        auto *problem = w->findChild<QLabel *>("lblVoiceProblem");
        auto *files = w->findChild<QComboBox *>("cboVoiceFile");
        // isVisibleTo asks whether the label would show inside the dialog, regardless of whether
        // the dialog itself is on the screen at that moment. A hidden label is noted as empty even
        // if old text remains in it.
        auto note = [&] { shown << (problem->isVisibleTo(w) ? problem->text() : QString()); };
        dialog->chooseVoiceFile(bad);
        note();
        // The entry for espeak-ng carries an empty path as its data, matching the empty voiceFile
        // in the settings.
        files->setCurrentIndex(files->findData(QString()));
        note();
        dialog->chooseVoiceFile(bad);
        note();
        w->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
    });
    engine->ShowSettingsDialog(nullptr, QStringLiteral("音声の調節"));
    ASSERT_EQ(shown.size(), 3);
    EXPECT_TRUE(shown[0].contains(bad) && shown[0].contains(QStringLiteral("not an HTS voice")))
        << shown[0].toStdString();
    EXPECT_EQ(shown[1], QString()) << "espeak-ng chosen: nothing wrong";
    EXPECT_EQ(shown[2], shown[0]) << "the file again";
}

TEST(SpeechCacheBounds, HitMissAndTheOldestEntryEvicted)
{
    // The bound is in bytes of audio, not in entries.
    SpeechCache cache(100);
    cache.insert("a", QByteArray(40, 'a'));
    cache.insert("b", QByteArray(40, 'b'));
    // Finding an entry also renews it. Without this lookup a would be the oldest and would be
    // evicted below in place of b.
    EXPECT_EQ(cache.find("a"), QByteArray(40, 'a')) << "a hit, and a is now the newer";
    EXPECT_EQ(cache.find("c"), std::nullopt);
    cache.insert("c", QByteArray(40, 'c')); // 120 bytes: b, used longest ago, goes
    EXPECT_FALSE(cache.contains("b"));
    EXPECT_TRUE(cache.contains("a"));
    EXPECT_TRUE(cache.contains("c"));
    cache.insert("c", QByteArray(10, 'C')); // replaced, not counted twice
    // One byte above the bound. It must be turned away without clearing out the others to make
    // room, which the two remaining entries below confirm.
    cache.insert("huge", QByteArray(101, 'h'));
    EXPECT_FALSE(cache.contains("huge")) << "larger than the whole cache";
    // The hit is a and the miss the early lookup of c, so contains does not count. The one
    // eviction is b, as neither the replacement nor the refused entry is one. The 40 bytes of a
    // and 10 of c make 50.
    const SpeechCache::Stats st = cache.stats();
    EXPECT_EQ(st.hits, 1);
    EXPECT_EQ(st.misses, 1);
    EXPECT_EQ(st.evictions, 1);
    EXPECT_EQ(st.entries, 2);
    EXPECT_EQ(st.bytes, 50);
}

TEST_F(Engine, SpeechMadeAheadIsUsedAndAChangedSettingMakesItAgain)
{
    if (!engine->htsVoice())
        GTEST_SKIP() << "no HTS voice installed: espeak-ng makes speech at once, nothing ahead";
    const QString next = QStringLiteral("次は、母恋駅前です。"), back = QStringLiteral("次は、市役所前です。");
    engine->prepareAhead({next, back});
    // The speech is made in the background, so the test has to wait before counting entries. A
    // limit of 30 s turns a stalled worker into a failure.
    ASSERT_TRUE(engine->waitPrepared(30000));
    EXPECT_EQ(engine->cacheStats().entries, 2);
    // Counters are compared with a value read just before, so lookups made earlier by the engine
    // do not disturb the result.
    const qint64 hits = engine->cacheStats().hits;
    const QByteArray ahead = engine->synthesize(next);
    EXPECT_EQ(engine->cacheStats().hits, hits + 1) << "made ahead";
    EXPECT_FALSE(ahead.isEmpty());

    SpeechSettings s = engine->settings();
    s.volume = 60;
    engine->setSettings(s, false);
    // A changed setting must miss, for otherwise the engine would play speech at the old volume.
    // Repeating the call then leaves the count of misses alone, which shows that the new version
    // was stored.
    const qint64 misses = engine->cacheStats().misses;
    const QByteArray quieter = engine->synthesize(next);
    EXPECT_EQ(engine->cacheStats().misses, misses + 1) << "the volume is part of the key";
    EXPECT_NE(quieter, ahead);
    EXPECT_EQ(engine->synthesize(next), quieter) << "and kept for next time";
    EXPECT_EQ(engine->cacheStats().misses, misses + 1);
}

TEST_F(Engine, DialogDefaultsButtonRestoresEveryDefault)
{
    // Starts from settings that differ from the defaults in voice, rate, overrides and English, so
    // that a value the button forgot would show in the comparison at the end.
    SpeechSettings changed;
    changed.voice = "ja+f2";
    changed.rate = 90;
    changed.overrides = {{"a", "b"}};
    changed.english = true;
    engine->setSettings(changed, false);
    TestSupport::whenModalAppears([&](QWidget *w) {
        w->findChild<QPushButton *>("cmdDefaults")->click();
        w->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    engine->ShowSettingsDialog(nullptr, QStringLiteral("音声の調節"));
    EXPECT_TRUE(engine->settings() == SpeechSettings{});
}

TEST_F(Engine, DialogPreviewSpeaksTheSampleWithTheDialogsSettings)
{
    qint64 heard = 0;
    TestSupport::whenModalAppears([&](QWidget *w) {
        w->findChild<QSlider *>("sldVolume")->setValue(200);
        w->findChild<QPushButton *>("cmdPreview")->click();
        sleepMs(300);
        // Read before the dialog closes, because closing ends the preview and the test wants proof
        // of sound during it.
        heard = probe.totalBytes();
        w->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
    });
    engine->ShowSettingsDialog(nullptr, QStringLiteral("音声の調節"));
    EXPECT_GT(heard, 0) << "the sample was heard while the dialog was open";
    // Preview applies the dialog's values for the sample alone. After Cancel the engine must be
    // back at its former volume.
    EXPECT_EQ(engine->settings().volume, SpeechSettings{}.volume) << "a preview keeps nothing";
    EXPECT_EQ(engine->State(), SpeechEngine::SpeechIdle) << "closing the dialog ends the preview";
}

TEST_F(Engine, DialogImportsRouteReadingsIntoTheList)
{
    // The form ved4-hy3 writes the stop readings of a route in.
    ASSERT_TRUE(TestSupport::writeAll(dir.filePath("310readings.json"),
                                      R"({"overrides": [["室蘭観光協会前", "ムロランカンコウキョウカイマエ"], )"
                                      R"(["お降り", "オリ"], ["", "x"], [1, 2]]})"));
    ASSERT_TRUE(TestSupport::writeAll(dir.filePath("none.json"), R"({"rate": 100})"));
    // Starting at -1 keeps a callback that did not run apart from an import that found nothing,
    // which gives 0.
    int imported = -1, none = -1;
    TestSupport::whenModalAppears([&](QWidget *w) {
        auto *dialog = qobject_cast<SpeechSettingsDialog *>(w);
        ASSERT_NE(dialog, nullptr);
        imported = dialog->importOverrides(dir.filePath("310readings.json"));
        none = dialog->importOverrides(dir.filePath("none.json"));
        w->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    engine->ShowSettingsDialog(nullptr, QStringLiteral("音声の調節"));
    // Of the four entries two are usable. One has an empty written form and one holds numbers
    // instead of text, and both are passed over without spoiling the import.
    EXPECT_EQ(imported, 2);
    EXPECT_EQ(none, 0);
    const QList<ReadingOverride> &o = engine->settings().overrides;
    EXPECT_TRUE(o.contains(ReadingOverride{"室蘭観光協会前", "ムロランカンコウキョウカイマエ"}));
    EXPECT_TRUE(o.contains(ReadingOverride{"お降り", "オリ"})) << "the file's reading replaces the listed one";
    // One import replaced the default entry for お降り and the other was new, so the list grows by
    // one and not by two. Two entries for one written form would show here.
    EXPECT_EQ(o.size(), SpeechSettings::defaultOverrides().size() + 1);
}

TEST_F(Engine, CancelledDialogKeepsTheSettings)
{
    const SpeechSettings before = engine->settings();
    TestSupport::whenModalAppears([&](QWidget *w) {
        w->findChild<QSlider *>("sldPitch")->setValue(5);
        w->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
    });
    engine->ShowSettingsDialog(nullptr, QStringLiteral("音声の調節"));
    EXPECT_TRUE(engine->settings() == before);
    // The file does not exist before the first save, so its absence shows that neither starting
    // the engine nor cancelling the dialog writes it.
    EXPECT_FALSE(QFile::exists(dir.filePath("speech.json")));
}

} // namespace

namespace {

// The tape's view of the windows, as far as route readings need it.
class ReadingsHost : public mdlM_Tape::TapeHost
{
public:
    bool isVista() override { return false; }
    QString soundFile(int) override { return {}; }
    bool alwaysSound() override { return false; }
    bool soundSynchronous() override { return false; }
    bool routeLoaded() override { return true; }
    void stepDisplay(int) override {}
    void setGroupEnabled(bool) override {}
    void setGroupCaption(const QString &) override {}
    void setButtonsEnabled(bool) override {}
    QWidget *owner() override { return nullptr; }
    // The one answer that matters here: the tape looks in this folder for the readings that belong
    // to a route. The other members give fixed replies.
    QString fareFolder() override { return folder; }
    QString folder;
};

TEST(RouteReadings, AppliedWhenTheRouteIsSetAndDroppedOnTheNext)
{
    QTemporaryDir fares, announcements;
    ReadingsHost host;
    // QTemporaryDir returns its path without a closing slash, so it is added here.
    host.folder = fares.path() + "/";
    // Both routes get an announcement file, but only 310 gets readings beside the fare data. The
    // change to route 12 thus tests a route that has none.
    for (const char *route : {"310", "12"})
        ASSERT_TRUE(TestSupport::writeAll(announcements.filePath(QString::fromLatin1(route) + "tp.csv"),
                                          Sjis::encode(u"次は、母恋駅前です。,1,1\n").bytes));
    // Beside the fare data, in the form ved4-hy3 from-gtfs writes.
    ASSERT_TRUE(TestSupport::writeAll(fares.filePath("310READINGS.json"),
                                      R"({"overrides": [["母恋駅前", "ボコイエキマエ"], ["高砂", "タカスナ"]]})"));
    SpeechSettings user;
    // The user's entry for 高砂 clashes on purpose with the one in the route's file, while 母恋駅前 is
    // known to the route alone.
    user.overrides = {{"高砂", "タカサゴ"}};
    ASSERT_TRUE(user.save(announcements.filePath("speech.json")));

    mdlM_Tape::Tape tape(host);
    // Has to be set before InitSpeech, which creates the engine through it. The factory points the
    // engine at the settings file written above.
    mdlM_Tape::setSpeechEngineFactory([&]() -> std::unique_ptr<SpeechEngine> {
        JaSpeechEngine::Paths paths;
        paths.settingsFile = announcements.filePath("speech.json");
        return JaSpeechEngine::create(paths);
    });
    tape.InitSpeech();
    auto *engine = dynamic_cast<JaSpeechEngine *>(tape.Engine());
    ASSERT_NE(engine, nullptr) << "install espeak-ng-data and open-jtalk-mecab-naist-jdic";
    const QString text = QStringLiteral("次は、母恋駅前です。高砂");
    // The reading before a route is loaded, kept to compare with after the change to route 12.
    const QString own = engine->reading(text);

    tape.LoadAnnounce(announcements.path(), "310");
    EXPECT_EQ(engine->reading(text), QStringLiteral("ツギワ、ボコイエキマエデス。タカスナ"))
        << "the route's readings, over the user's for the same written form";
    EXPECT_EQ(QFileInfo(engine->routeReadingsSource()).fileName(), QStringLiteral("310READINGS.json"));
    QString shown;
    TestSupport::whenModalAppears([&](QWidget *w) {
        shown = w->findChild<QLabel *>("lblRouteReadings")->text();
        w->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
    });
    engine->ShowSettingsDialog(nullptr, QStringLiteral("音声の調節"));
    // The label must name the file and give the number of its entries. The name contains no 2, so
    // the digit can only come from the count.
    EXPECT_TRUE(shown.contains("310READINGS.json") && shown.contains(u'2')) << shown.toStdString();

    tape.LoadAnnounce(announcements.path(), "12");
    EXPECT_EQ(engine->reading(text), own) << "the next route has none: back to the user's list";
    EXPECT_TRUE(engine->routeReadingsSource().isEmpty());
    // The route's タカスナ only covered the user's タカサゴ and did not overwrite it, so the old reading
    // is back.
    EXPECT_EQ(engine->reading(QStringLiteral("高砂")), QStringLiteral("タカサゴ"));

    // The engine goes first, then the factory is emptied. Its lambda refers to the local folder,
    // so it must not remain set once this test has returned.
    tape.ReleaseSpeech();
    mdlM_Tape::setSpeechEngineFactory({});
}

} // namespace
