// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

// SoundFileCheck: what a sound file must be before the media service hands it to GStreamer. Only
// regular files that start as wave audio, MPEG audio or a Standard MIDI File pass; a FIFO, a device,
// a file of zeros or a playlist never reaches a decoder. MIDI files are checked to their last byte,
// because GStreamer's MIDI parser trusts their chunk and event lengths.
namespace SoundFileCheck {

enum class Kind {
    None, // not a sound we play
    Wave,
    Mpeg,
    Midi,
};

// The MIDI parser holds the whole file in memory; a real sound is a few KiB.
constexpr qint64 kMaxMidiBytes = 8 * 1024 * 1024;
// How far past the start (or past an ID3 tag) the first MPEG audio frame may lie.
constexpr qint64 kMpegSyncWindow = 64 * 1024;
// An ID3 tag larger than this (cover pictures included) is not a chime's.
constexpr qint64 kMaxId3Bytes = 32 * 1024 * 1024;

// Opens path without blocking, refuses anything that is not a regular file after following links,
// reads the head (all of a MIDI file) and says what it holds. Never blocks, never reads more than
// the head, the ID3 tag's end and kMaxMidiBytes.
Kind check(const QString &path);

// The kind by the first bytes of a file and, for MPEG audio without an ID3 tag, the first
// kMpegSyncWindow bytes. Midi only when the bytes are the whole file and pass isPlayableMidi.
Kind sniff(QByteArrayView head);

// True when bytes are a whole Standard MIDI File (format 0 or 1, metrical time) or a RIFF RMID
// holding one, whose every chunk and event lies inside the file: what GStreamer's parser reads
// without running past a chunk, and without looping on an event it cannot size.
bool isPlayableMidi(QByteArrayView bytes);

// The offset of the first MPEG audio frame header in bytes, or -1.
qsizetype findMpegFrame(QByteArrayView bytes);

} // namespace SoundFileCheck
