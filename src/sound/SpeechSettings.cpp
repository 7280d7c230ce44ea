// SPDX-License-Identifier: MIT
#include "sound/SpeechSettings.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include "base/AppInfo.h"

namespace {

constexpr qint64 kMaxFileSize = 1 << 20;

int intIn(const QJsonObject &o, const char *key, int lo, int hi, int fallback)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isDouble())
        return fallback;
    const double d = v.toDouble();
    return d >= lo && d <= hi ? int(d) : fallback;
}

} // namespace

QList<ReadingOverride> SpeechSettings::defaultOverrides()
{
    // Words of announcements the IPA dictionary misreads (お降り as オフリ, 方 as ホー, 行き of a
    // destination as イキ).
    return {
        {QStringLiteral("お降りの方"), QStringLiteral("オオリノカタ")},
        {QStringLiteral("お降り"), QStringLiteral("オオリ")},
        {QStringLiteral("前扉"), QStringLiteral("マエトビラ")},
        {QStringLiteral("後扉"), QStringLiteral("ウシロトビラ")},
        {QStringLiteral("後払い"), QStringLiteral("アトバライ")},
        {QStringLiteral("行きです"), QStringLiteral("ユキデス")},
        // Stop names of the sample routes.
        {QStringLiteral("松原橋"), QStringLiteral("マツバラバシ")},
        {QStringLiteral("山田上"), QStringLiteral("ヤマダカミ")},
        {QStringLiteral("峠下"), QStringLiteral("トーゲシタ")},
    };
}

QString SpeechSettings::defaultPath()
{
    return AppInfo::programFolder() + AppInfo::programName() + QStringLiteral("-speech.json");
}

namespace {

// The file's JSON object, or an empty one for a missing, oversized or damaged file.
QJsonObject readObject(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxFileSize)
        return {};
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
    return doc.isObject() ? doc.object() : QJsonObject{};
}

QList<ReadingOverride> overridesOf(const QJsonArray &list)
{
    QList<ReadingOverride> out;
    for (const QJsonValue &item : list) {
        const QJsonArray pair = item.toArray();
        if (pair.size() == 2 && pair.at(0).isString() && pair.at(1).isString() && !pair.at(0).toString().isEmpty())
            out << ReadingOverride{pair.at(0).toString(), pair.at(1).toString()};
    }
    return out;
}

} // namespace

SpeechSettings SpeechSettings::load(const QString &path)
{
    SpeechSettings s;
    const QJsonObject o = readObject(path);
    const QString voice = o.value(QLatin1String("voice")).toString();
    // Only the Japanese voice and its variants read katakana.
    if (voice == u"ja" || voice.startsWith(QLatin1String("ja+")))
        s.voice = voice;
    s.rate = intIn(o, "rate", 80, 450, s.rate);
    s.pitch = intIn(o, "pitch", 0, 100, s.pitch);
    s.volume = intIn(o, "volume", 0, 200, s.volume);
    const QJsonValue list = o.value(QLatin1String("overrides"));
    if (list.isArray())
        s.overrides = overridesOf(list.toArray());
    return s;
}

QList<ReadingOverride> SpeechSettings::loadOverrides(const QString &path)
{
    return overridesOf(readObject(path).value(QLatin1String("overrides")).toArray());
}

bool SpeechSettings::save(const QString &path) const
{
    QJsonArray list;
    for (const ReadingOverride &o : overrides)
        list.append(QJsonArray{o.first, o.second});
    const QJsonObject o{{"voice", voice}, {"rate", rate}, {"pitch", pitch}, {"volume", volume}, {"overrides", list}};
    QSaveFile f(path);
    // A folder that forbids the rename is written in place.
    f.setDirectWriteFallback(true);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(QJsonDocument(o).toJson());
    return f.commit();
}
