// SPDX-License-Identifier: MIT
#include "sound/JaReading.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

#include <mecab.h>

#include "sound/JaPhonemes.h"
#include "sound/JaReadingTables.h"

namespace {

using JaReadingTables::CounterForm;

// NAIST-jdic features: 品詞,細分類1,細分類2,細分類3,活用型,活用形,原形,読み,発音,アクセント型/モーラ数,…
// A compound entry (ありがとうございます) gives one pronunciation and one accent per phrase, joined
// by ':'.
constexpr int kPronunciationField = 8;
constexpr int kAccentField = 9;

// What NAIST needs beside its files (Debian ships none): the values of its own build.
constexpr char kDicrc[] = "cost-factor = 800\n"
                          "bos-feature = BOS/EOS,*,*,*,*,*,*,*,*\n"
                          "eval-size = 8\n"
                          "unk-eval-size = 4\n"
                          "config-charset = UTF-8\n";

constexpr qsizetype kMaxDigits = 9; // longer digit runs are read digit by digit
// The dictionary's best analyses of a name that are weighed for reading it as a place.
constexpr int kPlaceCandidates = 6;

bool isKatakana(QChar c)
{
    return (c >= QChar(0x30A1) && c <= QChar(0x30FA)) || c == QChar(0x30FC);
}

bool isHiragana(QChar c)
{
    return c >= QChar(0x3041) && c <= QChar(0x3096);
}

bool isLatin(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isKanji(char32_t c)
{
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0x20000 && c <= 0x3FFFF) || c == U'々' || c == U'〆' || c == U'ヶ' || c == U'ヵ';
}

QString toKatakana(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (isHiragana(c))
            c = QChar(c.unicode() + 0x60);
    }
    return out;
}

// Only what the voice can say: katakana and ー.
QString kanaOnly(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (c == QChar(0x30F6)) // a small ヶ left in a name reads ガ (梅ヶ枝)
            out += QChar(0x30AC);
        else if (c == QChar(0x30F5))
            out += QChar(0x30AB);
        else if (isKatakana(c))
            out += c;
    }
    return out;
}

int moraCount(const QString &kana)
{
    return int(JaPhonemes::morae(kana).size());
}

// The vowel a katakana ends in, for writing long vowels as spoken; 0 for none.
char vowelOf(QChar c)
{
    // ッ, ン and ー stand in no row and give 0, so spokenKana leaves a ウ after them as it is.
    static const QString rows[] = {
        QStringLiteral("アカガサザタダナハバパマヤャラワァヮ"), QStringLiteral("イキギシジチヂニヒビピミリィ"),
        QStringLiteral("ウクグスズツヅヌフブプムユュルゥヴ"),   QStringLiteral("エケゲセゼテデネヘベペメレェ"),
        QStringLiteral("オコゴソゾトドノホボポモヨョロヲォ"),
    };
    static const char vowels[] = "aiueo";
    for (int i = 0; i < 5; ++i) {
        if (rows[i].contains(c))
            return vowels[i];
    }
    return 0;
}

int kanjiDigit(QChar c)
{
    static const QString digits = QStringLiteral("〇一二三四五六七八九");
    if (isDigit(c))
        return c.unicode() - u'0';
    return int(digits.indexOf(c));
}

int kanjiUnit(QChar c)
{
    switch (c.unicode()) {
    case u'十':
        return 10;
    case u'百':
        return 100;
    case u'千':
        return 1000;
    case u'万':
        return 10000;
    case u'億':
        return 100000000;
    default:
        return 0;
    }
}

bool isNumeral(QChar c)
{
    return kanjiDigit(c) >= 0 || kanjiUnit(c) > 0;
}

// The value of a numeral written with digits, kanji digits and units (三百二十, 5万, 二〇二五);
// -1 when it is not one or is too large.
qint64 numeralValue(const QString &s)
{
    // current holds the digits just read, section the sum below the next 万 or 億, total the closed
    // groups. 三百二十: 3 goes to current, 百 makes section 300, then 2 and 十 add 20, and the end gives
    // 320. 二〇二五 stays in current as 2025.
    qint64 total = 0, section = 0, current = 0;
    bool hasCurrent = false;
    for (const QChar c : s) {
        const int d = kanjiDigit(c);
        if (d >= 0) {
            current = current * 10 + d;
            hasCurrent = true;
            if (current >= 1000000000)
                return -1;
            continue;
        }
        const int unit = kanjiUnit(c);
        if (unit >= 10000) {
            // 万 and 億 close the group before them: 十万 has section 10 and gives 100000, while a
            // bare 万 has nothing before it and counts as one. A written zero sets hasCurrent and
            // so stays zero.
            const qint64 group = section + current + (hasCurrent || section ? 0 : 1);
            total += group * unit;
            section = current = 0;
            hasCurrent = false;
        } else if (unit > 0) {
            // A unit without a digit counts once: 百 is 100, 二百 is 200. The sum waits in section
            // because a following 万 multiplies it as a whole, as in 二十五万 = 250000.
            section += (hasCurrent ? current : 1) * unit;
            current = 0;
            hasCurrent = false;
        } else {
            return -1;
        }
        if (total >= 1000000000)
            return -1;
    }
    total += section + current;
    return total < 1000000000 ? total : -1;
}

