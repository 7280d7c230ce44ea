// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QtGlobal>

// mdlSndAPI: the program's sound channels. Each channel is a media alias made of the program's
// file name and "S1" … "S4"; a new sound on a channel cuts off the one before, sounds on different
// channels overlap. Nothing here ever reports a failure: a sound that cannot play is silence.
//   S1: route setting, keypad keys and route lists    S2: data steps, announcement step back
//   S3: announcement step forward                     S4: unused
namespace mdlSndAPI {

// Plays fileName (full path) on channel "S1" … "S4". synchronous nonzero (callers pass an option
// button's value, -1) waits for the end of the sound and then pauseMs milliseconds; otherwise the
// sound starts and the call returns at once. A file is played as wave audio, MP3 or MIDI by the
// last three characters of its name (WAV, MP3, MID in any case); any other name plays nothing,
// but the channel is still closed first.
void PlaySnd(const QString &fileName, const QString &channel, qint16 synchronous, qint16 pauseMs);

// Closes S1, S2, S3 and S4, in this order. Called once at exit, before the speech engine is
// released.
void CloseAllSnd();

// The media alias of a channel: program name + channel ("ved4S1").
QString ChannelAlias(const QString &channel);

} // namespace mdlSndAPI
