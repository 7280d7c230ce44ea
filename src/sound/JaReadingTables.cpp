// SPDX-License-Identifier: MIT
#include "sound/JaReadingTables.h"

namespace JaReadingTables {

namespace {

// Written once per counter: the plain reading first, then the numbers it changes. Numbers not
// listed keep their own reading and take the plain one (二分 ニフン, 五本 ゴホン).
constexpr CounterForm kCounters[] = {
    {u"円", 0, nullptr, u"エン"},
    {u"円", 4, u"ヨ", u"エン"},
    {u"丁目", 0, nullptr, u"チョーメ"},
    {u"丁目", 1, u"ッ", u"チョーメ"},
    {u"丁目", 8, u"ッ", u"チョーメ"},
    {u"丁目", 10, u"ッ", u"チョーメ"},
    {u"番線", 0, nullptr, u"バンセン"},
    {u"番", 0, nullptr, u"バン"},
    {u"号車", 0, nullptr, u"ゴーシャ"},
    {u"号", 0, nullptr, u"ゴー"},
    {u"分", 0, nullptr, u"フン"},
    {u"分", 1, u"ッ", u"プン"},
    {u"分", 3, nullptr, u"プン"},
    {u"分", 4, nullptr, u"プン"},
    {u"分", 6, u"ッ", u"プン"},
    {u"分", 8, u"ッ", u"プン"},
    {u"分", 10, u"ッ", u"プン"},
    {u"分", 100, u"ッ", u"プン"},
    {u"分", 1000, nullptr, u"プン"},
    {u"分", 10000, nullptr, u"プン"},
    {u"時", 0, nullptr, u"ジ"},
    {u"時", 4, u"ヨ", u"ジ"},
    {u"時", 7, u"シチ", u"ジ"},
    {u"時", 9, u"ク", u"ジ"},
    {u"階", 0, nullptr, u"カイ"},
    {u"階", 1, u"ッ", u"カイ"},
    {u"階", 3, nullptr, u"ガイ"},
    {u"階", 6, u"ッ", u"カイ"},
    {u"階", 8, u"ッ", u"カイ"},
    {u"階", 10, u"ッ", u"カイ"},
    {u"階", 100, u"ッ", u"カイ"},
    {u"個", 0, nullptr, u"コ"},
    {u"個", 1, u"ッ", u"コ"},
    {u"個", 6, u"ッ", u"コ"},
    {u"個", 8, u"ッ", u"コ"},
    {u"個", 10, u"ッ", u"コ"},
    {u"個", 100, u"ッ", u"コ"},
    {u"本", 0, nullptr, u"ホン"},
    {u"本", 1, u"ッ", u"ポン"},
    {u"本", 3, nullptr, u"ボン"},
    {u"本", 6, u"ッ", u"ポン"},
    {u"本", 8, u"ッ", u"ポン"},
    {u"本", 10, u"ッ", u"ポン"},
    {u"本", 100, u"ッ", u"ポン"},
    {u"本", 1000, nullptr, u"ボン"},
    {u"本", 10000, nullptr, u"ボン"},
    {u"人", 0, nullptr, u"ニン"},
    {u"人", -1, u"", u"ヒトリ"},
    {u"人", -2, u"", u"フタリ"},
    {u"人", 4, u"ヨ", u"ニン"},
    {u"人", 7, u"シチ", u"ニン"},
    {u"回", 0, nullptr, u"カイ"},
    {u"回", 1, u"ッ", u"カイ"},
    {u"回", 6, u"ッ", u"カイ"},
    {u"回", 8, u"ッ", u"カイ"},
    {u"回", 10, u"ッ", u"カイ"},
    {u"回", 100, u"ッ", u"カイ"},
    {u"区", 0, nullptr, u"ク"},
    {u"区", 1, u"ッ", u"ク"},
    {u"区", 6, u"ッ", u"ク"},
    {u"区", 8, u"ッ", u"ク"},
    {u"区", 10, u"ッ", u"ク"},
    {u"区", 100, u"ッ", u"ク"},
    {u"系統", 0, nullptr, u"ケートー"},
    {u"系統", 1, u"ッ", u"ケートー"},
    {u"系統", 6, u"ッ", u"ケートー"},
    {u"系統", 8, u"ッ", u"ケートー"},
    {u"系統", 10, u"ッ", u"ケートー"},
    {u"系統", 100, u"ッ", u"ケートー"},
    // The decimal point of 1.5 (イッテンゴ).
    {u"点", 0, nullptr, u"テン"},
    {u"点", 1, u"ッ", u"テン"},
    {u"点", 8, u"ッ", u"テン"},
    {u"点", 10, u"ッ", u"テン"},
    {u"点", 100, u"ッ", u"テン"},
};

// The digit is the index, so the ten entries must stay in order from 0 to 9. The callers test the
// range before they index.
constexpr const char16_t *kDigits[] = {u"ゼロ", u"イチ", u"ニ",   u"サン", u"ヨン",
                                       u"ゴ",   u"ロク", u"ナナ", u"ハチ", u"キュー"};
// Differs from kDigits only at 2 and 5, whose one-mora readings are drawn out to two: 25 read
// digit by digit is ニーゴー, not ニゴ.
constexpr const char16_t *kSpelledDigits[] = {u"ゼロ", u"イチ", u"ニー", u"サン", u"ヨン",
                                              u"ゴー", u"ロク", u"ナナ", u"ハチ", u"キュー"};

// One entry for each of A to Z, in alphabetical order: letterName() indexes by the distance from
// A, so C, at distance 2, gives シー. A missing or swapped entry would shift the names after it.
constexpr const char16_t *kLetters[] = {
    u"エー",   u"ビー",   u"シー", u"ディー", u"イー",       u"エフ",     u"ジー", u"エイチ", u"アイ",
    u"ジェイ", u"ケー",   u"エル", u"エム",   u"エヌ",       u"オー",     u"ピー", u"キュー", u"アール",
    u"エス",   u"ティー", u"ユー", u"ブイ",   u"ダブリュー", u"エックス", u"ワイ", u"ゼット",
};

// The variant is a whole code point because 𠮷 and 𡈽 lie above U+FFFF and would not fit in one
// char16_t.
struct Variant
{
    char32_t variant;
    const char16_t *common;
};

// Forms found in names that the dictionary does not know, or knows only under the common form.
// The compatibility ideographs that Unicode maps to a unified one (U+F900 …) are folded apart
// from this table; 﨑 and a few others are unified ideographs of their own and need a row.
constexpr Variant kVariants[] = {
    {U'髙', u"高"}, {U'﨑', u"崎"}, {U'𠮷', u"吉"}, {U'德', u"徳"}, {U'濵', u"浜"}, {U'濱', u"浜"},
    {U'邊', u"辺"}, {U'邉', u"辺"}, {U'齋', u"斎"}, {U'齊', u"斉"}, {U'澤', u"沢"}, {U'櫻', u"桜"},
    {U'廣', u"広"}, {U'國', u"国"}, {U'瀨', u"瀬"}, {U'槗', u"橋"}, {U'栁', u"柳"}, {U'嶋', u"島"},
    {U'嵜', u"崎"}, {U'峯', u"峰"}, {U'冨', u"富"}, {U'藏', u"蔵"}, {U'增', u"増"}, {U'惠', u"恵"},
    {U'曻', u"昇"}, {U'淸', u"清"}, {U'靑', u"青"}, {U'驒', u"騨"}, {U'𡈽', u"土"}, {U'﨔', u"欅"},
};

// Compared exactly, with no folding here, so ASCII and full-width forms have entries of their own.
// The long vowel mark ー is left out although it looks like a dash: as an entry it would put a
// pause inside a word such as データ.
constexpr char32_t kSeparators[] = {
    U'丨', U'｜', U'|',  U'・', U'･',  U'～', U'〜', U'~',  U'－', U'-',  U'‐',  U'‑',  U'–',
    U'—',  U'―',  U'／', U'/',  U'＼', U'(',  U')',  U'（', U'）', U'[',  U']',  U'［', U'］',
    U'{',  U'}',  U'｛', U'｝', U'「', U'」', U'『', U'』', U'【', U'】', U'〔', U'〕', U'〈',
    U'〉', U'《', U'》', U'〖', U'〗', U'→',  U'←',  U'⇔',  U'◆',  U'◇',  U'■',  U'□',  U'●',
    U'○',  U'★',  U'☆',  U'▲',  U'△',  U'▼',  U'▽',  U'＝', U'=',  U'"',  U'“',  U'”',  U'\'',
};

struct Symbol
{
    char32_t symbol;
    const char16_t *reading;
};

// ASCII and full-width forms both have rows, so the lookup gives the same reading whether or not
// the text has been folded.
constexpr Symbol kSymbols[] = {
    {U'&', u"アンド"}, {U'＆', u"アンド"}, {U'%', u"パーセント"}, {U'％', u"パーセント"},
    {U'+', u"プラス"}, {U'＋', u"プラス"}, {U'@', u"アット"},     {U'＠', u"アット"},
};

// Suffixes read as places read them. A suffix that the dictionary already reads as a place does
// (通り ドーリ, 団地, 入口) needs no row.
constexpr PlaceSuffix kPlaceSuffixes[] = {
    {u"橋", u"ハシ", true},  {u"口", u"クチ", true},  {u"島", u"シマ", true},  {u"台", u"ダイ", false},
    {u"丘", u"オカ", false}, {u"上", u"カミ", false}, {u"下", u"シモ", false}, {u"前", u"マエ", false},
    {u"尊", u"ソン", false}, {u"沢", u"サワ", false}, {u"坂", u"サカ", true},  {u"谷", u"タニ", false},
    {u"森", u"モリ", false}, {u"浜", u"ハマ", false}, {u"原", u"ハラ", false},
};

// Each entry must be a single kanji: takesMachi() judges by the length of the whole name and would
// misjudge a longer entry.
constexpr const char16_t *kMachiNames[] = {u"東", u"西", u"南", u"北", u"中", u"新", u"元", u"仲"};

constexpr PlacePrefix kPlacePrefixes[] = {
    {u'東', u"アズマ", u"ヒガシ", u"トー"},
};

} // namespace

std::span<const PlaceSuffix> placeSuffixes()
{
    return kPlaceSuffixes;
}

// A listed kanji counts when it is the whole name (東) or ends a name of three or more characters
// (中島新). In a name of two it belongs to the name itself, so 港南 gives false. An empty name gives
// false too.
bool takesMachi(QStringView name)
{
    for (const char16_t *m : kMachiNames) {
        if (name.endsWith(QStringView(m)))
            return name.size() == 1 || name.size() > 2; // 中島新町 as 新町; 港南 is no 南
    }
    return false;
}

std::span<const PlacePrefix> placePrefixes()
{
    return kPlacePrefixes;
}

// In Unicode the voiced katakana directly follows its plain one for the kana listed here: カ is
// U+30AB, ガ U+30AC. The list is the guard: without it ナ would turn into ニ, the next code point. ガ
// is not in it, so a kana already voiced stays as it is.
QChar voiced(QChar kana)
{
    static const QString plain = QStringLiteral("カキクケコサシスセソタチツテトハヒフヘホ");
    const qsizetype at = plain.indexOf(kana);
    return at < 0 ? kana : QChar(kana.unicode() + 1);
}

// In the table 番線 stands before 番 and 号車 before 号, so a scan from the front meets the longer form
// first. Keep that order when adding a counter that begins with another one.
std::span<const CounterForm> counters()
{
    return kCounters;
}

QString digit(int d)
{
    return d >= 0 && d <= 9 ? QString::fromUtf16(kDigits[d]) : QString();
}

QString spelledDigit(int d)
{
    return d >= 0 && d <= 9 ? QString::fromUtf16(kSpelledDigits[d]) : QString();
}

// Only ASCII letters have names here. A full-width Ａ gives an empty string unless
// JaReading::fold() has made it ASCII first.
QString letterName(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'A' && u <= u'Z')
        return QString::fromUtf16(kLetters[u - u'A']);
    if (u >= u'a' && u <= u'z')
        return QString::fromUtf16(kLetters[u - u'a']);
    return QString();
}

