// SPDX-License-Identifier: MIT
#include "route/Route.h"

#include <QDir>
#include <QStringList>

#include "base/FileLookup.h"
#include "base/InputFile.h"
#include "base/OutputFile.h"

namespace {

// Turns the files of a route into one value and back. load() fills the parts and keeps a snapshot
// of each value with its raw bytes in m_read; a file it refuses is recorded as a Problem and the
// others are still read. stop() joins the parts into one row, and setStops() splits edited rows
// back into them. files() compares each part with the snapshot to choose between the old bytes and
// a new encoding, and save() passes that list to one batch.
QString suffix(Route::File file)
{
    switch (file) {
    case Route::File::FareData:
        return QStringLiteral(".hy3");
    case Route::File::Tape:
        return QStringLiteral("tp.csv");
    case Route::File::Readings:
        return QStringLiteral("readings.json");
    case Route::File::Names:
        return QStringLiteral("names.json");
    case Route::File::Times:
        return QStringLiteral("times.json");
    }
    return {};
}

QString exactPath(const QString &folder, const QString &number, Route::File file)
{
    // An empty folder stands for the current directory. Folder "data", number "12" and File::Tape
    // give "data/12tp.csv".
    return QDir(folder.isEmpty() ? QStringLiteral(".") : folder).filePath(number + suffix(file));
}

// The bytes of a file of the route that is there; nothing when it is missing, and a problem when it
// cannot be read.
std::optional<QByteArray> readFile(const QString &path, qint64 limit, Route::File file, QList<Route::Problem> &problems)
{
    const InputFile::Result in = InputFile::read(path, limit);
    // Tested before ok(), so that a missing file returns without adding a Problem.
    if (in.status == InputFile::Status::NotFound)
        return std::nullopt;
    if (!in.ok()) {
        problems << Route::Problem{file, path, InputFile::describe(in, limit)};
        return std::nullopt;
    }
    return in.bytes;
}

// The JSON object of an extra file, as readFile.
std::optional<QJsonObject> readJson(const QString &path, Route::File file, QByteArray &bytes,
                                    QList<Route::Problem> &problems)
{
    const std::optional<QByteArray> in = readFile(path, RouteExtras::kMaxFileBytes, file, problems);
    if (!in)
        return std::nullopt;
    QString error;
    const std::optional<QJsonObject> o = RouteExtras::parseObject(*in, &error);
    if (!o) {
        problems << Route::Problem{file, path, error};
        return std::nullopt;
    }
    // Handed over only after the parse succeeded, so a file that is not a JSON object leaves the
    // caller's bytes empty.
    bytes = *in;
    return o;
}

} // namespace

QString Route::path(const QString &folder, const QString &number, File file)
{
    const QString exact = exactPath(folder, number, file);
    const QString found = FileLookup::find(exact);
    // The exact path is the fallback, so a file that does not exist yet still has a name to be
    // written under.
    return found.isEmpty() ? exact : found;
}

