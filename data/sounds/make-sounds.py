#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Synthesises the sample chimes and step sounds of ved4 (all ours): WAV directly, MP3 through
# GStreamer's lame encoder (gst-launch-1.0, gstreamer1.0-tools), MIDI written by hand.
# Run it from this folder; the outputs are committed beside it.
import math
import os
import struct
import subprocess
import wave

RATE = 22050


def tone(freqs, seconds, decay=3.0, attack=0.004, volume=0.5, harmonics=((1, 1.0), (2, 0.25), (3, 0.08))):
    """A struck, bell-like tone: a few partials with an exponential decay."""
    n = int(RATE * seconds)
    out = []
    for i in range(n):
        t = i / RATE
        env = min(1.0, t / attack) * math.exp(-decay * t)
        s = 0.0
        for f in freqs:
            for h, a in harmonics:
                s += a * math.sin(2 * math.pi * f * h * t)
        out.append(volume * env * s / (len(freqs) * sum(a for _, a in harmonics)))
    return out


def silence(seconds):
    return [0.0] * int(RATE * seconds)


def mix(*parts):
    """Lays parts over each other: each is (start seconds, samples)."""
    length = max(int(start * RATE) + len(s) for start, s in parts)
    out = [0.0] * length
    for start, s in parts:
        o = int(start * RATE)
        for i, v in enumerate(s):
            out[o + i] += v
    return out


def write_wav(name, samples):
    with wave.open(name, 'wb') as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b''.join(struct.pack('<h', int(max(-1.0, min(1.0, s)) * 32000)) for s in samples))


def write_mp3(name, samples):
    tmp = name + '.tmp.wav'
    write_wav(tmp, samples)
    subprocess.run(['gst-launch-1.0', '-q', 'filesrc', 'location=' + tmp, '!', 'wavparse', '!', 'audioconvert', '!',
                    'lamemp3enc', 'target=bitrate', 'bitrate=64', 'cbr=true', '!', 'filesink', 'location=' + name],
                   check=True)
    os.remove(tmp)


def write_midi(name, notes, program, tempo_us=500000, ticks=480):
    """Type-0 file; notes are (start beat, length beats, key, velocity) on channel 0."""
    def varlen(v):
        b = [v & 0x7F]
        v >>= 7
        while v:
            b.insert(0, (v & 0x7F) | 0x80)
            v >>= 7
        return bytes(b)
    events = []
    for start, length, key, vel in notes:
        events.append((int(start * ticks), 1, bytes([0x90, key, vel])))
        events.append((int((start + length) * ticks), 0, bytes([0x80, key, 0])))
    events.sort()
    track = b'\x00\xff\x51\x03' + tempo_us.to_bytes(3, 'big') + b'\x00' + bytes([0xC0, program])
    now = 0
    for t, _, data in events:
        track += varlen(t - now) + data
        now = t
    track += b'\x00\xff\x2f\x00'
    with open(name, 'wb') as f:
        f.write(b'MThd' + struct.pack('>IHHH', 6, 0, 1, ticks))
        f.write(b'MTrk' + struct.pack('>I', len(track)) + track)


# Route setting: the unit's two rising confirmation beeps.
write_wav('setting.wav', mix((0.0, tone([1318.5], 0.12, decay=8, harmonics=((1, 1.0),))),
                             (0.14, tone([1760.0], 0.22, decay=8, harmonics=((1, 1.0),)))))
# Keypad and digit lists: a short click.
write_wav('key.wav', tone([2093.0], 0.05, decay=40, attack=0.001, harmonics=((1, 1.0),)))
# Before an announcement: the two-note chime (high, then low) heard on route buses.
write_wav('chime.wav', mix((0.0, tone([987.8], 1.2, decay=2.6)), (0.42, tone([784.0], 1.4, decay=2.2))))
# A three-note variant, as MP3.
write_mp3('chime3.mp3', mix((0.0, tone([784.0], 1.0, decay=3.0)), (0.3, tone([987.8], 1.0, decay=3.0)),
                            (0.6, tone([1174.7], 1.3, decay=2.4))))
# A glockenspiel phrase, as MIDI (General MIDI program 9).
write_midi('chime-glocken.mid', [(0, 0.5, 79, 100), (0.5, 0.5, 76, 96), (1.0, 0.5, 72, 96), (1.5, 1.5, 79, 110)],
           program=9)
# Stepping: one short tone, a lower one, and a MIDI blip.
write_wav('step.wav', tone([1567.98], 0.18, decay=14, harmonics=((1, 1.0), (2, 0.1))))
write_mp3('step-low.mp3', tone([880.0], 0.25, decay=10, harmonics=((1, 1.0), (2, 0.1))))
write_midi('step-bell.mid', [(0, 0.4, 84, 100)], program=14)
