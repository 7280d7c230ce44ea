// SPDX-License-Identifier: MIT
#include "RouteFiles.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "Tape.h"
#include "base/FileLookup.h"
#include "base/InputFile.h"
#include "base/OutputFile.h"
#include "core/AutoTrip.h"
#include "core/DataIo.h"
#include "sound/AnnounceList.h"
#include "sound/RouteNames.h"
#include "sound/SpeechSettings.h"

// What open read: each file's bytes and what they held, for save to keep what did not change.
struct RouteFiles::Read
{
    QString folder, number;
    QByteArray fareBytes, tapeBytes, namesBytes, readingsBytes, timesBytes;
    RouteEdit::Route route;
};

RouteFiles::RouteFiles() = default;
RouteFiles::~RouteFiles() = default;

namespace {

QString base(const QString &folder, const QString &number)
{
    return QDir(folder).filePath(number);
}

QByteArray bytesOf(const QString &path)
{
    const InputFile::Result in = InputFile::read(path, DataIo::kMaxFileBytes);
    return in.ok() ? in.bytes : QByteArray();
}

QList<ReadingOverride> readingsOf(const QList<RouteEdit::Stop> &stops)
{
    QList<ReadingOverride> out;
    QStringList seen;
    for (const RouteEdit::Stop &s : stops)
        if (!s.reading.isEmpty() && !seen.contains(s.name)) {
            seen << s.name;
            out.append(ReadingOverride{s.name, s.reading});
        }
    return out;
}

QByteArray json(const QJsonObject &o)
{
    return QJsonDocument(o).toJson();
}

} // namespace

RouteFiles::Opened RouteFiles::open(const QString &folder, const QString &routeText)
{
    Opened out;
    auto read = std::make_unique<Read>();
    read->folder = folder;
    read->number = DataIo::fareFileName(routeText);
    const QString b = base(folder, read->number);

    const QString farePath = FileLookup::find(b + QStringLiteral(".hy3"));
    out.found = !farePath.isEmpty();
    if (out.found) {
        QList<StopRecord> records;
        const QString error = DataIo::readFareFile(farePath, records);
        if (!error.isEmpty())
            out.problems << QStringLiteral("%1: %2").arg(farePath, error);
        else
            read->fareBytes = bytesOf(farePath);
        out.route.stops = RouteEdit::Route::fromRecords(records);
    }
    const QString tapePath = AnnounceFile::find(folder, read->number);
    if (!tapePath.isEmpty()) {
        const auto tape = AnnounceFile::read(tapePath);
        if (!tape)
            out.problems << QStringLiteral("%1: 読めません").arg(tapePath);
        else if (!tape->ok) {
            out.problems << QStringLiteral("%1: %2 行目を読めません").arg(tapePath).arg(tape->index);
            out.route.tape = tape->entries.mid(0, qMax(tape->index - 1, 0));
        } else {
            out.route.tape = tape->entries;
            read->tapeBytes = bytesOf(tapePath);
        }
    }
    QStringList names;
    for (const RouteEdit::Stop &s : out.route.stops)
        names << s.name;
    if (const QString p = FileLookup::find(b + QStringLiteral("names.json")); !p.isEmpty()) {
        QString error;
        const auto en = RouteNames::read(p, &error);
        if (!en)
            out.problems << QStringLiteral("%1: %2").arg(p, error);
        else if (!en->matches(names))
            out.problems << QStringLiteral("%1: 停留所名が運賃データと合いません").arg(p);
        else {
            for (int j = 0; j < out.route.stops.size(); ++j)
                out.route.stops[j].english = en->english(j + 1);
            read->namesBytes = bytesOf(p);
        }
    }
    if (const QString p = FileLookup::find(b + QStringLiteral("readings.json")); !p.isEmpty()) {
        QString error;
        const auto readings = SpeechSettings::readOverrides(p, &error);
        if (!readings)
            out.problems << QStringLiteral("%1: %2").arg(p, error);
        else {
            for (RouteEdit::Stop &s : out.route.stops)
                for (const ReadingOverride &o : *readings)
                    if (o.first == s.name)
                        s.reading = o.second;
            if (readingsOf(out.route.stops) == *readings)
                read->readingsBytes = bytesOf(p);
        }
    }
    if (const QString p = FileLookup::find(b + QStringLiteral("times.json")); !p.isEmpty()) {
        const QList<double> times = AutoTrip::readTimes(p, int(out.route.stops.size()));
        if (times.isEmpty())
            out.problems << QStringLiteral("%1: 停留所の数と合わないか、読めません").arg(p);
        for (int j = 0; j < times.size(); ++j)
            out.route.stops[j].secondsToNext = int(times[j]);
        if (!times.isEmpty())
            read->timesBytes = bytesOf(p);
    }
    read->route = out.route;
    m_read = std::move(read);
    return out;
}

