// SPDX-License-Identifier: MIT
// The control panel's work: the display update of one stop, stepping through a 301-stop route,
// the load step of route setting, the settings file, stop names of 1, 8 and 30 characters, and
// the resident memory after a 300-stop trip. Every benchmark runs from inside the scroll cycle
// of the shown main window, as the program's handlers do while a long name scrolls; every figure
// is printed also as a ratio to the loop and to the forty-label yardstick (common/Yardstick.h).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

#include "BenchRoute.h"
#include "Yardstick.h"
#include "app/IniFileWindows.h"
#include "app/Windows.h"
#include "base/AppInfo.h"
#include "core/DataIo.h"
#include "core/Form1.h"
#include "core/frmCtl.h"
#include "display/ChimeiCtl_C2.h"
#include "display/V_Edavo.h"
#include "settings/frmOption.h"
#include "settings/mdlIniIoEx.h"
#include "sound/mdlSndAPI.h"

namespace {

QTemporaryDir *g_dir = nullptr;

// Route 301: 301 stops of 10-character names. Route 302: the same fares with 4-character names
// (they fit the display, so nothing scrolls).
const QString kLong = QStringLiteral("301");
const QString kShort = QStringLiteral("302");

bool useRoute(const QString &route, benchmark::State &state)
{
    if (!Windows::option() || !Windows::ctl()) {
        state.SkipWithError("start-up made no control panel or options dialog");
        return false;
    }
    if (Windows::ctl()->route().RouteNo == route && Windows::ctl()->route().StopCount == 301)
        return true;
    if (!BenchRoute::setRoute(g_dir->path(), route)) {
        state.SkipWithError("route setting refused the route");
        return false;
    }
    return true;
}

// The information cells on: position, ticket number, route number, fare column, in cells 37…40.
void informationCells(bool on)
{
    frmOption *opt = Windows::option();
    for (int i = 0; i < 4; ++i) {
        opt->Check3(i)->setChecked(on);
        if (opt->Combo4(i)->count() > 36 + i)
            opt->Combo4(i)->setCurrentIndex(36 + i);
    }
    if (opt->Combo4(4)->count() > 40)
        opt->Combo4(4)->setCurrentIndex(40);
}

// The forty fare cells alone, as DispData's first step sets them, with the repaint they cause.
void BM_FortyFareCells(benchmark::State &state)
{
    Form1 *form = Windows::form1();
    int base = 100;
    for (auto _ : state) {
        for (int i = 1; i <= kCellCount; ++i)
            form->Degit(i)->setValue(QVariant::fromValue(qint16(base + 10 * i)));
        if (state.range(0))
            QCoreApplication::processEvents();
        base = base >= 500 ? 100 : base + 10;
    }
}
BENCHMARK(BM_FortyFareCells)->Arg(0)->Arg(1)->ArgName("painted")->Unit(benchmark::kMicrosecond);

// The ticket preview drawn by a copy of a sample plug-in (the first run's settings choose this one),
// or off.
QString plugin()
{
    return g_dir->filePath(QStringLiteral("date-route-stop.4SP"));
}

void ticketPreview(bool on)
{
    frmOption *opt = Windows::option();
    opt->txtSeiriPlgDir->setText(on ? plugin() : QString());
    opt->chkUseSeiriPrev->setChecked(on);
}

// DispData of one stop: 40 fare cells, the four information cells, the stop name (name10 1: a
// 10-character name that scrolls, 0: a 4-character name), without the ticket preview (ticket 0),
// with it (1), or with it and its plug-in file changed before every update (2), which has it read
// and parsed again each time: what every update cost before the plug-in was kept. first_trip_ms:
// an update of the first trip through the route, before anything of its tickets is kept.
void BM_DispData(benchmark::State &state)
{
    if (!useRoute(state.range(0) ? kLong : kShort, state))
        return;
    informationCells(true);
    ticketPreview(state.range(1) != 0);
    const bool touch = state.range(1) == 2;
    const QByteArray pluginFile = QFile::encodeName(plugin());
    frmCtl *ctl = Windows::ctl();
    // A first trip through the route, timed on its own: with the preview, the plug-in is read
    // again (its file touched) and every text of the route is laid out for the first time. The
    // updates measured then are those of the trips after it, as a bus goes back and forth.
    static long touches = 0;
    const struct timespec fresh[2] = {{++touches * 1000, 0}, {touches * 1000, 0}};
    ::utimensat(AT_FDCWD, pluginFile.constData(), fresh, 0);
    QElapsedTimer firstTrip;
    firstTrip.start();
    for (qint16 stop = 1; stop <= 300; ++stop)
        ctl->DispData(stop);
    state.counters["first_trip_ms"] = double(firstTrip.nsecsElapsed()) / 1e6 / 300;
    qint16 row = 1;
    for (auto _ : state) {
        if (touch) {
            const struct timespec times[2] = {{row, 0}, {row, 0}};
            ::utimensat(AT_FDCWD, pluginFile.constData(), times, 0);
        }
        ctl->DispData(row);
        row = row >= 300 ? 1 : qint16(row + 1);
    }
    state.counters["rss_MiB"] = BenchRoute::residentMiB();
    informationCells(false);
    ticketPreview(false);
}
BENCHMARK(BM_DispData)->ArgsProduct({{0, 1}, {0, 1, 2}})->ArgNames({"name10", "ticket"})->Unit(benchmark::kMicrosecond);

// One step of the operator ("データ送り" / "データ戻し") on the 301-stop route, to the end and back.
void BM_Step(benchmark::State &state)
{
    if (!useRoute(kLong, state))
        return;
    frmCtl *ctl = Windows::ctl();
    int direction = 1;
    for (auto _ : state) {
        if (Windows::ctl()->route().CurStop >= Windows::ctl()->route().StopCount - 1)
            direction = 0;
        else if (Windows::ctl()->route().CurStop == 0)
            direction = 1;
        ctl->Command2_Click(direction);
    }
    state.counters["route_stops"] = Windows::ctl()->route().StopCount;
}
BENCHMARK(BM_Step)->Unit(benchmark::kMicrosecond);

// The load step of route setting for a 301-record file.
void BM_LoadFareData301(benchmark::State &state)
{
    const QString folder = DataIo::normaliseFolder(g_dir->path());
    for (auto _ : state) {
        if (!Windows::ctl()->route().LoadFareData(folder, kLong, 1)) {
            state.SkipWithError("load refused");
            return;
        }
    }
    state.counters["stops"] = Windows::ctl()->route().StopCount;
}
BENCHMARK(BM_LoadFareData301)->Unit(benchmark::kMicrosecond);

// The settings file read into the windows and collected back out of them.
void BM_ReadWriteIniFile(benchmark::State &state)
{
    if (!Windows::option() || !Windows::ctl()) {
        state.SkipWithError("start-up made no control panel or options dialog");
        return;
    }
    const QString path = g_dir->filePath(QStringLiteral("bench.in4"));
    mdlIniIoEx::WriteIniFile(path);
    for (auto _ : state) {
        mdlIniIoEx::ReadIniFile(path);
        mdlIniIoEx::WriteIniFile(path);
    }
    if (mdlIniIoEx::HasError())
        state.SkipWithError("the settings file raised an error");
}
BENCHMARK(BM_ReadWriteIniFile)->Unit(benchmark::kMicrosecond);

// SetChimei of 1, 8 (the most that fit) and 30 characters (scrolls; restarts the running cycle).
void BM_SetChimei(benchmark::State &state)
{
    ChimeiCtl_C2 *chimei = Windows::form1()->ChimeiCtl;
    const int n = int(state.range(0));
    const QString names[2] = {QString(n, QChar(u'駅')), QString(n, QChar(u'町'))};
    int k = 0;
    for (auto _ : state)
        chimei->SetChimei(names[k++ & 1]);
}
BENCHMARK(BM_SetChimei)->Arg(1)->Arg(8)->Arg(30)->ArgName("chars")->Unit(benchmark::kMicrosecond);

// A trip of 300 steps from the first stop of the 301-stop route, with the resident memory after it.
void BM_Trip300(benchmark::State &state)
{
    frmCtl *ctl = Windows::ctl();
    for (auto _ : state) {
        state.PauseTiming();
        if (!ctl) {
            state.SkipWithError("start-up made no control panel");
            return;
        }
        const bool ok = useRoute(kLong, state);
        Windows::ctl()->route().CurStop = 0;
        state.ResumeTiming();
        if (!ok)
            return;
        for (int i = 0; i < 300; ++i)
            ctl->Command2_Click(1);
    }
    state.counters["last_row"] = Windows::ctl()->route().CurStop + 1;
    state.counters["rss_MiB"] = BenchRoute::residentMiB();
    state.counters["peak_rss_MiB"] = BenchRoute::peakResidentMiB();
}
BENCHMARK(BM_Trip300)->Iterations(3)->Unit(benchmark::kMillisecond);

// Last, so the trip's figure above holds no sound. The step sound of every "データ送り" (asynchronous, channel S2) for
// each sample format, with the resident memory each play adds: a step plays one, so whatever a play keeps adds up over
// a day.
void BM_StepSound(benchmark::State &state)
{
    static const char *const files[] = {"step.wav", "step-low.mp3", "step-bell.mid"};
    const QString file = QStringLiteral(VED4_SOURCE_ROOT "/data/sounds/") + QLatin1String(files[state.range(0)]);
    // The first plays load GStreamer's plug-ins: the figure is what each play adds after them.
    for (int i = 0; i < 50; ++i)
        mdlSndAPI::PlaySnd(file, QStringLiteral("S2"), 0, 0);
    const double before = BenchRoute::residentMiB();
    for (auto _ : state)
        mdlSndAPI::PlaySnd(file, QStringLiteral("S2"), 0, 0);
    mdlSndAPI::CloseAllSnd();
    state.counters["rss_MiB"] = BenchRoute::residentMiB();
    state.counters["KiB_per_play"] = (BenchRoute::residentMiB() - before) * 1024.0 / double(state.iterations());
}
BENCHMARK(BM_StepSound)->DenseRange(0, 2)->ArgName("wav_mp3_mid")->Iterations(300)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    AppInfo::installFontSubstitutions();
    benchmark::Initialize(&argc, argv);