// A number's reading as its elements, each with the key the counter table uses for it.
struct NumberElement
{
    QString kana;
    int key;
};

// Reads a group from 0 to 9999 and appends nothing for its zeros. The hashes hold the thousands
// and hundreds that are not simply the digit's reading plus セン or ヒャク. 3600 gives サンゼン with key
// 1000 and ロッピャク with key 100.
void groupElements(int group, QList<NumberElement> &out)
{
    using JaReadingTables::digit;
    const int thousands = group / 1000, hundreds = group / 100 % 10, tens = group / 10 % 10, ones = group % 10;
    if (thousands) {
        static const QHash<int, QString> special{
            {1, QStringLiteral("セン")}, {3, QStringLiteral("サンゼン")}, {8, QStringLiteral("ハッセン")}};
        out << NumberElement{special.value(thousands, digit(thousands) + QStringLiteral("セン")), 1000};
    }
    if (hundreds) {
        static const QHash<int, QString> special{{1, QStringLiteral("ヒャク")},
                                                 {3, QStringLiteral("サンビャク")},
                                                 {6, QStringLiteral("ロッピャク")},
                                                 {8, QStringLiteral("ハッピャク")}};
        out << NumberElement{special.value(hundreds, digit(hundreds) + QStringLiteral("ヒャク")), 100};
    }
    if (tens)
        out << NumberElement{(tens == 1 ? QString() : digit(tens)) + QStringLiteral("ジュー"), 10};
    if (ones)
        out << NumberElement{digit(ones), ones};
}

// Expects n from 0 to 999999999, the range numeralValue lets through. The list holds at least one
// element, since zero has its own, and numberWithCounter takes the last one without a test.
QList<NumberElement> numberElements(qint64 n)
{
    QList<NumberElement> out;
    if (n == 0)
        return {{JaReadingTables::digit(0), 0}};
    // Cut into groups of four digits: 123456789 gives oku 1, man 2345 and rest 6789. A group of
    // zero leaves out its unit as well, so 100000000 ends in オク with no マン.
    const int oku = int(n / 100000000), man = int(n / 10000 % 10000), rest = int(n % 10000);
    if (oku) {
        groupElements(oku, out);
        out << NumberElement{QStringLiteral("オク"), 100000000};
    }
    if (man) {
        groupElements(man, out);
        out << NumberElement{QStringLiteral("マン"), 10000};
    }
    groupElements(rest, out);
    return out;
}

// The written forms of the counters, longest first (番線 before 番).
const QStringList &counterNames()
{
    static const QStringList names = [] {
        QStringList list;
        for (const CounterForm &f : JaReadingTables::counters()) {
            const QString w = QString::fromUtf16(f.written);
            if (!list.contains(w))
                list << w;
        }
        std::stable_sort(list.begin(), list.end(),
                         [](const QString &a, const QString &b) { return a.size() > b.size(); });
        return list;
    }();
    return names;
}

// n with counter (empty for none), as the table says.
QString numberWithCounter(qint64 n, const QString &counter)
{
    QList<NumberElement> elements = numberElements(n);
    if (counter.isEmpty()) {
        QString out;
        for (const NumberElement &e : elements)
            out += e.kana;
        return out;
    }
    const CounterForm *plain = nullptr, *chosen = nullptr;
    const int key = elements.last().key;
    for (const CounterForm &f : JaReadingTables::counters()) {
        if (QStringView(f.written) != counter)
            continue;
        if (f.ending == 0)
            plain = &f;
        else if ((f.ending == -1 && n == 1) || (f.ending == -2 && n == 2) || (f.ending == key && !chosen))
            chosen = &f;
    }
    const CounterForm *form = chosen ? chosen : plain;
    if (form && form->number) {
        const QString number = QString::fromUtf16(form->number);
        QString &last = elements.last().kana;
        if (number == u"ッ")
            last = last.chopped(1) + number;
        else
            last = number;
    }
    QString out;
    for (const NumberElement &e : elements)
        out += e.kana;
    return out + (form ? QString::fromUtf16(form->counter) : QString());
}

