// SPDX-License-Identifier: MIT
#pragma once

// Route: one route and its files in a folder, under its number N (the route number without leading
// zeros, as the unit names the fare data file): "<N>.hy3" the fare data, "<N>tp.csv" the
// announcement tape, and the extras "<N>readings.json", "<N>names.json", "<N>times.json"
// (docs/route-extras.md). A value: load reads every file with the readers the unit uses, save
// writes them all as one batch. Qt Core only.

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <optional>
#include <utility>

#include "route/AnnounceFile.h"
#include "route/FareFile.h"
#include "route/RouteExtras.h"
#include "route/RouteNames.h"

class Route
{
public:
    // One stop with what every file of the route says of it.
    struct Stop
    {
        QString Chimei;                              // stop name
        qint16 SeiriNum = 0;                         // ticket number
        std::array<qint16, kFareColumns + 1> Fare{}; // fares 1…kFareColumns; Fare[0] unused
        QString reading;                             // katakana reading of the name; empty for none
        QString english;                             // English name; empty for none
        std::optional<double> secondsToNext;         // to the next stop; none for the last or unknown

        bool operator==(const Stop &) const = default;
    };

    // The files of a route.
    enum class File { FareData, Tape, Readings, Names, Times };

    // A file that is there but could not be read: its part of the route stays empty.
    struct Problem
    {
        File file = File::FareData;
        QString path;
        QString message; // for the fare data, the unit's own message
        bool operator==(const Problem &) const = default;
    };

    struct Loaded;

    // The fare data file's records, row 1 first.
    QList<StopRecord> stops;
    // Each of the other files, absent when the route has none.
    std::optional<QList<AnnounceEntry>> tape;
    std::optional<QList<ReadingOverride>> readings;
    std::optional<RouteNames> names;
    std::optional<RouteTimes> times;

    // Row 1…stops.size(); an empty stop outside.
    Stop stop(int row) const;
    QList<Stop> stopList() const;
    // Replaces the stops and, from them, the readings, English names and times (an extra file the
    // route did not have is made only when a stop has something for it). Readings of words that are
    // no stop name are kept.
    void setStops(const QList<Stop> &list);

    // The path of file for the route number in folder: an existing file of that name found without
    // regard to case, else the exact name.
    static QString path(const QString &folder, const QString &number, File file);

    // Every file of the route number in folder. A file that is missing is no problem (but the fare
    // data file is: the unit's "指定した系統のデータがありません...").
    static Loaded load(const QString &folder, const QString &number);

    // The files save writes, each with its bytes: a part not changed since load keeps the bytes it
    // was read from. Nothing, and why in *error, when a part cannot be written.
    std::optional<QList<std::pair<QString, QByteArray>>> files(const QString &folder, const QString &number,
                                                               QString *error = nullptr) const;
    // Writes files() through one OutputFile::Batch: every file or none, the old ones kept on any
    // failure. False with why in *error.
    bool save(const QString &folder, const QString &number, QString *error = nullptr) const;

    // The five parts; what the route was read from does not count.
    friend bool operator==(const Route &a, const Route &b)
    {
        return a.stops == b.stops && a.tape == b.tape && a.readings == b.readings && a.names == b.names &&
               a.times == b.times;
    }

private:
    // The parts as loaded and the bytes they came from, so an unchanged file is written back as it was.
    struct Read
    {
        QByteArray fareData, tape, readings, names, times;
        QList<StopRecord> stops;
        std::optional<QList<AnnounceEntry>> tapeValue;
        std::optional<QList<ReadingOverride>> readingsValue;
        std::optional<RouteNames> namesValue;
        std::optional<RouteTimes> timesValue;
    };
    std::optional<Read> m_read;
};

struct Route::Loaded
{
    Route route;
    QList<Problem> problems;
    bool ok() const { return problems.isEmpty(); }
};
