// SPDX-License-Identifier: MIT
#pragma once

// The one place the editor reads and writes a route's files (<N>.hy3, <N>tp.csv and the extras
// <N>readings.json, <N>names.json, <N>times.json), all in one folder.

#include <QString>
#include <QStringList>

#include <memory>

#include "RouteEdit.h"

class RouteFiles
{
public:
    RouteFiles();
    ~RouteFiles();

    struct Opened
    {
        RouteEdit::Route route;
        bool found = false;   // the fare data file is there
        QStringList problems; // files that are there but could not be read wholly, one line each
    };

    // The route numbered routeText ("00021" and "21" are one route) in folder, read as far as it can
    // be read. What was read is kept, so that save writes a file whose part did not change back
    // byte for byte.
    Opened open(const QString &folder, const QString &routeText);

    // Writes every file of the route together, all or none (the old files stay on failure). Returns
    // the reason on failure, else an empty text.
    QString save(const QString &folder, const QString &routeText, const RouteEdit::Route &route);

private:
    struct Read;
    std::unique_ptr<Read> m_read;
};