// For digits read one by one, where analyse appends the counter without fitting it to the last
// digit. Empty when no row with ending 0 has this name.
QString plainCounter(const QString &counter)
{
    for (const CounterForm &f : JaReadingTables::counters()) {
        if (f.ending == 0 && QStringView(f.written) == counter)
            return QString::fromUtf16(f.counter);
    }
    return QString();
}

QString spelledDigits(QStringView digits)
{
    QString out;
    for (const QChar c : digits)
        out += JaReadingTables::spelledDigit(c.unicode() - u'0');
    return out;
}

struct Token
{
    QString surface;
    QStringList features;
    bool isNumeral() const
    {
        if (features.value(0) != u"名詞" || features.value(1) != u"数")
            return false;
        return std::all_of(surface.begin(), surface.end(), [](QChar c) { return ::isNumeral(c); });
    }
    bool isAsciiDigits() const { return !surface.isEmpty() && std::all_of(surface.begin(), surface.end(), isDigit); }
};

bool hasKanji(const QString &s)
{
    const QList<uint> codes = s.toUcs4();
    return std::any_of(codes.begin(), codes.end(), [](uint c) { return isKanji(c); });
}

// A word of a name: a noun that is no number, counter, pronoun or dependent noun, or a prefix.
bool isNameWord(const Token &t)
{
    const QString &pos = t.features.value(0), &sub = t.features.value(1), &sub2 = t.features.value(2);
    if (pos == u"接頭詞")
        return true;
    return pos == u"名詞" && sub != u"数" && sub != u"代名詞" && sub != u"非自立" && sub2 != u"助数詞";
}

bool isPlace(const Token &t)
{
    return t.features.value(1) == u"固有名詞" && t.features.value(2) == u"地域";
}

// The first mora of kana voiced (ハシ → バシ).
QString withRendaku(const QString &kana)
{
    return kana.isEmpty() ? kana : JaReadingTables::voiced(kana.front()) + kana.mid(1);
}

void setPronunciation(Token &t, const QString &kana)
{
    while (t.features.size() <= kPronunciationField)
        t.features << QStringLiteral("*");
    t.features[kPronunciationField] = kana;
}

// A one-kanji surname and a one-kanji given name in its Chinese reading (翔 ショウ): at the start of a
// stop name no person but one word of two kanji read the Chinese way (東翔 トーショー).
bool isPersonPair(const Token &first, const Token &second)
{
    if (first.features.value(2) != u"人名" || first.features.value(3) != u"姓" || second.features.value(2) != u"人名" ||
        second.features.value(3) != u"名" || second.surface.size() != 1)
        return false;
    QString kana = second.features.value(kPronunciationField - 1);
    kana.remove(u'ャ').remove(u'ュ').remove(u'ョ'); // two morae: ショウ
    static const QString endings = QStringLiteral("ウインツチクキ");
    return kana.size() == 2 && endings.contains(kana.back());
}

// The words of a name read as a place: a suffix after a name as places read it, 町 as チョー or マチ,
// a first kanji as places read it.
void readAsPlace(QList<Token> &name)
{
    for (qsizetype j = 0; j < name.size(); ++j) {
        Token &t = name[j];
        const QString pron = t.features.value(kPronunciationField);
        if (j == 0 && isPlace(t) == false && t.features.value(1) == u"固有名詞") {
            const bool inCompound = t.surface.size() == 1 && name.size() > 1 && isPersonPair(t, name.at(1));
            for (const JaReadingTables::PlacePrefix &p : JaReadingTables::placePrefixes()) {
                const QString word = QString::fromUtf16(p.wordReading);
                if (t.surface.startsWith(QChar(p.written)) && t.surface.size() > 1 && pron.startsWith(word))
                    setPronunciation(t, QString::fromUtf16(p.placeReading) + pron.mid(word.size()));
                if (inCompound && t.surface == QChar(p.written) && pron == word) {
                    setPronunciation(t, QString::fromUtf16(p.compoundReading));
                    if (t.features.size() > kAccentField)
                        t.features[kAccentField] = QStringLiteral("0/2");
                }
            }
        }
        // A name the dictionary holds whole with 町 reads it as the suffix does (栄町 サカエチョー).
        if (isPlace(t) && t.surface.size() > 1 && t.surface.endsWith(u'町') && pron.endsWith(u"マチ") &&
            !JaReadingTables::takesMachi(QStringView(t.surface).chopped(1)))
            setPronunciation(t, pron.chopped(2) + QStringLiteral("チョー"));
        if (j == 0 || t.features.value(0) != u"名詞")
            continue;
        const Token &before = name.at(j - 1);
        if (!isNameWord(before) && before.surface != u"の")
            continue;
        if (t.surface == u"町") {
            setPronunciation(t, JaReadingTables::takesMachi(before.surface) ? QStringLiteral("マチ")
                                                                            : QStringLiteral("チョー"));
            continue;
        }
        for (const JaReadingTables::PlaceSuffix &s : JaReadingTables::placeSuffixes()) {
            if (t.surface != QStringView(s.written))
                continue;
            const QString kana = QString::fromUtf16(s.reading);
            setPronunciation(t, s.rendaku ? withRendaku(kana) : kana);
        }
    }
}

