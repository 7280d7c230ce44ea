// SPDX-License-Identifier: MIT
#include "sound/JaPhonemes.h"

#include <QHash>

namespace JaPhonemes {

namespace {

// espeak-ng's Japanese phonemes: vowels a i u e o; r` the flap of ラ; s\ t_s\ d_z\ the sounds of
// シ チ ジ; C the ヒ of ヒャ; p\ the フ; _j a palatal glide (キャ k_ja).
constexpr Mora kMorae[] = {
    {u"ア", "", "a"},        {u"イ", "", "i"},        {u"ウ", "", "u"},        {u"エ", "", "e"},
    {u"オ", "", "o"},        {u"ァ", "", "a"},        {u"ィ", "", "i"},        {u"ゥ", "", "u"},
    {u"ェ", "", "e"},        {u"ォ", "", "o"},        {u"カ", "k", "a"},       {u"キ", "k", "i"},
    {u"ク", "k", "u"},       {u"ケ", "k", "e"},       {u"コ", "k", "o"},       {u"ガ", "g", "a"},
    {u"ギ", "g", "i"},       {u"グ", "g", "u"},       {u"ゲ", "g", "e"},       {u"ゴ", "g", "o"},
    {u"サ", "s", "a"},       {u"シ", "s\\", "i"},     {u"ス", "s", "u"},       {u"セ", "s", "e"},
    {u"ソ", "s", "o"},       {u"ザ", "z", "a"},       {u"ジ", "d_z\\", "i"},   {u"ズ", "z", "u"},
    {u"ゼ", "z", "e"},       {u"ゾ", "z", "o"},       {u"タ", "t", "a"},       {u"チ", "t_s\\", "i"},
    {u"ツ", "t_s", "u"},     {u"テ", "t", "e"},       {u"ト", "t", "o"},       {u"ダ", "d", "a"},
    {u"ヂ", "d_z\\", "i"},   {u"ヅ", "z", "u"},       {u"デ", "d", "e"},       {u"ド", "d", "o"},
    {u"ナ", "n", "a"},       {u"ニ", "n", "i"},       {u"ヌ", "n", "u"},       {u"ネ", "n", "e"},
    {u"ノ", "n", "o"},       {u"ハ", "h", "a"},       {u"ヒ", "C", "i"},       {u"フ", "p\\", "u"},
    {u"ヘ", "h", "e"},       {u"ホ", "h", "o"},       {u"バ", "b", "a"},       {u"ビ", "b", "i"},
    {u"ブ", "b", "u"},       {u"ベ", "b", "e"},       {u"ボ", "b", "o"},       {u"パ", "p", "a"},
    {u"ピ", "p", "i"},       {u"プ", "p", "u"},       {u"ペ", "p", "e"},       {u"ポ", "p", "o"},
    {u"マ", "m", "a"},       {u"ミ", "m", "i"},       {u"ム", "m", "u"},       {u"メ", "m", "e"},
    {u"モ", "m", "o"},       {u"ラ", "r`", "a"},      {u"リ", "r`", "i"},      {u"ル", "r`", "u"},
    {u"レ", "r`", "e"},      {u"ロ", "r`", "o"},      {u"ヤ", "j", "a"},       {u"ユ", "j", "u"},
    {u"ヨ", "j", "o"},       {u"ャ", "j", "a"},       {u"ュ", "j", "u"},       {u"ョ", "j", "o"},
    {u"ワ", "w", "a"},       {u"ヮ", "w", "a"},       {u"ヲ", "", "o"},        {u"ヰ", "", "i"},
    {u"ヱ", "", "e"},        {u"ヴ", "v", "u"},       {u"ヵ", "k", "a"},       {u"ヶ", "k", "e"},
    {u"ヷ", "v", "a"},       {u"ヸ", "v", "i"},       {u"ヹ", "v", "e"},       {u"ヺ", "v", "o"},
    {u"キャ", "k_j", "a"},   {u"キュ", "k_j", "u"},   {u"キョ", "k_j", "o"},   {u"キェ", "k_j", "e"},
    {u"ギャ", "g_j", "a"},   {u"ギュ", "g_j", "u"},   {u"ギョ", "g_j", "o"},   {u"ギェ", "g_j", "e"},
    {u"シャ", "s\\", "a"},   {u"シュ", "s\\", "u"},   {u"ショ", "s\\", "o"},   {u"シェ", "s\\", "e"},
    {u"ジャ", "d_z\\", "a"}, {u"ジュ", "d_z\\", "u"}, {u"ジョ", "d_z\\", "o"}, {u"ジェ", "d_z\\", "e"},
    {u"チャ", "t_s\\", "a"}, {u"チュ", "t_s\\", "u"}, {u"チョ", "t_s\\", "o"}, {u"チェ", "t_s\\", "e"},
    {u"ヂャ", "d_z\\", "a"}, {u"ヂュ", "d_z\\", "u"}, {u"ヂョ", "d_z\\", "o"}, {u"ヂェ", "d_z\\", "e"},
    {u"ニャ", "n_j", "a"},   {u"ニュ", "n_j", "u"},   {u"ニョ", "n_j", "o"},   {u"ニェ", "n_j", "e"},
    {u"ヒャ", "C", "a"},     {u"ヒュ", "C", "u"},     {u"ヒョ", "C", "o"},     {u"ヒェ", "C", "e"},
    {u"ビャ", "b_j", "a"},   {u"ビュ", "b_j", "u"},   {u"ビョ", "b_j", "o"},   {u"ビェ", "b_j", "e"},
    {u"ピャ", "p_j", "a"},   {u"ピュ", "p_j", "u"},   {u"ピョ", "p_j", "o"},   {u"ピェ", "p_j", "e"},
    {u"ミャ", "m_j", "a"},   {u"ミュ", "m_j", "u"},   {u"ミョ", "m_j", "o"},   {u"ミェ", "m_j", "e"},
    {u"リャ", "r`_j", "a"},  {u"リュ", "r`_j", "u"},  {u"リョ", "r`_j", "o"},  {u"リェ", "r`_j", "e"},
    {u"ファ", "p\\", "a"},   {u"フィ", "p\\", "i"},   {u"フェ", "p\\", "e"},   {u"フォ", "p\\", "o"},
    {u"フュ", "p\\_j", "u"}, {u"フョ", "p\\_j", "o"}, {u"ヴァ", "v", "a"},     {u"ヴィ", "v", "i"},
    {u"ヴェ", "v", "e"},     {u"ヴォ", "v", "o"},     {u"ヴュ", "v_j", "u"},   {u"ヴョ", "v_j", "o"},
    {u"ティ", "t", "i"},     {u"トゥ", "t", "u"},     {u"テュ", "t_j", "u"},   {u"ディ", "d", "i"},
    {u"ドゥ", "d", "u"},     {u"デュ", "d_j", "u"},   {u"ツァ", "t_s", "a"},   {u"ツィ", "t_s", "i"},
    {u"ツェ", "t_s", "e"},   {u"ツォ", "t_s", "o"},   {u"ウィ", "w", "i"},     {u"ウェ", "w", "e"},
    {u"ウォ", "w", "o"},     {u"イェ", "j", "e"},     {u"クァ", "kw", "a"},    {u"クィ", "kw", "i"},
    {u"クェ", "kw", "e"},    {u"クォ", "kw", "o"},    {u"クヮ", "kw", "a"},    {u"グァ", "gw", "a"},
    {u"グィ", "gw", "i"},    {u"グェ", "gw", "e"},    {u"グォ", "gw", "o"},    {u"グヮ", "gw", "a"},
    {u"スィ", "s", "i"},     {u"ズィ", "z", "i"},     {u"ホゥ", "h", "u"},     {u"ッ", "", ""},
    {u"ン", "", ""},         {u"ー", "", ""},
};

constexpr char16_t kSokuon = u'ッ', kHatsuon = u'ン', kChoon = u'ー';

const QHash<QString, const Mora *> &byKana()
{
    static const QHash<QString, const Mora *> index = [] {
        QHash<QString, const Mora *> h;
        for (const Mora &m : kMorae)
            h.insert(QString::fromUtf16(m.kana), &m);
        return h;
    }();
    return index;
}

// One mora of a stretch between pauses, with the word it belongs to.
struct Sound
{
    QString kana;
    QString onset;
    QString vowel;
    int word = 0;
    bool accented = false;
};

// The consonant ッ doubles: the first sound of the next onset (t of t_s\), a glottal stop before a
// vowel or at the end.
QString geminate(const QString &onset)
{
    if (onset.isEmpty() || onset == u"j" || onset == u"w")
        return QStringLiteral("?");
    if (onset.startsWith(u"t_s"))
        return QStringLiteral("t");
    if (onset.startsWith(u"d_z"))
        return QStringLiteral("d");
    if (onset.startsWith(u"p\\") || onset.startsWith(u"s\\") || onset.startsWith(u"r`"))
        return onset.left(2);
    return onset.left(1);
}

// ン takes the place of the sound after it: m before m p b, n before t d n r, N before k g, a nasal
// vowel before vowels and fricatives, the uvular N\ at the end.
QString nasal(const Sound *next)
{
    if (!next)
        return QStringLiteral("N\\");
    const QString &o = next->onset;
    if (o.startsWith(u'm') || (o.startsWith(u'p') && !o.startsWith(u"p\\")) || o.startsWith(u'b'))
        return QStringLiteral("m");
    if (o.startsWith(u't') || o.startsWith(u'd') || o.startsWith(u'n') || o.startsWith(u'r'))
        return QStringLiteral("n");
    if (o.startsWith(u'k') || o.startsWith(u'g'))
        return QStringLiteral("N");
    return QStringLiteral("u~");
}

QString clauseText(QList<Sound> &sounds, int words, bool accents)
{
    // です。 ます。: the last u is not voiced.
    if (sounds.size() > 1 && sounds.back().kana == u"ス" && !sounds.at(sounds.size() - 2).vowel.isEmpty())
        sounds.back().vowel.clear();
    // The last stressed syllable of a clause is where espeak-ng's tune falls away; a stress on the
    // last mora keeps the real accents before it as peaks.
    if (accents && std::any_of(sounds.begin(), sounds.end(), [](const Sound &s) { return s.accented; })) {
        for (qsizetype i = sounds.size() - 1; i >= 0; --i) {
            if (!sounds.at(i).vowel.isEmpty()) {
                sounds[i].accented = true;
                break;
            }
        }
    }
    QStringList text(words);
    for (qsizetype i = 0; i < sounds.size(); ++i) {
        const Sound &s = sounds.at(i);
        const Sound *next = i + 1 < sounds.size() ? &sounds.at(i + 1) : nullptr;
        QString &out = text[s.word];
        if (s.kana == QChar(kSokuon)) {
            out += next && !next->vowel.isEmpty() ? geminate(next->onset) : QStringLiteral("?");
        } else if (s.kana == QChar(kHatsuon)) {
            out += nasal(next);
        } else if (s.kana == QChar(kChoon)) {
            if (i > 0 && !sounds.at(i - 1).vowel.isEmpty() && !out.endsWith(u':'))
                out += u':';
        } else {
            out += s.onset + (accents && s.accented ? QStringLiteral("'") : QString()) + s.vowel;
        }
    }
    text.removeAll(QString());
    return text.isEmpty() ? QString() : QStringLiteral("[[") + text.join(u' ') + QStringLiteral("]]");
}

} // namespace

std::span<const Mora> table()
{
    return kMorae;
}

QStringList morae(const QString &kana)
{
    QStringList out;
    const auto &index = byKana();
    for (qsizetype i = 0; i < kana.size();) {
        const qsizetype n = i + 1 < kana.size() && index.contains(kana.mid(i, 2)) ? 2 : 1;
        out << kana.mid(i, n);
        i += n;
    }
    return out;
}

QString phonemes(const QList<ReadingPart> &parts, bool accents)
{
    QString out;
    QList<Sound> sounds;
    int words = 0;
    auto endClause = [&](const QString &mark) {
        const QString clause = clauseText(sounds, words, accents);
        if (!clause.isEmpty())
            out += clause + mark;
        sounds.clear();
        words = 0;
    };
    for (const ReadingPart &p : parts) {
        if (p.isPause()) {
            endClause(p.kana == u"。"   ? QStringLiteral(". ")
                      : p.kana == u"？" ? QStringLiteral("? ")
                                        : QStringLiteral(", "));
            continue;
        }
        const QStringList ms = morae(p.kana);
        const qsizetype first = sounds.size();
        for (const QString &m : ms) {
            const Mora *mora = byKana().value(m);
            if (!mora)
                continue;
            sounds << Sound{m, QString::fromLatin1(mora->onset), QString::fromLatin1(mora->vowel), words, false};
        }
        // The accent sits on a mora with a vowel: one on ン, ッ or ー belongs to the mora before.
        for (qsizetype i = first + p.accent - 1; p.accent > 0 && i >= first && i < sounds.size(); --i) {
            if (!sounds.at(i).vowel.isEmpty()) {
                sounds[i].accented = true;
                break;
            }
        }
        if (sounds.size() > first)
            ++words;
    }
    endClause(QString());
    return out.trimmed();
}

} // namespace JaPhonemes