Route::Loaded Route::load(const QString &folder, const QString &number)
{
    Loaded out;
    Route &route = out.route;
    Read read;

    const FareFile::Loaded fare = FareFile::load(exactPath(folder, number, File::FareData));
    if (fare.ok()) {
        route.stops = fare.records;
        read.fareData = fare.bytes;
    } else {
        route.stops = fare.records; // what could be read of a broken file, no more
        // The bytes are not kept in this branch: read.fareData stays empty, and files() then
        // encodes the records instead of copying the refused file back.
        out.problems << Problem{File::FareData, path(folder, number, File::FareData), fare.refusal};
    }

    const QString tapePath = path(folder, number, File::Tape);
    if (const std::optional<QByteArray> bytes =
            readFile(tapePath, AnnounceFile::kMaxFileBytes, File::Tape, out.problems)) {
        const AnnounceFile::ReadResult tape = AnnounceFile::parse(*bytes);
        if (tape.ok) {
            route.tape = tape.entries;
            read.tape = *bytes;
        } else {
            out.problems << Problem{
                File::Tape, tapePath,
                QStringLiteral("line %1 is no announcement (text, step flag, sound flag)").arg(tape.index)};
        }
    }

    const QString readingsPath = path(folder, number, File::Readings);
    // An object without "overrides" gives a list that is present but empty. That differs from an
    // absent part: files() still lists the readings file.
    if (const auto o = readJson(readingsPath, File::Readings, read.readings, out.problems))
        route.readings = RouteExtras::overridesOf(o->value(QLatin1String("overrides")).toArray());

    const QString namesPath = path(folder, number, File::Names);
    if (const auto o = readJson(namesPath, File::Names, read.names, out.problems)) {
        QString error;
        // read.names is already filled here even if the form is refused. That does no harm,
        // because files() looks at those bytes only while names is present and equal to the
        // snapshot.
        route.names = RouteNames::fromObject(*o, namesPath, &error);
        if (!route.names)
            out.problems << Problem{File::Names, namesPath, error};
    }

    const QString timesPath = path(folder, number, File::Times);
    if (const auto o = readJson(timesPath, File::Times, read.times, out.problems)) {
        QString error;
        route.times = RouteTimes::fromObject(*o, &error);
        if (!route.times)
            out.problems << Problem{File::Times, timesPath, error};
    }

    // The snapshot is taken after every part has been filled. Taken earlier, it would differ from
    // the route, and files() would encode parts nobody had changed.
    read.stops = route.stops;
    read.tapeValue = route.tape;
    read.readingsValue = route.readings;
    read.namesValue = route.names;
    read.timesValue = route.times;
    route.m_read = std::move(read);
    return out;
}

// Takes the English name and the seconds by row but the reading by stop name, so two rows of one
// name share a reading. With five stops the times must hold four values: row 2 gets seconds.at(1),
// the step from row 2 to row 3, and row 5 gets none.
Route::Stop Route::stop(int row) const
{
    Stop s;
    if (row < 1 || row > stops.size())
        return s;
    const StopRecord &rec = stops.at(row - 1);
    s.Chimei = rec.Chimei;
    s.SeiriNum = rec.SeiriNum;
    s.Fare = rec.Fare;
    if (readings) {
        // A later pair wins, as it does for the speech engine.
        for (const ReadingOverride &o : *readings) {
            if (o.first == rec.Chimei)
                s.reading = o.second;
        }
    }
    if (names) {
        // The whole list is compared, so a single name that differs leaves the English name empty
        // for every row.
        QStringList rows;
        for (const StopRecord &r : stops)
            rows << r.Chimei;
        // A names file of another route names no stop of this one.
        if (names->matches(rows))
            s.english = names->english(row);
    }
    // A times file made for another version of the route is not this one's.
    if (times && times->seconds.size() == stops.size() - 1 && row < stops.size())
        s.secondsToNext = times->seconds.at(row - 1);
    return s;
}

QList<Route::Stop> Route::stopList() const
{
    QList<Stop> out;
    for (int row = 1; row <= stops.size(); ++row)
        out << stop(row);
    return out;
}

