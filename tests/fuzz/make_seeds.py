#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The ORX-TK developers
# SPDX-License-Identifier: BSD-3-Clause

"""Writes the seed corpus of the fuzzing harness into corpus/ (layout: fuzz_cycle.cpp).

Each seed is a case worth starting from: good cards of every channel count, texts
without a NUL, with invalid UTF-8 or embedded NULs or filling their buffers, raw
values at and beyond full scale, odd handles, and each step refusing once.
Run it again after changing the layout; the fuzzer adds its own finds elsewhere.
"""
import os
import struct

ENTRIES = ["ORX_OpenDevice", "ORX_CloseDevice", "ORX_Configure", "ORX_Configure_Gain",
           "ORX_TimeOut", "ORX_Start", "ORX_Stop", "ORX_DataIn", "ORX_GetDeviceDescriptor",
           "ORX_GetDeviceInformation", "ORX_SetUserInformation", "ORX_ResetDevice"]
EXTREMES = [8388608, -8388608, 4194304, 0, 8388607, -8388609, 2**31 - 1, -2**31]


def seed(mode, handle=1, refuse=None, nth=1, slot=0, direct=None,
         descriptor=b"ORX-DAQ-C4", information=b"ORX card\nFirmware 2.1\n", raw=EXTREMES):
    out = bytearray([mode])
    if 1 <= handle <= 16:
        out.append(handle - 1)
    else:
        out.append(0x80)
        out += struct.pack("<i", handle)
    out.append(ENTRIES.index(refuse) if refuse else 15)
    out.append(nth - 1)
    if mode == 1:
        out.append(slot)
    if mode == 2:
        rate, length, channels, dio, volts = direct
        out += struct.pack("<idBBd", rate, length, channels + 2, dio, volts)
        out += bytes(16)  # gain indices
        out.append(0)     # device number
    out.append(len(descriptor))
    out += descriptor
    out += struct.pack("<H", len(information))
    out += information
    for value in raw:
        out += struct.pack("<i", value)
    return bytes(out)


def seeds():
    yield "cycle-4ch", seed(0)
    yield "cycle-2ch", seed(0, descriptor=b"ORX-DAQ-C2")
    yield "cycle-8ch-sawtooth", seed(0, descriptor=b"ORX-DAQ-C8", raw=range(-8388608, 8388608, 65536))
    yield "cycle-16ch", seed(0, descriptor=b"ORX-DAQ-16")
    yield "cycle-digit-3", seed(0, descriptor=b"ORX-DAQ-C3")
    yield "cycle-short-descriptor", seed(0, descriptor=b"ORX-8")
    yield "cycle-descriptor-fills-buffer", seed(0, descriptor=b"ORX-DAQ-16" + b"X" * 54)
    yield "cycle-descriptor-longer-than-buffer", seed(0, descriptor=b"Y" * 9 + b"8" + b"Z" * 200)
    yield "cycle-descriptor-invalid-utf8", seed(0, descriptor=b"\xff\xfe\xc3(\xe2\x82OR\xf0\x36")
    yield "cycle-descriptor-embedded-nul", seed(0, descriptor=b"ORX\x00\x00\x00\x00\x00\x006")
    yield "cycle-descriptor-utf8-cut", seed(0, descriptor="采集卡ABC".encode() + b"\x00")
    yield "cycle-descriptor-markup", seed(0, descriptor=b"ORX<SIM-46 &amp;\r\n\t  x")
    yield "cycle-no-raw-data", seed(0, raw=[])
    yield "cycle-handle-0", seed(0, handle=0)
    yield "cycle-handle-minus-2", seed(0, handle=-2)
    yield "cycle-handle-int-min", seed(0, handle=-2**31)
    yield "cycle-no-card", seed(0, handle=-1)
    for entry, nth in [("ORX_OpenDevice", 2), ("ORX_GetDeviceDescriptor", 1), ("ORX_Stop", 1),
                       ("ORX_Stop", 2), ("ORX_Configure", 1), ("ORX_Configure_Gain", 3),
                       ("ORX_TimeOut", 1), ("ORX_Start", 1), ("ORX_DataIn", 1), ("ORX_DataIn", 5),
                       ("ORX_CloseDevice", 1)]:
        yield "cycle-refuse-%s-%d" % (entry, nth), seed(0, refuse=entry, nth=nth)
    names = ["open", "information", "user-information", "reset"]
    for slot, name in enumerate(names):
        yield "button-%s" % name, seed(1, slot=slot)
        yield "button-%s-no-card" % name, seed(1, slot=slot, handle=-1)
    yield "button-open-long-descriptor", seed(1, slot=0, descriptor=b"ORX-DAQ-C4-REV-B")
    yield "button-information-fills-buffer", seed(1, slot=1, information=b"I" * 2048)
    yield "button-information-beyond-buffer", seed(1, slot=1, information=b"J" * 4096)
    yield "button-information-embedded-nul", seed(1, slot=1, information=b"first\x00second")
    yield "button-information-invalid-utf8", seed(1, slot=1, information=b"\xc0\xaf\xed\xa0\x80\xff" * 40)
    yield "button-information-markup", seed(1, slot=1, information=b"<table><tr><td>" * 12 + b"<img src=x>&amp;")
    yield "button-open-markup", seed(1, slot=0, descriptor=b"<b>ORX</b>")
    yield "button-user-information-fills-buffer", seed(1, slot=2, information=b"\xe4\xb8" * 1024)
    for entry, nth, slot in [("ORX_GetDeviceDescriptor", 1, 0), ("ORX_GetDeviceInformation", 1, 1),
                             ("ORX_SetUserInformation", 1, 2), ("ORX_GetDeviceInformation", 1, 2),
                             ("ORX_OpenDevice", 2, 2), ("ORX_ResetDevice", 1, 3)]:
        yield "button-%s-refuse-%s-%d" % (names[slot], entry, nth), seed(1, slot=slot, refuse=entry, nth=nth)
    for name, direct in [("cycle-settings", (64000, 0.1, 4, 0, 5.16)),
                         ("one-block", (1024, 1.0, 16, 0, 5.16)),
                         ("one-block-and-one", (1025, 1.0, 3, 0, 10.0)),
                         ("nothing-to-store", (64000, 0.0, 2, 0, 5.16)),
                         ("no-start-mode", (2048, 1.0, 1, 2, 1.0)),
                         ("no-channels", (1000, 1.0, 0, 0, 5.16)),
                         ("seventeen-channels", (1000, 1.0, 17, 0, 5.16)),
                         ("negative-length", (64000, -1.0, 4, 0, 5.16)),
                         ("nan-length", (64000, float("nan"), 4, 0, 5.16)),
                         ("beyond-the-store", (10240001, 1.0, 1, 0, 5.16)),
                         ("prime-count", (1009, 1.0, 2, 0, 5.16)),
                         ("nan-range", (100, 1.0, 2, 0, float("nan")))]:
        yield "direct-" + name, seed(2, direct=direct)
    yield "direct-refuse-gain", seed(2, refuse="ORX_Configure_Gain", nth=2, direct=(64000, 0.1, 4, 0, 5.16))


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
