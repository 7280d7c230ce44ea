#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the small sound fixtures of the sound tests into fixtures/.

tone250.wav  0.25 s, 440 Hz, 8 kHz mono 16-bit
tone1s.wav   1.0 s, 660 Hz, 8 kHz mono 8-bit (long enough to be cut off)
tone250.mid  one quarter note at 240 bpm (0.25 s), General MIDI piano
tone250.mp3  tone250.wav encoded by GStreamer's lamemp3enc (needs python3-gi)
broken.wav   text, not audio: the open must fail
"""
import math
import os
import struct
import sys
import wave

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")


def tone(path, seconds, freq, width):
    rate = 8000
    frames = bytearray()
    for i in range(int(rate * seconds)):
        v = math.sin(2 * math.pi * freq * i / rate) * 0.5
        if width == 2:
            frames += struct.pack("<h", int(v * 32767))
        else:
            frames += struct.pack("B", int(128 + v * 127))
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(width)
        w.setframerate(rate)
        w.writeframes(bytes(frames))


def midi(path):
    division = 96
    track = bytes([
        0x00, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90,  # tempo 250000 us per quarter (240 bpm)
        0x00, 0xC0, 0x00,                          # program 0 (piano)
        0x00, 0x90, 0x45, 0x70,                    # note on A4
        0x60, 0x80, 0x45, 0x40,                    # a quarter later, note off
        0x00, 0xFF, 0x2F, 0x00,                    # end of track
    ])
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, division))
        f.write(b"MTrk" + struct.pack(">I", len(track)) + track)


def mp3(src, dst):
    import gi
    gi.require_version("Gst", "1.0")
    from gi.repository import Gst
    Gst.init(None)
    pipe = Gst.parse_launch(
        f'filesrc location="{src}" ! wavparse ! audioconvert ! audioresample ! '
        f'audio/x-raw,rate=16000 ! lamemp3enc bitrate=32 cbr=true ! filesink location="{dst}"')
    pipe.set_state(Gst.State.PLAYING)
    msg = pipe.get_bus().timed_pop_filtered(10 * Gst.SECOND, Gst.MessageType.EOS | Gst.MessageType.ERROR)
    pipe.set_state(Gst.State.NULL)
    if msg is None or msg.type != Gst.MessageType.EOS:
        sys.exit("mp3 encoding failed")


def main():
    os.makedirs(HERE, exist_ok=True)
    p = lambda name: os.path.join(HERE, name)
    tone(p("tone250.wav"), 0.25, 440, 2)
    tone(p("tone1s.wav"), 1.0, 660, 1)
    midi(p("tone250.mid"))
    mp3(p("tone250.wav"), p("tone250.mp3"))
    with open(p("broken.wav"), "wb") as f:
        f.write(b"this is not a wave file\n")


if __name__ == "__main__":
    main()