QString RouteFiles::save(const QString &folder, const QString &routeText, const RouteEdit::Route &route)
{
    const QString number = DataIo::fareFileName(routeText);
    const QString b = base(folder, number);
    // A part as it was opened goes back as the bytes it was read from.
    const Read *was = m_read && m_read->folder == folder && m_read->number == number ? m_read.get() : nullptr;
    auto same = [&](auto part) { return was && part(was->route) == part(route); };

    OutputFile::Batch batch;
    if (same([](const RouteEdit::Route &r) { return r.records(); }) && !was->fareBytes.isEmpty()) {
        batch.add(b + QStringLiteral(".hy3"), was->fareBytes);
    } else {
        const FareFile::EncodeResult fare = FareFile::encode(route.records());
        if (!fare.ok())
            return fare.error;
        batch.add(b + QStringLiteral(".hy3"), fare.bytes);
    }
    if (!route.tape.isEmpty()) {
        if (same([](const RouteEdit::Route &r) { return r.tape; }) && !was->tapeBytes.isEmpty()) {
            batch.add(b + QStringLiteral("tp.csv"), was->tapeBytes);
        } else {
            QByteArray tape;
            for (const AnnounceEntry &e : route.tape)
                tape += Tape::line(Tape::writable(e.Text), e.StepFlag, e.SoundFlag);
            batch.add(b + QStringLiteral("tp.csv"), tape);
        }
    }
    auto english = [](const RouteEdit::Route &r) {
        QList<RouteNames::Stop> out;
        for (const RouteEdit::Stop &s : r.stops)
            out.append({s.name, s.english});
        return out;
    };
    const bool anyEnglish =
        std::any_of(route.stops.begin(), route.stops.end(), [](const auto &s) { return !s.english.isEmpty(); });
    if (same(english) && !was->namesBytes.isEmpty()) {
        batch.add(b + QStringLiteral("names.json"), was->namesBytes);
    } else if (anyEnglish) {
        QJsonArray names;
        for (const RouteNames::Stop &s : english(route))
            names.append(QJsonObject{{QStringLiteral("name"), s.name}, {QStringLiteral("en"), s.en}});
        batch.add(b + QStringLiteral("names.json"), json(QJsonObject{{QStringLiteral("stops"), names}}));
    }
    const QList<ReadingOverride> readings = readingsOf(route.stops);
    if (same([](const RouteEdit::Route &r) { return readingsOf(r.stops); }) && !was->readingsBytes.isEmpty()) {
        batch.add(b + QStringLiteral("readings.json"), was->readingsBytes);
    } else if (!readings.isEmpty()) {
        QJsonArray list;
        for (const ReadingOverride &o : readings)
            list.append(QJsonArray{o.first, o.second});
        batch.add(b + QStringLiteral("readings.json"), json(QJsonObject{{QStringLiteral("overrides"), list}}));
    }
    auto seconds = [](const RouteEdit::Route &r) {
        QList<std::optional<int>> out;
        for (int j = 0; j + 1 < r.stops.size(); ++j)
            out.append(r.stops[j].secondsToNext);
        return out;
    };
    const QList<std::optional<int>> times = seconds(route);
    const bool allTimes =
        !times.isEmpty() && std::all_of(times.begin(), times.end(), [](const auto &t) { return bool(t); });
    if (same(seconds) && !was->timesBytes.isEmpty()) {
        batch.add(b + QStringLiteral("times.json"), was->timesBytes);
    } else if (allTimes) {
        QJsonArray list;
        for (const auto &t : times)
            list.append(*t);
        batch.add(b + QStringLiteral("times.json"), json(QJsonObject{{QStringLiteral("seconds"), list}}));
    }
    if (!QDir().mkpath(folder))
        return QStringLiteral("%1: フォルダーを作れません").arg(folder);
    if (const auto error = batch.commit())
        return OutputFile::explain(*error);
    // What is on disk now is what the next save compares with.
    open(folder, routeText);
    return {};
}