QList<QList<Token>> parseTokens(MeCab::Model &model, MeCab::Tagger &tagger, const QString &text, int candidates)
{
    const QByteArray input = text.toUtf8();
    std::unique_ptr<MeCab::Lattice> lattice(model.createLattice());
    if (candidates > 1)
        lattice->set_request_type(MECAB_NBEST);
    lattice->set_sentence(input.constData());
    QList<QList<Token>> out;
    if (!tagger.parse(lattice.get()))
        return out;
    do {
        QList<Token> tokens;
        for (const MeCab::Node *node = lattice->bos_node(); node; node = node->next) {
            if (node->stat == MECAB_BOS_NODE || node->stat == MECAB_EOS_NODE)
                continue;
            tokens << Token{QString::fromUtf8(node->surface, int(node->length)),
                            QString::fromUtf8(node->feature).split(u',')};
        }
        out << tokens;
    } while (int(out.size()) < candidates && lattice->next());
    return out;
}

QList<Token> placeName(MeCab::Model &model, MeCab::Tagger &tagger, const QString &name)
{
    // Of the dictionary's best analyses that split the name as the best does, the first whose first
    // word is a place, where the best reads it as a common word (春日通り as カスガ, not シュンジツ);
    // not for one kanji, which has too many readings as a place of its own.
    const QList<QList<Token>> found = parseTokens(model, tagger, name, kPlaceCandidates);
    if (found.isEmpty())
        return {};
    const QList<Token> *chosen = &found.first();
    auto sameSplit = [&](const QList<Token> &c) {
        return std::equal(c.begin(), c.end(), chosen->begin(), chosen->end(),
                          [](const Token &a, const Token &b) { return a.surface == b.surface; });
    };
    if (chosen->front().features.value(1) == u"一般" && chosen->front().surface.size() > 1) {
        for (const QList<Token> &c : found) {
            if (sameSplit(c) && isPlace(c.front())) {
                chosen = &c;
                break;
            }
        }
    }
    QList<Token> out = *chosen;
    readAsPlace(out);
    return out;
}

// The tokens with every run of name words (with の between them) read as a place name, and alone,
// so that a stop name reads the same in every announcement as by itself.
QList<Token> withPlaceNames(MeCab::Model &model, MeCab::Tagger &tagger, const QList<Token> &all)
{
    QList<Token> tokens;
    for (qsizetype i = 0; i < all.size();) {
        qsizetype end = i;
        while (end < all.size() && (isNameWord(all.at(end)) || (all.at(end).surface == u"の" && end > i &&
                                                                end + 1 < all.size() && isNameWord(all.at(end + 1)))))
            ++end;
        if (end == i) {
            tokens << all.at(i++);
            continue;
        }
        QString name;
        for (qsizetype k = i; k < end; ++k)
            name += all.at(k).surface;
        const QList<Token> read = hasKanji(name) ? placeName(model, tagger, name) : QList<Token>{};
        if (read.isEmpty())
            tokens << all.mid(i, end - i);
        else
            tokens << read;
        i = end;
    }

    return tokens;
}

} // namespace

bool ReadingPart::isPause() const
{
    return kana == u"、" || kana == u"。" || kana == u"？";
}

