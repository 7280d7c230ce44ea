// SPDX-License-Identifier: MIT
// Start-up to shown windows: the time from starting a fresh process to the first paint of both
// the main window and the control panel, without and with the speech engine, beside the
// yardstick measured in the same run, turn about: startup_yardstick, the plainest two-window Qt
// program. Every run is a fresh process, so it pays for loading the libraries too.
//   bench_startup [RUNS] [SETTINGS.in4]   (default 7 runs each; prints medians and ratios)
// With a settings file, every child starts with a copy of it beside itself, as the program reads
// its own; without one, with the design defaults. The children's moments (libraries loaded, the
// application made, startUp() returned, the windows shown) say where the time goes. "windows
// alone" is the floor under it: the main window and the control panel made and shown with
// nothing else of the start-up (ChildMode::WindowsAlone).
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "BenchRoute.h"
#include "StartupWatch.h"
#include "Yardstick.h"
#include "app/Windows.h"
#include "base/AppInfo.h"
#include "base/ViewSettings.h"
#include "core/Form1.h"
#include "core/frmCtl.h"
#include "core/startup.h"
#include "settings/frmOption.h"
#include "sound/mdlM_Tape.h"

extern char **environ;

namespace {

enum class ChildMode {
    Program,       // as app/main.cpp starts the program, the same calls in the same order, no speech
    ProgramSpeech, // the same with the real speech engine
    // The floor under the program's start-up: the two windows alone, made and shown as the
    // start-up makes them, but without the options dialog, the panel defaults, the settings and
    // speech. What it costs beyond the yardstick is Qt building and painting these windows.
    WindowsAlone,
};

int child(int argc, char **argv, ChildMode mode)
{
    StartupClock::stamp("main");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    StartupClock::stamp("application");
    AppInfo::installFontSubstitutions();
    AppInfo::installTranslations();
    if (mode != ChildMode::ProgramSpeech)
        mdlM_Tape::setSpeechEngineFactory([] { return std::unique_ptr<SpeechEngine>(); });
    Form1 *form = nullptr;
    if (mode == ChildMode::WindowsAlone) {
        Windows::connectModules();
        // The windows are wired as three; the options dialog comes without its settings.
        form = new Form1;
        auto *option = new frmOption;
        auto *ctl = new frmCtl;
        Windows::wire(*form, *ctl, *option);
        ctl->show();
        StartupClock::stamp("startUp");
    } else {
        form = startUp();
        StartupClock::stamp("startUp");
        form->applyView(ViewSettings::load(ViewSettings::path()));
    }
    StartupWatch watch(form, Windows::ctl());
    form->show();
    Windows::ctl()->setEndSystem([] {});
    StartupClock::stamp("shown");
    QTimer::singleShot(20000, [] { std::_Exit(3); });
    return QApplication::exec();
}

// The moments a child reports, in order; "painted" is the figure.
constexpr std::array<const char *, 5> kMoments{"main", "application", "startUp", "shown", "painted"};

// One run: milliseconds from the spawn to each moment the child printed (painted always
// there), or empty when the run failed.
std::map<std::string, double> measure(const char *program, const char *mode)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // The platform plug-in's remarks of every child would bury the figures.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string arg = mode ? mode : "";
    char *args[] = {const_cast<char *>(program), mode ? arg.data() : nullptr, nullptr};
    pid_t pid = 0;
    const long long t0 = StartupClock::nowNs();
    const int rc = posix_spawn(&pid, program, &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return {};
    }
    std::string out;
    char buf[256];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        out.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    std::map<std::string, double> at;
    // The processor time it took, which a loaded machine stretches less than the wall time.
    at["cpu"] =
        (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    size_t pos = 0;
    while (pos < out.size()) {
        const size_t end = std::min(out.find('\n', pos), out.size());
        const std::string line = out.substr(pos, end - pos);
        const size_t blank = line.find(' ');
        if (blank != std::string::npos)
            at[line.substr(0, blank)] = double(std::atoll(line.c_str() + blank + 1) - t0) / 1e6;
        pos = end + 1;
    }
    if (!at.count("painted"))
        return {};
    return at;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Series
{
    const char *name;
    const char *program;
    const char *mode;
    std::map<std::string, std::vector<double>> at;
    int failed = 0;
};

} // namespace

int main(int argc, char **argv)
{
    // On the X server when there is one, else offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 1 && std::string(argv[1]) == "--child")
        return child(argc, argv, ChildMode::Program);
    if (argc > 1 && std::string(argv[1]) == "--child-speech")
        return child(argc, argv, ChildMode::ProgramSpeech);
    if (argc > 1 && std::string(argv[1]) == "--child-windows")
        return child(argc, argv, ChildMode::WindowsAlone);

    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const QString settings = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    char self[4096];
    const ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
    if (len <= 0)
        return 2;
    self[len] = 0;
    const QString folder = QString::fromLocal8Bit(self).section(u'/', 0, -2);
    const QByteArray yardstick(VED4_STARTUP_YARDSTICK);
    if (access(yardstick.constData(), X_OK) != 0) {
        std::printf("%s missing: build the target startup_yardstick\n", yardstick.constData());
        return 2;
    }

    // The children read <their folder>/ved4.in4; one already there is left alone.
    const QString beside = folder + QStringLiteral("/ved4.in4");
    bool placed = false;
    if (!settings.isEmpty()) {
        if (QFile::exists(beside)) {
            std::printf("%s exists already: not replaced\n", qPrintable(beside));
            return 2;
        }
        if (!QFile::copy(settings, beside)) {
            std::printf("cannot copy %s\n", qPrintable(settings));
            return 2;
        }
        placed = true;
    }
    const QByteArray platform =
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ? QByteArray("xcb") : qgetenv("QT_QPA_PLATFORM");
    std::printf("start-up to both windows painted (%s, %d runs each after one discarded, %s)\n", platform.constData(),
                runs, placed ? "with the settings file given" : "design defaults");
    Yardstick::print("at the start", Yardstick::measure(false));

    std::vector<Series> series{{"yardstick", yardstick.constData(), nullptr, {}},
                               {"without speech", self, "--child", {}},
                               {"with speech", self, "--child-speech", {}},
                               {"windows alone", self, "--child-windows", {}}};
    // Turn about, so that a change of load falls on all three alike; the first round warms the
    // page cache and is not counted.
    for (int i = 0; i <= runs; ++i) {
        for (Series &s : series) {
            const auto at = measure(s.program, s.mode);
            if (i == 0)
                continue;
            if (at.empty()) {
                ++s.failed;
                continue;
            }
            for (const auto &[moment, ms] : at)
                s.at[moment].push_back(ms);
        }
    }

    int status = 0;
    const double stick = median(series[0].at["painted"]);
    const double stickCpu = median(series[0].at["cpu"]);
    for (Series &s : series) {
        if (s.failed) {
            std::printf("  %s: %d runs failed\n", s.name, s.failed);
            status = 1;
        }
        std::vector<double> &painted = s.at["painted"];
        if (painted.empty())
            continue;
        std::sort(painted.begin(), painted.end());
        std::printf("  %-15s %6.2f × the yardstick  median %7.1f ms  best %7.1f ms  worst %7.1f ms; processor %.1f ms "
                    "(%.2f ×)\n",
                    s.name, stick > 0 ? median(painted) / stick : 0.0, median(painted), painted.front(), painted.back(),
                    median(s.at["cpu"]), stickCpu > 0 ? median(s.at["cpu"]) / stickCpu : 0.0);
        std::string phases;
        double before = 0;
        for (const char *moment : kMoments) {
            if (!s.at.count(moment))
                continue;
            const double m = median(s.at[moment]);
            char part[96];
            std::snprintf(part, sizeof part, "%s%s +%.1f", phases.empty() ? "" : ", ", moment, m - before);
            phases += part;
            before = m;
        }
        std::printf("  %-15s medians from the previous moment: %s ms\n", "", phases.c_str());
    }
    std::printf("  target: the program at most 2 × the yardstick\n");
    Yardstick::print("at the end", Yardstick::measure(false));
    if (placed)
        QFile::remove(beside);
    return status;
}
