// SPDX-License-Identifier: MIT
#include "FromGtfs.h"

#include "Commands.h"
#include "Gtfs.h"
#include "core/FareFile.h"
#include "supportlib/Sjis.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTextStream>

namespace {

int usage(const QString &why)
{
    printErr(QStringLiteral("ved4-hy3 from-gtfs: ") + why + QLatin1Char('\n'));
    return 2;
}

QByteArray csvField(const QByteArray &sjis)
{
    QByteArray q = sjis;
    q.replace('"', "\"\"");
    return '"' + q + '"';
}

bool saveAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        *error = path + QStringLiteral(": ") + f.errorString();
        return false;
    }
    return true;
}

} // namespace

int runFromGtfs(const QStringList &args)
{
    QString feedPath, outDir;
    Gtfs::Options options;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        auto next = [&](QString *into) {
            if (i + 1 >= args.size())
                return false;
            *into = args[++i];
            return true;
        };
        if (a == QLatin1String("--route")) {
            if (!next(&options.routeId))
                return usage(QStringLiteral("--route needs a route id"));
        } else if (a == QLatin1String("--trip")) {
            if (!next(&options.tripId))
                return usage(QStringLiteral("--trip needs a trip id"));
        } else if (a == QLatin1String("--route-no")) {
            if (!next(&options.routeNo))
                return usage(QStringLiteral("--route-no needs a number"));
        } else if (a == QLatin1String("--merge-sections")) {
            options.mergeSections = true;
        } else if (a == QLatin1String("--child-columns")) {
            options.childColumns = true;
        } else if (a == QLatin1String("-o")) {
            if (!next(&outDir))
                return usage(QStringLiteral("-o needs a folder"));
        } else if (a.startsWith(QLatin1Char('-'))) {
            return usage(QStringLiteral("unknown option ") + a);
        } else if (feedPath.isEmpty()) {
            feedPath = a;
        } else {
            return usage(QStringLiteral("more than one feed given"));
        }
    }
    if (feedPath.isEmpty())
        return usage(QStringLiteral("no feed given"));
    if (options.routeId.isEmpty())
        return usage(QStringLiteral("no --route given"));
    if (outDir.isEmpty())
        return usage(QStringLiteral("no -o folder given"));
    if (!QDir(outDir).exists()) {
        printErr(outDir + QStringLiteral(": no such folder\n"));
        return 1;
    }

    QString error;
    const auto feed = Gtfs::loadFeed(feedPath, &error);
    if (!feed) {
        printErr(error + QLatin1Char('\n'));
        return 1;
    }
    const auto result = Gtfs::importRoute(*feed, options, &error);
    if (!result) {
        printErr(error + QLatin1Char('\n'));
        return 1;
    }

    QList<StopRecord> records;
    for (const Gtfs::Row &row : result->rows) {
        StopRecord r;
        r.Chimei = row.chimei;
        r.SeiriNum = row.seiriNum;
        for (int k = 0; k < kFareColumns; ++k)
            r.Fare[k + 1] = row.fares.value(k);
        records << r;
    }
    const FareFile::EncodeResult fare = FareFile::encode(records);
    if (!fare.ok()) {
        printErr(fare.error + QLatin1Char('\n'));
        return 1;
    }
    // Every announcement is the text, then step flag 1 and sound flag 1, in Shift-JIS.
    QByteArray tape;
    for (const QString &text : result->announcements)
        tape += csvField(Sjis::encode(text).bytes) + ",1,1\r\n";
    // The stop readings in the form of the speech engine's settings file ("overrides": pairs of
    // written form and katakana reading), to copy into its list.
    QByteArray readings;
    if (!result->readings.isEmpty()) {
        QJsonArray list;
        for (const auto &[written, reading] : result->readings)
            list.append(QJsonArray{written, reading});
        readings = QJsonDocument(QJsonObject{{QStringLiteral("overrides"), list}}).toJson();
    }

    const QString base = QDir(outDir).filePath(result->routeNo);
    const QString farePath = base + QStringLiteral(".hy3");
    const QString tapePath = base + QStringLiteral("tp.csv");
    const QString readingPath = base + QStringLiteral("readings.json");
    if (!saveAtomically(farePath, fare.bytes, &error) || !saveAtomically(tapePath, tape, &error) ||
        (!readings.isEmpty() && !saveAtomically(readingPath, readings, &error))) {
        printErr(error + QLatin1Char('\n'));
        return 1;
    }

    for (const QString &line : result->summary)
        printOut(line + QLatin1Char('\n'));
    printOut(QStringLiteral("wrote %1 and %2\n").arg(farePath, tapePath));
    if (!readings.isEmpty())
        printOut(QStringLiteral("stop readings for the speech engine: %1\n").arg(readingPath));
    return 0;
}