// Written forms are folded just as words folds the text, so match can compare them letter by
// letter: a form given as ＡＢＣ finds ABC.
ReadingOverrides::ReadingOverrides(const QList<ReadingOverride> &list)
{
    for (const ReadingOverride &o : list) {
        const QString written = JaReading::fold(o.first).trimmed();
        if (written.isEmpty())
            continue;
        QList<ReadingOverride> &bucket = m_byFirst[written.at(0)];
        const ReadingOverride entry{written, o.second.trimmed()};
        auto same =
            std::find_if(bucket.begin(), bucket.end(), [&](const ReadingOverride &e) { return e.first == written; });
        // A form given twice keeps the later reading.
        if (same != bucket.end())
            *same = entry;
        else
            bucket << entry;
    }
    // Longest first, so 東京都 is tried before 東京 and match can return the first form that fits.
    for (QList<ReadingOverride> &bucket : m_byFirst) {
        std::stable_sort(bucket.begin(), bucket.end(), [](const ReadingOverride &a, const ReadingOverride &b) {
            return a.first.size() > b.first.size();
        });
    }
}

// at must be a place inside text. The pointer leads into m_byFirst, so it holds only while this
// object lives unchanged.
const ReadingOverride *ReadingOverrides::match(QStringView text, qsizetype at) const
{
    const auto bucket = m_byFirst.constFind(text.at(at));
    if (bucket == m_byFirst.cend())
        return nullptr;
    for (const ReadingOverride &o : *bucket) {
        if (!text.mid(at).startsWith(o.first))
            continue;
        const qsizetype end = at + o.first.size();
        // A form that begins or ends with a Latin letter must not cut a Latin word: LED does not
        // match in LEDS. A shorter form in the bucket may still fit, so the search goes on.
        if (isLatin(o.first.front()) && at > 0 && isLatin(text.at(at - 1)))
            continue;
        if (isLatin(o.first.back()) && end < text.size() && isLatin(text.at(end)))
            continue;
        return &o;
    }
    return nullptr;
}

// One word as the phrases are built from it: its kana and accent, and how it joins its neighbours.
struct JaReading::Word
{
    // Starts opens a new accent phrase, Attaches joins the one before, Prefix draws the next word
    // into its own phrase, and Pause carries its mark in kana. An accent of 0 means none;
    // otherwise it is the accented mora, counted from 1.
    enum Join { Starts, Attaches, Prefix, Pause };
    QString kana;
    int accent = 0;
    Join join = Starts;
};

std::unique_ptr<JaReading> JaReading::create(const QString &dictionaryDir)
{
    const QDir dic(dictionaryDir);
    if (!dic.exists(QStringLiteral("sys.dic")))
        return nullptr;
    // Our own resource file, so a ~/.mecabrc or $MECABRC never changes what is read; and for a
    // dictionary without a dicrc, a folder of links to its files with ours beside them. MeCab has
    // read everything when createModel returns, so the folder goes at once.
    QTemporaryDir work;
    if (!work.isValid())
        return nullptr;
    const QString rc = work.filePath(QStringLiteral("mecabrc"));
    QString dir = dic.absolutePath();
    auto write = [](const QString &path, const QByteArray &bytes) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    if (!write(rc, QByteArray()))
        return nullptr;
    if (!dic.exists(QStringLiteral("dicrc"))) {
        dir = work.filePath(QStringLiteral("dic"));
        if (!QDir().mkpath(dir) || !write(dir + QStringLiteral("/dicrc"), kDicrc))
            return nullptr;
        for (const QString &name : dic.entryList(QDir::Files)) {
            if (!QFile::link(dic.absoluteFilePath(name), dir + u'/' + name))
                return nullptr;
        }
    }
    // createModel takes mutable char pointers in the manner of main, with a program name first.
    // The byte arrays have to live through the call, as argv only points into them.
    QByteArray program("ved4"), r("-r"), rcPath = QFile::encodeName(rc), d("-d"), dirPath = QFile::encodeName(dir);
    char *argv[] = {program.data(), r.data(), rcPath.data(), d.data(), dirPath.data()};
    MeCab::Model *model = MeCab::createModel(int(std::size(argv)), argv);
    if (!model)
        return nullptr;
    MeCab::Tagger *tagger = model->createTagger();
    if (!tagger) {
        delete model;
        return nullptr;
    }
    return std::unique_ptr<JaReading>(new JaReading(model, tagger));
}

JaReading::JaReading(MeCab::Model *model, MeCab::Tagger *tagger) : m_model(model), m_tagger(tagger)
{
}

// The tagger refers to the model: it goes first.
JaReading::~JaReading()
{
    m_tagger.reset();
    m_model.reset();
}

