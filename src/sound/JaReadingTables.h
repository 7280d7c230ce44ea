// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringView>

#include <span>

// The data behind the Japanese readings: counters and their sound changes, letter names, variant
// kanji, the separators a display uses and a few symbols. Only data here; JaReading applies it.
namespace JaReadingTables {

// How a counter changes the number before it and itself. ending says which numbers a row is for:
// 0 the counter's plain reading (every counter has this row, first); 1 … 9 a number whose last
// element is that digit (21 ends in 1); 10, 100, 1000, 10000 one that ends in ジュー, ヒャク, セン, マン
// (20, 300, 8000, 50000); -1 and -2 the numbers one and two themselves (一人 ヒトリ).
// number replaces the number's last element: nullptr keeps it, u"ッ" turns its last mora into ッ
// (イチ → イッ, ロッピャク → ロッピャッ), anything else is the element's new reading (ヨン → ヨ).
struct CounterForm
{
    const char16_t *written;
    int ending;
    const char16_t *number;
    const char16_t *counter;
};
std::span<const CounterForm> counters();

// Readings of the digits 0 … 9 in a number (ゼロ, イチ … キュー) and read one by one (ニー, ゴー).
QString digit(int d);
QString spelledDigit(int d);

// The Japanese name of a Latin letter, either case (J → ジェイ); empty for anything else.
QString letterName(QChar c);

// The common form of a variant or rare kanji (髙 → 高, 𠮷 → 吉); the text itself when it has none.
// c is one code point.
QString commonKanji(char32_t c);

// A character a display uses between parts of a name (丨 ｜ ・ ～ － brackets): read as a pause.
bool isSeparator(char32_t c);

// The reading of a symbol that is spoken (＆ アンド, ％ パーセント); empty for others.
QString symbolReading(char32_t c);

// How a word that ends a place name reads after the name before it (松原 + 橋 → マツバラバシ, 高原
// + 口 → コーゲングチ), where the dictionary gives it the reading of a common word (キョー, コー).
// rendaku: the reading's first mora is voiced after the name (ハシ → バシ).
struct PlaceSuffix
{
    const char16_t *written;
    const char16_t *reading;
    bool rendaku;
};
std::span<const PlaceSuffix> placeSuffixes();

// 町 after a name reads チョー; after these one-kanji names (a direction, 中, 新) it reads マチ.
bool takesMachi(QStringView name);

// A place name's first kanji read as places read it where a word of its own reads otherwise
// (東 as ヒガシ, not the given name アズマ): the written kanji, the reading to replace, the place's,
// and its Chinese reading, which it takes alone before a second kanji read that way (東翔 トーショー).
struct PlacePrefix
{
    char16_t written;
    const char16_t *wordReading;
    const char16_t *placeReading;
    const char16_t *compoundReading;
};
std::span<const PlacePrefix> placePrefixes();

// The voiced form of a kana (カ → ガ, ハ → バ); the kana itself when it has none.
QChar voiced(QChar kana);

} // namespace JaReadingTables