// The table is searched before the Unicode ranges because 﨑 (U+FA11) lies inside the first range
// but has no canonical mapping: normalizing would hand it back unchanged.
QString commonKanji(char32_t c)
{
    for (const Variant &v : kVariants) {
        if (v.variant == c)
            return QString::fromUtf16(v.common);
    }
    // These ideographs decompose to a single unified one and are never composed again, so even
    // form C replaces them: U+FA19 becomes 神 (U+795E). The whole range fits in one char16_t, so
    // the cast loses nothing.
    if (c >= 0xF900 && c <= 0xFAFF)
        return QString(QChar(char16_t(c))).normalized(QString::NormalizationForm_C);
    // This range lies above U+FFFF and needs a surrogate pair, which fromUcs4 makes. A cast as
    // above would cut U+2F800 down to U+F800, a different character.
    if (c >= 0x2F800 && c <= 0x2FA1F)
        return QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_C);
    // A code point above U+FFFF comes back as two QChars, so the result is not always one
    // character long.
    return QString::fromUcs4(&c, 1);
}

bool isSeparator(char32_t c)
{
    for (char32_t s : kSeparators) {
        if (s == c)
            return true;
    }
    return false;
}

QString symbolReading(char32_t c)
{
    for (const Symbol &s : kSymbols) {
        if (s.symbol == c)
            return QString::fromUtf16(s.reading);
    }
    return QString();
}

} // namespace JaReadingTables
