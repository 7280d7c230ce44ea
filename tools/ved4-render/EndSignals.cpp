// SPDX-License-Identifier: MIT
#include "EndSignals.h"

#include <csignal>

namespace Render::EndSignals {

namespace {

volatile std::sig_atomic_t g_caught = 0;

void note(int signal)
{
    g_caught = signal;
}

constexpr struct
{
    int signal;
    const char *name;
} kSignals[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};

} // namespace

void install()
{
    struct sigaction action = {};
    action.sa_handler = note;
    sigemptyset(&action.sa_mask);
    // Reads and writes go on as if nothing came; the second signal finds the default again.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (const auto &s : kSignals)
        sigaction(s.signal, &action, nullptr);
}

int caught()
{
    return g_caught;
}

const char *name(int signal)
{
    for (const auto &s : kSignals)
        if (s.signal == signal)
            return s.name;
    return "a signal";
}

} // namespace Render::EndSignals
