#!/usr/bin/env python3
"""Judges the two passes of tools/ardour-round-trip.sh by the files they wrote in WORKDIR:
create.wav and reload.wav (32-bit float WAV), create.result and reload.result (the values
each pass read), create.ardour and reload.ardour (the saved sessions).
  check_round_trip.py WORKDIR PLUGIN_TYPE"""
import base64
import math
import re
import struct
import sys

# What round_trip.lua sets: parameter name (spaces as underscores) and value.
EXPECTED = {"Input_Saturation": 0.625, "Filter_Cutoff_Frequency": 0.375}
# The program of the factory preset round_trip.lua chooses before setting them.
EXPECTED_PROGRAM = 7
# The head of the record that holds the current program's index in the tail of a VST 3
# state and a VST 2 bank: its tag and its payload's length (four bytes).
PROGRAM_RECORD = b"cprg\x04\x00\x00\x00"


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


def without_control_values(element):
    """The element with the values of Ardour's own controls of the plug-in's parameters
    left out. Values the plug-in reports from its audio side (a program's, chosen from the
    host's preset list) reach the host's copy of the parameters (the Port values, compared
    with the rest) at once, but its controls only through its GUI's event loop, which the
    headless host does not run: in the pass that chose the program they keep the values
    from before it."""
    return re.sub(r'(<Controllable [^>]*?) value="[^"]*"([^>]*parameter="\d+")', r"\1\2", element)


def saved_programs(element):
    """The current program each state of the plug-in in its stored element names, as
    (what, index) pairs; index None where a state carries none. VST 3: the host's preset
    container, whose component and controller states each end with it. VST 2: the bank
    chunk, which ends with it, and the program the host noted beside it."""
    match = re.search(r"<chunk([^>]*)>([^<]*)</chunk>", element)
    if not match:
        return [("chunk", None)]
    attributes, data = match.group(1), base64.b64decode(match.group(2))

    def tail(what, state):
        # The tail's records (a tag, the payload's length, the payload) close the state: the
        # index is the payload of the last record of its tag.
        at = state.rfind(PROGRAM_RECORD, max(0, len(state) - 4096))
        index = struct.unpack("<i", state[at + 8:at + 12])[0] if at >= 0 and at + 12 <= len(state) else None
        return (what, index)

    if data[:4] != b"VST3":
        noted = re.search(r'program="(-?\d+)"', attributes)
        return [tail("bank", data), ("program noted by the host", int(noted.group(1)) if noted else None)]
    # Header: "VST3", version, 32-character class id, offset of the chunk list; the list:
    # "List", count, then id, offset and size of each chunk.
    at = struct.unpack("<q", data[40:48])[0]
    if data[at:at + 4] != b"List":
        return [("preset container", None)]
    found = []
    for i in range(struct.unpack("<i", data[at + 4:at + 8])[0]):
        entry = at + 8 + 20 * i
        ident = data[entry:entry + 4].decode("latin-1")
        offset, size = struct.unpack("<qq", data[entry + 4:entry + 20])
        found.append(tail(f"{ident} state", data[offset:offset + size]))
    return found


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
    if without_control_values(before) != without_control_values(after):
        failures.append("the plug-in's stored state differs after the reload")
    # The reload pass saves what the reopened plug-in holds: it must still be on the preset.
    for name, element in (("create", before), ("reload", after)):
        for what, program in saved_programs(element):
            if program != EXPECTED_PROGRAM:
                failures.append(f"{name}: the {what} names program {program}, not {EXPECTED_PROGRAM}")
            else:
                print(f"{name}: the {what} names program {program}")

    for failure in failures:
        print("FAILED:", failure)
    print(f"Ardour round trip ({plugin_type}):", "FAILED" if failures else "renders bit-identical, parameters, preset and state restored")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
