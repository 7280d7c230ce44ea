// SPDX-License-Identifier: MIT
// What is said and shown beside the fares: the announcements, the katakana readings of the stop
// names for the speech engine, and their English names, from translations.txt in either of its
// forms (GTFS-JP's trans_id,lang,translation or GTFS's table_name,field_name,language,…).
#include "GtfsPhases.h"
#include "base/PlainText.h"
#include "route/AnnounceFile.h"

#include <QMap>

namespace Gtfs {

namespace {

// Katakana is what the speech engine's reading list takes; feeds give hiragana.
QString toKatakana(const QString &s)
{
    QString out = s;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if (u >= 0x3041 && u <= 0x3096)
            c = QChar(char16_t(u + 0x60));
    }
    return out;
}

enum class Language { Other, Reading, English };

// Language tags compare without regard to case, and '_' is a common spelling of '-' (ja_Hrkt).
QString normalTag(const QString &tag)
{
    return tag.trimmed().toLower().replace(u'_', u'-');
}

Language languageOf(const QString &tag)
{
    const QString t = normalTag(tag);
    if (t == u"ja-hrkt" || t == u"ja-hira" || t == u"ja-kana")
        return Language::Reading;
    if (t == u"en" || t.startsWith(u"en-"))
        return Language::English;
    return Language::Other;
}

// A translation found for a stop, and how surely it is meant for it: by the stop's id before by
// its name, then the earlier row.
struct Found
{
    QString text;
    int rank = -1; // 0 by id, 1 by name
    int row = 0;
    bool beats(int r, int w) const { return rank < 0 || r < rank || (r == rank && w < row); }
};

} // namespace

void nameStops(const Tables &t, const Trip &trip, Import &import)
{
    const QList<Stop> &stops = trip.stops;
    const int n = int(stops.size());
    QStringList &s = import.summary;

    QStringList unquoted;
    for (int j = 1; j < n; ++j) {
        const QString text = QStringLiteral("次は、%1です。").arg(stops[j].name);
        const QString said = AnnounceFile::writable(text);
        if (said != text && !unquoted.contains(stops[j].name))
            unquoted << stops[j].name;
        import.announcements << said;
    }
    if (!unquoted.isEmpty())
        s << QStringLiteral("announcements: the double quotes of %1 left out (an announcement line cannot hold them "
                            "there; they are not spoken)")
                 .arg(unquoted.join(QStringLiteral(", ")));

    import.englishNames = QStringList(n);
    QSet<QString> names;
    for (const Stop &st : stops)
        names.insert(st.name);
    if (!t.translations) {
        s << QStringLiteral("readings and English names: none (no translations.txt)");
        return;
    }
    const Table &tr = *t.translations;
    const bool old = tr.column(QStringLiteral("trans_id")) >= 0;
    if (!old && tr.column(QStringLiteral("table_name")) < 0) {
        s << QStringLiteral("warning: translations.txt has neither trans_id (GTFS-JP) nor table_name (GTFS) columns; "
                            "no readings or English names taken from it");
        return;
    }
    const int cLang = tr.column(old ? QStringLiteral("lang") : QStringLiteral("language"));
    const int cText = tr.column(QStringLiteral("translation"));
    const int cKey = tr.column(old ? QStringLiteral("trans_id") : QStringLiteral("field_value"));
    const int cTable = tr.column(QStringLiteral("table_name"));
    const int cField = tr.column(QStringLiteral("field_name"));
    const int cRecord = tr.column(QStringLiteral("record_id"));

    QHash<QString, QList<int>> byId, byName;
    for (int i = 0; i < n; ++i) {
        byId[stops[i].nameId] << i;
        byName[stops[i].name] << i;
    }
    QList<Found> reading(n), english(n);
    QMap<QString, int> leftOut; // languages neither read nor English, by tag as the feed spells it
    int dropped = 0;
    for (int row = 0; row < tr.rowCount(); ++row) {
        const Language lang = languageOf(tr.value(row, cLang));
        const QString raw = tr.value(row, cText);
        if (lang == Language::Other)
            ++leftOut[tr.value(row, cLang)];
        if (lang == Language::Other || raw.isEmpty())
            continue;
        if (!old && (tr.value(row, cTable) != u"stops" || tr.value(row, cField) != u"stop_name"))
            continue;
        const QString text = PlainText::cleaned(raw, &dropped);
        if (text.isEmpty())
            continue;
        const QString record = old ? QString() : tr.value(row, cRecord);
        const int rank = record.isEmpty() ? 1 : 0;
        for (int i : record.isEmpty() ? byName.value(PlainText::cleaned(tr.value(row, cKey))) : byId.value(record)) {
            Found &f = lang == Language::Reading ? reading[i] : english[i];
            if (f.beats(rank, row))
                f = Found{text, rank, row};
        }
    }

    // The reading list is keyed by the written name: the surest reading of each name, listed in the
    // order of the rows they come from.
    QHash<QString, Found> perName;
    for (int i = 0; i < n; ++i) {
        const Found &f = reading[i];
        if (f.rank >= 0 && perName.value(stops[i].name).beats(f.rank, f.row))
            perName.insert(stops[i].name, f);
    }
    QMap<int, QString> byRow;
    for (auto it = perName.cbegin(); it != perName.cend(); ++it)
        byRow.insert(it.value().row, it.key());
    for (auto it = byRow.cbegin(); it != byRow.cend(); ++it)
        import.readings << qMakePair(it.value(), toKatakana(perName.value(it.value()).text));
    int withEnglish = 0;
    for (int i = 0; i < n; ++i) {
        import.englishNames[i] = english[i].text;
        withEnglish += english[i].rank >= 0;
    }
    const QString form = old ? QStringLiteral("trans_id") : QStringLiteral("record_id/field_value");
    s << QStringLiteral("readings (ja-Hrkt): %1 of %2 stop names; English names (en): %3 of %4 stops "
                        "(translations.txt, by %5)")
             .arg(perName.size())
             .arg(names.size())
             .arg(withEnglish)
             .arg(n)
             .arg(form);
    if (dropped > 0)
        s << QStringLiteral("translations.txt: %1 control characters dropped").arg(dropped);
    if (!leftOut.isEmpty()) {
        QStringList tags;
        for (auto it = leftOut.cbegin(); it != leftOut.cend(); ++it)
            tags << QStringLiteral("%1 (%2 rows)")
                        .arg(it.key().isEmpty() ? QStringLiteral("no language") : it.key())
                        .arg(it.value());
        s << QStringLiteral("translations.txt: left out, neither a reading (ja-Hrkt, ja-Hira, ja-Kana) nor English "
                            "(en): ") +
                 tags.join(QStringLiteral(", "));
    }
}

} // namespace Gtfs