QString JaReading::fold(const QString &text)
{
    QString out;
    out.reserve(text.size());
    const QList<uint> codes = text.toUcs4();
    for (qsizetype i = 0; i < codes.size(); ++i) {
        const char32_t c = codes.at(i);
        if ((c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF))
            continue; // a variation selector changes the glyph, never the reading
        // The full-width forms run parallel to ASCII: Ａ U+FF21 minus 0xFF01 plus 0x21 is U+0041,
        // A. Later tests for digits, letters, ! and ? therefore need only the ASCII forms.
        if (c >= 0xFF01 && c <= 0xFF5E) {
            out += QChar(char16_t(c - 0xFF01 + 0x21));
        } else if (c == 0x3000) {
            out += u' ';
        } else if (c >= 0xFF61 && c <= 0xFF9F) {
            // Half-width katakana with their sound marks, as the full-width letters they stand for.
            QString run;
            // The run is normalised in one piece because the sound mark is a character of its own:
            // ｶﾞ is two codes and becomes ガ. The step back afterwards makes up for the loop's own
            // ++i.
            while (i < codes.size() && codes.at(i) >= 0xFF61 && codes.at(i) <= 0xFF9F)
                run += QChar(char16_t(codes.at(i++)));
            --i;
            out += run.normalized(QString::NormalizationForm_KC);
        } else if (isKanji(c)) {
            out += JaReadingTables::commonKanji(c);
        } else {
            out += QString::fromUcs4(&c, 1);
        }
    }
    return out;
}

QString JaReading::spokenKana(const QString &kana)
{
    const QString k = toKatakana(kana);
    QString out;
    out.reserve(k.size());
    for (qsizetype i = 0; i < k.size(); ++i) {
        const QChar c = k.at(i);
        const char before = out.isEmpty() ? 0 : vowelOf(out.back());
        // トウキョウ becomes トーキョー: ウ follows ト and then ョ, both ending in o. The vowel is taken from
        // out, where ー has none, so オウウ becomes オーウ and the second ウ stays.
        if (c == u'ウ' && (before == 'o' || before == 'u'))
            out += QChar(0x30FC);
        else
            out += c;
    }
    return out;
}

QString JaReading::readAlone(const QString &text) const
{
    // A kanji MeCab does not know in its word: each character as the dictionary reads it alone.
    QString out;
    const QList<uint> codes = text.toUcs4();
    for (const uint c : codes) {
        const QByteArray one = QString::fromUcs4(reinterpret_cast<const char32_t *>(&c), 1).toUtf8();
        std::unique_ptr<MeCab::Lattice> lattice(m_model->createLattice());
        lattice->set_sentence(one.constData());
        if (!m_tagger->parse(lattice.get()))
            continue;
        for (const MeCab::Node *node = lattice->bos_node(); node; node = node->next) {
            if (node->stat == MECAB_BOS_NODE || node->stat == MECAB_EOS_NODE)
                continue;
            const QStringList f = QString::fromUtf8(node->feature).split(u',');
            if (f.size() > kPronunciationField)
                out += kanaOnly(f.at(kPronunciationField));
        }
    }
    return out;
}

