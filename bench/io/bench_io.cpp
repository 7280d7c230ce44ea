// SPDX-License-Identifier: MIT
// Outside files at their limits: the load step of route setting for the largest fare data file the
// table takes (301 names of 65535 bytes), announcement files at and past their limits, and the
// one reader and writer on their own; every figure also as a ratio to the loop yardstick
// (common/Yardstick.h).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>

#include "base/InputFile.h"
#include "base/OutputFile.h"
#include "base/Sjis.h"
#include "core/DataIo.h"
#include "route/AnnounceFile.h"
#include "route/FareFile.h"

#include "Yardstick.h"

namespace {

QTemporaryDir *g_dir = nullptr;

QString file(const char *name)
{
    return g_dir->filePath(QString::fromLatin1(name));
}

void put(const char *name, const QByteArray &bytes)
{
    if (OutputFile::write(file(name), bytes)) {
        std::fprintf(stderr, "cannot write %s\n", name);
        std::exit(1);
    }
}

// 301 records whose names are 32767 full-width characters and one letter: 65535 bytes each.
QByteArray largestFareFile()
{
    QList<StopRecord> records;
    for (int i = 1; i <= DataIo::kFareRows; ++i) {
        StopRecord r;
        r.Chimei = QString(32767, QChar(u'亜')) + QChar(u'A' + i % 26);
        r.SeiriNum = qint16(i);
        for (int k = 1; k <= kFareColumns; ++k)
            r.Fare[k] = qint16(100 + k);
        records << r;
    }
    return FareFile::encode(records).bytes;
}

// The whole load step (read, checks, decoding, the table) of the largest valid file.
void BM_LoadLargestFareFile(benchmark::State &state)
{
    const QString folder = DataIo::normaliseFolder(g_dir->path());
    DataIo::RouteState route;
    for (auto _ : state) {
        const QString refused = route.loadFareDataQuietly(folder, QStringLiteral("1"), 1);
        if (!refused.isEmpty()) {
            state.SkipWithError(refused.toUtf8().constData());
            return;
        }
    }
    state.counters["stops"] = route.StopCount;
    state.SetBytesProcessed(state.iterations() * DataIo::kMaxFileBytes);
}
BENCHMARK(BM_LoadLargestFareFile)->Unit(benchmark::kMillisecond);

// An announcement file: 0 a line of 2000 characters (the longest an announcement may be), 1 one of
// a million (refused), 2 16 MiB of short lines (the largest file read).
void BM_ReadAnnouncements(benchmark::State &state)
{
    static const char *const names[] = {"longest.csv", "million.csv", "full.csv"};
    const char *name = names[state.range(0)];
    bool ok = false;
    for (auto _ : state) {
        const std::optional<AnnounceFile::ReadResult> r = AnnounceFile::read(file(name));
        ok = r && r->ok;
        benchmark::DoNotOptimize(ok);
    }
    state.counters["read_ok"] = ok ? 1 : 0;
}
BENCHMARK(BM_ReadAnnouncements)->DenseRange(0, 2)->ArgName("longest_million_full")->Unit(benchmark::kMillisecond);

// The writer for a settings file's size and for the largest fare file: temporary file, fsync,
// size check, rename.
void BM_WriteFile(benchmark::State &state)
{
    const QByteArray bytes(qsizetype(state.range(0)), 'x');
    for (auto _ : state) {
        if (OutputFile::write(file("written"), bytes)) {
            state.SkipWithError("write failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WriteFile)->Arg(600)->Arg(DataIo::kMaxFileBytes)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    put("1.hy3", largestFareFile());
    const QByteArray kana = Sjis::encode(u"あ").bytes;
    put("longest.csv", '"' + kana.repeated(AnnounceFile::kMaxLineLength - 6) + "\",1,1\r\n");
    put("million.csv", '"' + kana.repeated(1000000) + "\",1,1\r\n");
    const QByteArray line = '"' + kana.repeated(40) + "\",1,1\r\n";
    put("full.csv", line.repeated(int(AnnounceFile::kMaxFileBytes / line.size())));
    Yardstick::runBenchmarks(Yardstick::measure(false));
    benchmark::Shutdown();
    return 0;
}