// Collects the new parts in locals first and assigns the members at the end, because the old
// readings are still needed in between. The tape is not touched.
void Route::setStops(const QList<Stop> &list)
{
    QList<StopRecord> records;
    QList<RouteNames::Stop> english;
    QList<ReadingOverride> spoken;
    QStringList named;
    QList<double> seconds;
    bool anyEnglish = false, anyReading = false, anyTime = false;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const Stop &s = list.at(i);
        StopRecord rec;
        rec.Chimei = s.Chimei;
        rec.SeiriNum = s.SeiriNum;
        rec.Fare = s.Fare;
        // Column 0 carries no fare, so whatever the caller left there is dropped.
        rec.Fare[0] = 0;
        records << rec;
        english << RouteNames::Stop{s.Chimei, s.english};
        anyEnglish = anyEnglish || !s.english.isEmpty();
        // One pair per stop name: a name that comes twice is listed once.
        if (!s.reading.isEmpty() && !named.contains(s.Chimei)) {
            // The first reading that is not empty wins. If a name comes twice and only its second
            // row has a reading, that one is stored, and stop() then gives it to both rows.
            spoken << ReadingOverride{s.Chimei, s.reading};
            named << s.Chimei;
        }
        anyReading = anyReading || !s.reading.isEmpty();
        // The last stop has no step after it, so n stops give n - 1 values, the size stop() asks
        // for. Three stops with 60, unknown and 90 give 60 and 0; the 90 is ignored.
        if (i + 1 < list.size())
            seconds << s.secondsToNext.value_or(0);
        anyTime = anyTime || (i + 1 < list.size() && s.secondsToNext);
    }
    QStringList stopNames;
    for (const StopRecord &r : records)
        stopNames << r.Chimei;
    // Compared with the new names: a stop in the list replaces its old pair even when its reading
    // is now empty, while the pair of a name no longer in the list is carried over.
    if (readings) {
        for (const ReadingOverride &o : std::as_const(*readings)) {
            if (!stopNames.contains(o.first))
                spoken << o;
        }
    }
    stops = records;
    // Rebuilt with one entry per stop in the same order, so matches() holds for the new stops.
    if (names || anyEnglish)
        names = RouteNames(english, names ? names->source() : QString());
    // Readings that were present stay present even when no pair is left, so the file is written
    // with an empty list.
    if (readings || anyReading)
        readings = spoken;
    if (times || anyTime) {
        // Starting from the old value keeps the three ids. When no step has a time the list is
        // emptied rather than filled with zeros, which stop() would report as real times.
        RouteTimes t = times.value_or(RouteTimes{});
        t.seconds = anyTime ? seconds : QList<double>{};
        times = t;
    }
}

std::optional<QList<std::pair<QString, QByteArray>>> Route::files(const QString &folder, const QString &number,
                                                                  QString *error) const
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // Null for a route that did not come from load(); every part is then encoded.
    const Read *read = m_read ? &*m_read : nullptr;
    QList<std::pair<QString, QByteArray>> out;
    auto add = [&](File file, const QByteArray &bytes) { out.append({path(folder, number, file), bytes}); };

    // Empty bytes mean that nothing usable was kept, so equal stops alone are not enough to reuse
    // them.
    if (read && !read->fareData.isEmpty() && stops == read->stops) {
        add(File::FareData, read->fareData);
    } else {
        const FareFile::EncodeResult fare = FareFile::encode(stops);
        if (!fare.ok())
            return fail(fare.error);
        add(File::FareData, fare.bytes);
    }
    // An absent part adds no entry, so save() gives the batch nothing for it, not even a removal
    // of a file already in the folder.
    if (tape) {
        if (read && !read->tape.isEmpty() && tape == read->tapeValue) {
            add(File::Tape, read->tape);
        } else {
            const AnnounceFile::EncodeResult encoded = AnnounceFile::encode(*tape);
            if (!encoded.ok())
                return fail(encoded.error);
            add(File::Tape, encoded.bytes);
        }
    }
    if (readings)
        add(File::Readings, read && !read->readings.isEmpty() && readings == read->readingsValue
                                ? read->readings
                                : RouteExtras::readingsJson(*readings));
    // Equality of names ignores their source, so a different source alone does not cause a new
    // encoding.
    if (names)
        add(File::Names, read && !read->names.isEmpty() && names == read->namesValue ? read->names : names->toJson());
    if (times)
        add(File::Times, read && !read->times.isEmpty() && times == read->timesValue ? read->times : times->toJson());
    return out;
}

bool Route::save(const QString &folder, const QString &number, QString *error) const
{
    // Every part is encoded before the batch is built, so one that cannot be encoded stops the
    // save before anything is written. files() has already set *error.
    const auto written = files(folder, number, error);
    if (!written)
        return false;
    OutputFile::Batch batch;
    for (const auto &[file, bytes] : *written)
        batch.add(file, bytes);
    if (const std::optional<OutputFile::Error> e = batch.commit()) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(e->path, OutputFile::describe(*e));
        return false;
    }
    return true;
}
