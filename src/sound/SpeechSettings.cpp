// SPDX-License-Identifier: MIT
#include "sound/SpeechSettings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

#include "base/AppInfo.h"
#include "base/InputFile.h"
#include "base/PlainText.h"
#include "route/RouteExtras.h"

namespace {

// A missing value or one that is no JSON number, such as "200" in quotes, gives fallback; a number
// outside lo to hi gives the nearer limit. For the rate, 1000 becomes 450 and 175.9 becomes 175.
int clampedInt(const QJsonObject &o, const char *key, int lo, int hi, int fallback)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isDouble())
        return fallback;
    // Clamped while still a double, because converting a double beyond the range of int is
    // undefined.
    return int(std::clamp(v.toDouble(), double(lo), double(hi)));
}

// A voice as espeak-ng names one ("ja", "ja+f3"): short, letters, digits and a few signs. The name
// never reaches espeak-ng before the engine has found it in espeak-ng's own list; this keeps a
// path or a huge string out of the settings to begin with.
bool plainVoiceName(const QString &voice)
{
    if (voice.isEmpty() || voice.size() > SpeechSettings::kMaxVoiceLength)
        return false;
    // ASCII ranges are compared directly, as QChar's own letter test would let kana and full-width
    // letters through. "ja+f3" passes; "ja/f3" and "ja f3" do not.
    return std::all_of(voice.begin(), voice.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'+' ||
               c == u'-' || c == u'_';
    });
}

// Starts from the defaults and overwrites field by field, so one damaged value costs only itself
// and the rest of the file still counts.
SpeechSettings fromObject(const QJsonObject &o)
{
    SpeechSettings s;
    // A value that is no string reads as empty here, which plainVoiceName refuses, so the default
    // voice stays.
    const QString voice = o.value(QLatin1String("voice")).toString();
    if (plainVoiceName(voice))
        s.voice = voice;
    // The type is tested because empty and missing differ: an empty string chooses espeak-ng,
    // while a missing key keeps the installed HTS voice.
    const QJsonValue voiceFile = o.value(QLatin1String("hts_voice"));
    if (voiceFile.isString()) {
        const QString file = PlainText::cleaned(voiceFile.toString());
        if (file.size() <= SpeechSettings::kMaxVoiceFileLength)
            s.voiceFile = file;
    }
    s.rate = clampedInt(o, "rate", SpeechSettings::kMinRate, SpeechSettings::kMaxRate, s.rate);
    s.pitch = clampedInt(o, "pitch", SpeechSettings::kMinPitch, SpeechSettings::kMaxPitch, s.pitch);
    s.volume = clampedInt(o, "volume", SpeechSettings::kMinVolume, SpeechSettings::kMaxVolume, s.volume);
    // An array replaces the default overrides instead of adding to them; without one the defaults
    // stay.
    const QJsonValue list = o.value(QLatin1String("overrides"));
    if (list.isArray())
        s.overrides = RouteExtras::overridesOf(list.toArray());
    const QJsonValue english = o.value(QLatin1String("english"));
    if (english.isBool())
        s.english = english.toBool();
    return s;
}

} // namespace

// These are the initial value of the overrides field, so they also come back with the dialog's
// button for the defaults.
QList<ReadingOverride> SpeechSettings::defaultOverrides()
{
    // Words of announcements the dictionary misreads (お降り as オフリ, 方 as ホー, 行き of a
    // destination as イキ). Stop names have no place here: they are read as places.
    return {
        {QStringLiteral("お降りの方"), QStringLiteral("オオリノカタ")},
        {QStringLiteral("お降り"), QStringLiteral("オオリ")},
        {QStringLiteral("前扉"), QStringLiteral("マエトビラ")},
        {QStringLiteral("後扉"), QStringLiteral("ウシロトビラ")},
        {QStringLiteral("後払い"), QStringLiteral("アトバライ")},
        {QStringLiteral("行きです"), QStringLiteral("ユキデス")},
        {QStringLiteral("Mall"), QStringLiteral("モール")},
    };
}

QString SpeechSettings::defaultPath()
{
    return AppInfo::settingsFile(QStringLiteral("-speech.json"));
}

SpeechSettings SpeechSettings::fromJson(const QByteArray &json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    // Text that does not parse gives a null document, and a top-level array is no object either;
    // both end in the defaults.
    return doc.isObject() ? fromObject(doc.object()) : SpeechSettings{};
}

SpeechSettings SpeechSettings::load(const QString &path)
{
    const std::optional<QJsonObject> o = RouteExtras::readObject(path, nullptr);
    return o ? fromObject(*o) : SpeechSettings{};
}

std::optional<SpeechSettings> SpeechSettings::read(const QString &path, QString *error)
{
    const std::optional<QJsonObject> o = RouteExtras::readObject(path, error);
    if (!o)
        return std::nullopt;
    return fromObject(*o);
}

QList<ReadingOverride> SpeechSettings::loadOverrides(const QString &path)
{
    // Drops the difference between a failed read and an empty list; readOverrides keeps it.
    return readOverrides(path, nullptr).value_or(QList<ReadingOverride>{});
}

std::optional<QList<ReadingOverride>> SpeechSettings::readOverrides(const QString &path, QString *error)
{
    return RouteExtras::readReadings(path, error);
}

QByteArray SpeechSettings::toJson() const
{
    const QJsonArray list = RouteExtras::overridesJson(overrides);
    // The keys are those fromObject looks up. A key changed on one side alone would make that
    // setting fall back to its default at the next load.
    const QJsonObject o{{QStringLiteral("hts_voice"), voiceFile}, {QStringLiteral("voice"), voice},
                        {QStringLiteral("rate"), rate},           {QStringLiteral("pitch"), pitch},
                        {QStringLiteral("volume"), volume},       {QStringLiteral("english"), english},
                        {QStringLiteral("overrides"), list}};
    return QJsonDocument(o).toJson();
}

bool SpeechSettings::save(const QString &path, OutputFile::Error *error) const
{
    const std::optional<OutputFile::Error> e = OutputFile::write(path, toJson());
    // *error is written only on failure, so after a success it still holds what the caller put
    // there.
    if (e && error)
        *error = *e;
    return !e;
}
