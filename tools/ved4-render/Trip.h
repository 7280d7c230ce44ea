// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <functional>

#include "Render.h"

namespace Render {

class AudioTrack;
class Recording;

// A whole automatic trip recorded (--trip): the control panel's own 自動運行 at the pace of
// --every, waiting on the recording's clock, and the end of the recording found as the trip goes:
// kTailNs after the last stop's name has been shown once (at once when it fits, at the end of its
// first pass when it scrolls) and every sound has ended.
class Trip
{
public:
    Trip(const Options &options, Recording &recording, AudioTrack &track);

    // Before route setting: the trip on, so that route setting starts it.
    void switchOn();
    // After route setting: the route's times are there when the pace follows them (else
    // fail(reason)), and the recording knows about how long it will be.
    void started(const std::function<void(const QString &)> &fail);

private:
    void watch();

    Options m_options;
    Recording &m_recording;
    AudioTrack &m_track;
    bool m_lastBegun = false; // the step to the last stop has begun, or there is none to make
    bool m_settled = false;   // and the last name is on show
    bool m_moved = false;     // it has moved out of its place since
    bool m_ended = false;
};

} // namespace Render
