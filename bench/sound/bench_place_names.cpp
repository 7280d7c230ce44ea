// SPDX-License-Identifier: MIT
// Stop names read as places: how many of a feed's official readings (translations.txt, ja-Hrkt)
// our reading agrees with, and the names it misses. The feed's route readings are not used; the
// default overrides are, as the program has them. Usage: bench_place_names [translations.txt]
// (default: the donanbus feed in the shared data beside the source tree).
#include <QCoreApplication>
#include <QFile>
#include <QSet>

#include <cstdio>

#include "sound/JaReading.h"
#include "sound/SpeechSettings.h"

namespace {

// Kana as heard: a written-out long vowel (チュウオウ, コウエイ, オオサワ) as ー, ヂ ヅ as ジ ズ, and
// no pauses, so that a reading written by hand compares with the one spoken.
QString heard(const QString &kana)
{
    QString k = JaReading::spokenKana(kana);
    k.replace(u'ヂ', u'ジ').replace(u'ヅ', u'ズ');
    static const QString eRow = QStringLiteral("エケゲセゼテデネヘベペメレ"),
                         oRow = QStringLiteral("オコゴソゾトドノホボポモヨョロ");
    QString out;
    for (const QChar c : std::as_const(k)) {
        if (c == u'・' || c == u'、' || c == u'。')
            continue;
        if (!out.isEmpty() && ((c == u'イ' && eRow.contains(out.back())) || (c == u'オ' && oRow.contains(out.back()))))
            out += QChar(0x30FC);
        else
            out += c;
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                  : QStringLiteral(VED4_SOURCE_ROOT "/../shared/gtfs-jp/donanbus/translations.txt");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "bench_place_names: cannot read %s\n", qPrintable(path));
        return 1;
    }
    const std::unique_ptr<JaReading> reader = JaReading::create();
    if (!reader) {
        std::fprintf(stderr, "bench_place_names: MeCab's NAIST dictionary is missing\n");
        return 1;
    }
    const ReadingOverrides overrides(SpeechSettings::defaultOverrides());
    // trans_id,lang,translation (the older form of translations.txt that the feed uses).
    QSet<QString> seen;
    int total = 0, agree = 0;
    QStringList misses;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QStringList f = QString::fromUtf8(line).trimmed().split(u',');
        if (f.size() != 3 || f.at(1) != u"ja-Hrkt" || seen.contains(f.at(0) + u',' + f.at(2)))
            continue;
        seen.insert(f.at(0) + u',' + f.at(2));
        ++total;
        const QString ours = heard(reader->reading(f.at(0), overrides)), official = heard(f.at(2));
        if (ours == official)
            ++agree;
        else
            misses << QStringLiteral("  %1: official %2, ours %3").arg(f.at(0), official, ours);
    }
    std::printf("place names: %d of %d official readings agree (%.1f %%)\n", agree, total,
                total ? 100.0 * agree / total : 0.0);
    for (const QString &m : std::as_const(misses))
        std::printf("%s\n", m.toUtf8().constData());
    return 0;
}