QList<JaReading::Word> JaReading::analyse(const QString &text) const
{
    QList<Word> words;
    const QList<QList<Token>> best = parseTokens(*m_model, *m_tagger, text, 1);
    if (best.isEmpty())
        return words;
    const QList<Token> tokens = withPlaceNames(*m_model, *m_tagger, best.first());
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const Token &t = tokens.at(i);
        if (t.isNumeral()) {
            // The numeral's tokens, with the separators of 1,000 / 10:30 / 1.5 between digits.
            qsizetype end = i;
            QString numeral;
            while (end < tokens.size() && tokens.at(end).isNumeral())
                numeral += tokens.at(end++).surface;
            const bool digits = std::all_of(numeral.begin(), numeral.end(), isDigit);
            QString fraction;
            QString minutes;
            const bool grouped = digits && numeral.size() <= 3;
            while (grouped && end + 1 < tokens.size() && tokens.at(end).surface == u"," &&
                   tokens.at(end + 1).isAsciiDigits() && tokens.at(end + 1).surface.size() == 3) {
                numeral += tokens.at(end + 1).surface;
                end += 2;
            }
            if (digits && end + 1 < tokens.size() && tokens.at(end + 1).isAsciiDigits()) {
                const QString &sign = tokens.at(end).surface, &next = tokens.at(end + 1).surface;
                if (sign == u".") {
                    fraction = next;
                    end += 2;
                } else if (sign == u":" && next.size() == 2 && numeral.size() <= 2) {
                    minutes = next;
                    end += 2;
                }
            }
            // A counter right after, ending where a token ends (時 of 1時, not of 1時間).
            QString counter;
            qsizetype afterCounter = end;
            {
                QString following;
                QList<qsizetype> ends;
                for (qsizetype k = end; k < tokens.size() && k < end + 3; ++k) {
                    following += tokens.at(k).surface;
                    ends << following.size();
                }
                for (const QString &name : counterNames()) {
                    const qsizetype at = ends.indexOf(name.size());
                    if (at >= 0 && following.startsWith(name)) {
                        counter = name;
                        afterCounter = end + at + 1;
                        break;
                    }
                }
            }
            const bool afterDai = i > 0 && tokens.at(i - 1).surface == u"第";
            // A kanji numeral alone is left to the dictionary (一つ, 一番) unless a counter or 第
            // shows it is a number to read as one.
            const bool read = digits || !counter.isEmpty() || afterDai || numeral.size() > 1;
            // A long digit run or one with leading zeros is a code, read digit by digit.
            const bool spelled =
                digits && (numeral.size() > kMaxDigits || (numeral.size() > 1 && numeral.startsWith(u'0')));
            const qint64 value = read && !spelled ? numeralValue(numeral) : -1;
            if (spelled || value >= 0) {
                QString kana;
                if (spelled) {
                    kana = spelledDigits(numeral) + plainCounter(counter);
                } else if (!minutes.isEmpty()) {
                    const int m = minutes.toInt();
                    kana = numberWithCounter(value, QStringLiteral("時"));
                    if (m > 0)
                        kana += numberWithCounter(m, QStringLiteral("分"));
                    afterCounter = end;
                } else if (!fraction.isEmpty()) {
                    kana = numberWithCounter(value, QStringLiteral("点"));
                    for (const QChar c : std::as_const(fraction))
                        kana += JaReadingTables::digit(c.unicode() - u'0');
                    afterCounter = end;
                } else {
                    kana = numberWithCounter(value, counter);
                }
                words << Word{kana, 0, afterDai ? Word::Attaches : Word::Starts};
                i = afterCounter - 1;
                continue;
            }
        }

        const QStringList &f = t.features;
        const QString pos = f.value(0), sub = f.value(1);
        if (t.surface == u"、" || t.surface == u"。" || t.surface == u"？") {
            words << Word{t.surface, 0, Word::Pause};
            continue;
        }
        if (pos == u"記号")
            continue; // the symbols that are said or pause never reach MeCab
        Word::Join join = Word::Starts;
        if (pos == u"助詞" || pos == u"助動詞" ||
            ((pos == u"名詞" || pos == u"動詞" || pos == u"形容詞") && (sub == u"接尾" || sub == u"非自立")))
            join = Word::Attaches;
        else if (pos == u"接頭詞")
            join = Word::Prefix;

        const QString pron = f.value(kPronunciationField);
        if (f.size() <= kPronunciationField || pron.isEmpty() || pron == u"*") {
            // Unknown to the dictionary: kana as they are, kanji one by one, anything else unsaid.
            const QString kana = kanaOnly(toKatakana(t.surface));
            const QString read = kana.isEmpty() ? readAlone(t.surface) : kana;
            if (!read.isEmpty())
                words << Word{read, 0, join};
            continue;
        }
        const QStringList phrases = pron.split(u':');
        const QStringList accents = f.value(kAccentField).split(u':');
        for (qsizetype p = 0; p < phrases.size(); ++p) {
            const QString kana = kanaOnly(phrases.at(p));
            if (kana.isEmpty())
                continue;
            const int accent = accents.value(p).section(u'/', 0, 0).toInt();
            words << Word{kana, accent, p == 0 ? join : Word::Starts};
        }
    }
    return words;
}

