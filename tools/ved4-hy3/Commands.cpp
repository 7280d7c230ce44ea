// SPDX-License-Identifier: MIT
#include "Commands.h"

#include "Hy3Csv.h"
#include "base/MsgBox.h"
#include "core/DataIo.h"

#include <QFile>

#include <cstdio>

void printOut(const QString &text)
{
    const QByteArray b = text.toUtf8();
    std::fwrite(b.constData(), 1, size_t(b.size()), stdout);
}

void printErr(const QString &text)
{
    const QByteArray b = text.toUtf8();
    std::fwrite(b.constData(), 1, size_t(b.size()), stderr);
}

int runDump(const QStringList &args)
{
    if (args.size() != 1)
        return 2;
    QList<StopRecord> records;
    const QString refused = DataIo::readFareFile(args[0], records);
    if (!refused.isEmpty()) {
        printErr(refused + QLatin1Char('\n'));
        return 1;
    }
    const QByteArray csv = Hy3Csv::toCsv(records);
    std::fwrite(csv.constData(), 1, size_t(csv.size()), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int runBuild(const QStringList &args)
{
    if (args.size() != 3 || args[1] != QLatin1String("-o"))
        return 2;
    const QString &in = args[0];
    const QString &out = args[2];
    QFile file(in);
    if (!file.open(QIODevice::ReadOnly)) {
        printErr(QStringLiteral("ved4-hy3: %1: %2\n").arg(in, file.errorString()));
        return 1;
    }
    const Hy3Csv::ParseResult parsed = Hy3Csv::fromCsv(file.readAll());
    if (!parsed.ok()) {
        printErr(
            QStringLiteral("ved4-hy3: %1:%2: %3; nothing written\n").arg(in).arg(parsed.errorLine).arg(parsed.error));
        return 1;
    }
    QString error;
    if (!FareFile::write(out, parsed.records, &error)) {
        printErr(QStringLiteral("ved4-hy3: %1: %2\n").arg(out, error));
        return 1;
    }
    return 0;
}

int runCheck(const QStringList &args)
{
    if (args.size() != 3)
        return 2;
    // As route setting does it: folder normalised, route read as a number for the file name,
    // section read and clamped, then the load step with its message box.
    const QString folder = DataIo::normaliseFolder(args[0]);
    DataIo::RouteNo = args[1];
    DataIo::StartSection = DataIo::startSectionFromText(args[2]);
    QString shown;
    MsgBox::setHook([&shown](const MsgBox::Request &request) {
        shown = request.text;
        return QMessageBox::Ok;
    });
    const bool ok = DataIo::LoadFareData(folder, DataIo::fareFileName(DataIo::RouteNo), DataIo::StartSection);
    MsgBox::setHook({});
    if (!ok) {
        printOut(shown + QLatin1Char('\n'));
        return 1;
    }
    printOut(QStringLiteral("OK %1 %2\n").arg(DataIo::StopCount).arg(DataIo::CurStop + 1));
    return 0;
}
