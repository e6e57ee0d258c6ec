#!/usr/bin/env python3
"""Judges the two passes of tools/ardour-round-trip.sh by the files they wrote in WORKDIR:
create.wav and reload.wav (32-bit float WAV), create.result and reload.result (the values
each pass read), create.ardour and reload.ardour (the saved sessions).
  check_round_trip.py WORKDIR PLUGIN_TYPE"""
import math
import re
import struct
import sys

# What round_trip.lua sets: parameter name (spaces as underscores) and value.
EXPECTED = {"Input_Saturation": 0.625, "Filter_Cutoff_Frequency": 0.375}


def float_samples(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError(f"{path} is not a WAV file")
    pos, fmt, samples = 12, None, None
    while pos + 8 <= len(data):
        tag, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if tag == b"fmt ":
            fmt = struct.unpack("<HHIIHH", body[:16])
        elif tag == b"data":
            samples = body
        pos += 8 + size + (size & 1)
    if fmt is None or samples is None:
        raise ValueError(f"{path} has no format or no data")
    format_tag, channels, rate, _, _, bits = fmt
    if format_tag not in (3, 0xFFFE) or bits != 32:
        raise ValueError(f"{path} is not 32-bit float (format {format_tag}, {bits} bits)")
    return channels, rate, samples


def read_result(path):
    values = {}
    with open(path) as f:
        for line in f:
            key, _, value = line.rstrip("\n").partition(" ")
            values[key] = value
    return values


def plugin_state(path, plugin_type):
    """The plug-in's processor element in a saved session, as saved."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    kind = {"VST3": "vst3", "LXVST": "lxvst"}[plugin_type]
    match = re.search(r'<Processor [^>]*type="%s".*?</Processor>' % kind, text, re.S)
    if not match:
        raise ValueError(f"{path} holds no {kind} processor")
    return match.group(0)


def main():
    work, plugin_type = sys.argv[1], sys.argv[2]
    failures = []
    renders = {}
    for name in ("create", "reload"):
        channels, rate, samples = float_samples(f"{work}/{name}.wav")
        values = struct.unpack(f"<{len(samples) // 4}f", samples)
        peak = max(abs(v) for v in values) if values else 0.0
        if channels != 2 or rate != 48000 or len(values) != 2 * 2 * 48000:
            failures.append(f"{name}.wav: {channels} channels at {rate} Hz, {len(values)} samples (not 2 s of stereo)")
        if not all(math.isfinite(v) for v in values):
            failures.append(f"{name}.wav holds a value that is not finite")
        elif peak < 1e-3:
            failures.append(f"{name}.wav is silent (peak {peak})")
        renders[name] = samples
        print(f"{name}.wav: peak {peak:.6f}")
    if renders["create"] != renders["reload"]:
        a, b = renders["create"], renders["reload"]
        first = next(i for i in range(min(len(a), len(b))) if a[i] != b[i]) if a[:len(b)] != b[:len(a)] else min(len(a), len(b))
        failures.append(f"the renders differ (first at byte {first})")

    for name in ("create", "reload"):
        result = read_result(f"{work}/{name}.result")
        for key, value in EXPECTED.items():
            got = result.get(key)
            if got is None or float(got) != value:
                failures.append(f"{name}: {key} reads {got}, not {value}")

    before = plugin_state(f"{work}/create.ardour", plugin_type)
    after = plugin_state(f"{work}/reload.ardour", plugin_type)
    if "<chunk" not in before:
        failures.append("the saved session holds no state chunk of the plug-in")
    if before != after:
        failures.append("the plug-in's stored state differs after the reload")

    for failure in failures:
        print("FAILED:", failure)
    print(f"Ardour round trip ({plugin_type}):", "FAILED" if failures else "renders bit-identical, parameters and state restored")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