// Walks the folded text once: an override wins, then a run of Latin letters, then pauses and
// symbols; the rest gathers in pending for MeCab.
QList<JaReading::Word> JaReading::words(const QString &text, const ReadingOverrides &overrides) const
{
    const QString folded = fold(text);
    QList<Word> words;
    QString pending; // text for MeCab
    // Has to run before a word is added directly, or that word would land ahead of the text that
    // precedes it. MeCab reads the text on either side of such a cut separately.
    auto flush = [&] {
        if (!pending.trimmed().isEmpty())
            words << analyse(pending);
        pending.clear();
    };
    for (qsizetype i = 0; i < folded.size();) {
        const QChar c = folded.at(i);
        if (const ReadingOverride *o = overrides.isEmpty() ? nullptr : overrides.match(folded, i)) {
            flush();
            QString given = toKatakana(o->second);
            given.remove(u' ');
            // The steps before kanaOnly keep the length, so a shorter result means that something
            // other than kana was dropped. An empty reading yields no words, and the written form
            // is then left unsaid.
            const QString spoken = kanaOnly(spokenKana(given));
            // A reading written in anything but kana is read as text, without the overrides.
            if (!spoken.isEmpty() && spoken.size() == given.size())
                words << Word{spoken, 0, Word::Starts};
            else
                words << this->words(o->second, {});
            i += o->first.size();
            continue;
        }
        if (isLatin(c)) {
            flush();
            QString spelled;
            while (i < folded.size() && isLatin(folded.at(i)))
                spelled += JaReadingTables::letterName(folded.at(i++));
            // ABC-Mall: the hyphen joins two Latin words.
            if (i + 1 < folded.size() && folded.at(i) == u'-' && isLatin(folded.at(i + 1)))
                ++i;
            words << Word{spelled, 0, Word::Starts};
            continue;
        }
        // Keeps the signs inside 1,000, 1.5 and 10:30 in the text for analyse, which would
        // otherwise see pauses and separate numbers.
        const bool betweenDigits =
            i > 0 && i + 1 < folded.size() && isDigit(folded.at(i - 1)) && isDigit(folded.at(i + 1));
        const char32_t code = c.isHighSurrogate() && i + 1 < folded.size() ? QChar::surrogateToUcs4(c, folded.at(i + 1))
                                                                           : char32_t(c.unicode());
        const qsizetype width = code > 0xFFFF ? 2 : 1;
        // Pauses stay in MeCab's text, which reads a word better with the words around it (春日通り
        // after 次は、 is カスガドーリ).
        if ((c == u',' || c == u'.' || c == u':') && betweenDigits) {
            pending += c;
        } else if (c == u',' || c.isSpace() || c.unicode() < 0x20 || JaReadingTables::isSeparator(code)) {
            // The kinds of pause come down to the three marks 、 。 ？ that analyse and parts know.
            // Repeats need no care here, since parts merges them.
            pending += u'、';
        } else if (c == u'.' || c == u'!') {
            pending += u'。';
        } else if (c == u'?') {
            pending += u'？';
        } else if (const QString symbol = JaReadingTables::symbolReading(code); !symbol.isEmpty()) {
            flush();
            words << Word{symbol, 0, Word::Starts};
        } else {
            pending += folded.mid(i, width);
        }
        i += width;
    }
    flush();
    return words;
}

QList<ReadingPart> JaReading::parts(const QString &text, const ReadingOverrides &overrides) const
{
    const QList<Word> words = this->words(text, overrides);
    // Accent phrases: a word that attaches (particles, endings, counters) joins the phrase before
    // it and, where the phrase has no accent yet, brings its own.
    QList<ReadingPart> out;
    bool joinNext = false;
    for (const Word &w : std::as_const(words)) {
        // A pause at the start is dropped, and neighbours merge: 、 gives way to a later mark,
        // while 。 and ？ stay, so 、。 and 。、 both give 。 alone.
        if (w.join == Word::Pause) {
            if (out.isEmpty())
                continue;
            if (out.back().isPause()) {
                if (out.back().kana == u"、")
                    out.back().kana = w.kana;
            } else {
                out << ReadingPart{w.kana, 0};
            }
            joinNext = false;
            continue;
        }
        if ((w.join == Word::Attaches || joinNext) && !out.isEmpty() && !out.back().isPause()) {
            ReadingPart &p = out.back();
            // Counted before w.kana is added: after a phrase of three morae, an accent on the
            // first mora of w becomes 4 in the phrase. An accent the phrase already has stays.
            if (p.accent == 0 && w.accent > 0)
                p.accent = moraCount(p.kana) + w.accent;
            p.kana += w.kana;
        } else {
            out << ReadingPart{w.kana, w.accent};
        }
        // Holds for the next word only, and a pause in between clears it, so a prefix is not
        // joined across a break.
        joinNext = w.join == Word::Prefix;
    }
    if (!out.isEmpty() && out.back().kana == u"、")
        out.removeLast(); // a closing bracket at the end is no pause
    // Keeps the rule that an accent lies between 0 and the phrase's mora count. kanaOnly can drop
    // letters the dictionary counted; an accent left beyond the end is then given up, not moved.
    for (ReadingPart &p : out) {
        if (p.accent > moraCount(p.kana))
            p.accent = 0;
    }
    return out;
}

// Pause marks are parts too and so stay in the text.
QString JaReading::joined(const QList<ReadingPart> &parts)
{
    QString out;
    for (const ReadingPart &p : parts)
        out += p.kana;
    return out;
}

QString JaReading::reading(const QString &text, const ReadingOverrides &overrides) const
{
    return joined(parts(text, overrides));
}