    QTemporaryDir dir;
    g_dir = &dir;
    BenchRoute::writeRoute(dir.path(), kLong, BenchRoute::stops(301, 10));
    BenchRoute::writeRoute(dir.path(), kShort, BenchRoute::stops(301, 4));
    QFile::copy(QStringLiteral(VED4_SOURCE_ROOT "/data/plugins/date-route-stop.4SP"), plugin());
    // A file changed within the last second is read again at each use (its time may not have
    // moved yet): the copy gets a time long past, as a user's plug-in has.
    const struct timespec past[2] = {{1, 0}, {1, 0}};
    ::utimensat(AT_FDCWD, QFile::encodeName(plugin()).constData(), past, 0);

    // The yardsticks before the windows exist; runBenchmarks measures them again at the end.
    const Yardstick::Sticks sticks = Yardstick::measure(true);

    // As the program starts: with the speech engine (its dictionary counts in the resident memory).
    BenchRoute::startWindows(true);
    ChimeiCtl_C2 *chimei = Windows::form1()->ChimeiCtl;
    chimei->setScrollStartWait(0);
    QTimer::singleShot(50, chimei, [chimei, sticks] {
        if (!chimei->isScrolling())
            std::fprintf(stderr, "warning: no scroll cycle runs\n");
        Yardstick::runBenchmarks(sticks);
        chimei->SetChimei(QStringLiteral("止"));
    });
    chimei->SetChimei(QString(20, QChar(u'駅')));
    benchmark::Shutdown();
    BenchRoute::stopWindows();
    return 0;
}
