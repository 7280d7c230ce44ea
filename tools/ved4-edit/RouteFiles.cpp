// SPDX-License-Identifier: MIT
#include "RouteFiles.h"

#include "core/DataIo.h"
#include "route/Route.h"

// The route as the library read it: it knows the bytes of every file, so a part that did not
// change is written back as it was.
struct RouteFiles::Read
{
    QString folder, number;
    Route route;
};

RouteFiles::RouteFiles() = default;
RouteFiles::~RouteFiles() = default;

RouteFiles::Opened RouteFiles::open(const QString &folder, const QString &routeText)
{
    const QString number = DataIo::fareFileName(routeText);
    Route::Loaded loaded = Route::load(folder, number);
    Opened out;
    out.found = true;
    for (const Route::Problem &p : loaded.problems) {
        // No fare data file: a new route under that number.
        if (p.file == Route::File::FareData && p.message == FareFile::msgNoData())
            out.found = false;
        else
            out.problems << QStringLiteral("%1: %2").arg(p.path, p.message);
    }
    for (const Route::Stop &s : loaded.route.stopList()) {
        RouteEdit::Stop stop;
        stop.name = s.Chimei;
        stop.ticket = s.SeiriNum;
        stop.fare = s.Fare;
        stop.reading = s.reading;
        stop.english = s.english;
        if (s.secondsToNext)
            stop.secondsToNext = int(*s.secondsToNext);
        out.route.stops << stop;
    }
    out.route.tape = loaded.route.tape.value_or(QList<AnnounceEntry>{});
    m_read = std::make_unique<Read>(Read{folder, number, std::move(loaded.route)});
    return out;
}

QString RouteFiles::save(const QString &folder, const QString &routeText, const RouteEdit::Route &route)
{
    const QString number = DataIo::fareFileName(routeText);
    // Saved under another number or folder, every file is written afresh.
    Route files = m_read && m_read->folder == folder && m_read->number == number ? m_read->route : Route{};
    QList<Route::Stop> stops;
    for (const RouteEdit::Stop &s : route.stops) {
        Route::Stop stop;
        stop.Chimei = s.name;
        stop.SeiriNum = s.ticket;
        stop.Fare = s.fare;
        stop.reading = s.reading;
        stop.english = s.english;
        if (s.secondsToNext)
            stop.secondsToNext = *s.secondsToNext;
        stops << stop;
    }
    files.setStops(stops);
    // The reader refuses an empty announcement file: a route without lines has none.
    if (!route.tape.isEmpty())
        files.tape = route.tape;
    else
        files.tape.reset();
    QString error;
    if (!files.save(folder, number, &error))
        return error;
    // What is on disk now is what the next save compares with.
    open(folder, routeText);
    return {};
}
