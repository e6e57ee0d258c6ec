#!/usr/bin/python3
"""Writes tests/data/dsp/reference.txt: reference poles and magnitude responses for the
filter design tests, computed with scipy.signal (Debian's python3-scipy) and, where scipy
has no such design, from closed forms. Run it again only when a case is added:
    /usr/bin/python3 tools/dsp-reference.py

Line formats (whitespace separated, '|' before the values):
    proto <family> <order> [<param>] | re im re im ...      analog prototype poles
    design <name> <block values...> | f mag f mag ...       |H| at f Hz of a design
"""
import os
import numpy as np
from scipy import signal

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "tests", "data", "dsp", "reference.txt")

lines = []


def num(x):
    return repr(float(x))


def proto(family, order, param, poles):
    head = ["proto", family, str(order)] + ([num(param)] if param is not None else [])
    vals = []
    for p in poles:
        vals += [num(np.real(p)), num(np.imag(p))]
    lines.append(" ".join(head + ["|"] + vals))


def freqs_for(fs):
    top = 0.49 * fs
    return [20.0, 100.0, 440.0, 1000.0, 2500.0, 6000.0, 0.25 * fs, 0.4 * fs, top]


def design(name, block, freqs, mags):
    vals = []
    for f, m in zip(freqs, mags):
        vals += [num(f), num(m)]
    lines.append(" ".join(["design", name] + [num(v) for v in block] + ["|"] + vals))


def zpk_mags(zpk, freqs, fs):
    _, h = signal.freqz_zpk(*zpk, worN=freqs, fs=fs)
    return np.abs(h)


# Analog prototypes.
for n in range(1, 5):
    z, p, k = signal.buttap(n)
    proto("butter", n, None, p)
for n in range(1, 5):
    for rp in (0.01, 0.5, 3.0):
        z, p, k = signal.cheb1ap(n, rp)
        proto("cheby1", n, rp, p)
for n in range(1, 5):
    z, p, k = signal.besselap(n, norm="delay")
    proto("bessel", n, None, p)

# Cascade designs through scipy's bilinear designs (pre-warped, gain fixed like ours).
# Each case: sample rate, cutoff (or centre), and where a frequency lies above 0.49 fs the
# reference is the design at 0.49 fs, which is where the library holds it.
rates = (22050.0, 32000.0, 44100.0, 48000.0, 96000.0)
cutoffs = (50.0, 1000.0, 9000.0, 21000.0)

for fs in rates:
    fr = freqs_for(fs)
    for fc in cutoffs:
        used = min(fc, 0.49 * fs)
        for n in range(1, 5):
            for rp in (0.01, 1.0):
                for btype, name in (("lowpass", "ChebyLP"), ("highpass", "ChebyHP")):
                    zpk = signal.cheby1(n, rp, used, btype, output="zpk", fs=fs)
                    design(name, [fs, n, fc, rp], fr, zpk_mags(zpk, fr, fs))
            for btype, name in (("lowpass", "BesselLP"), ("highpass", "BesselHP")):
                zpk = signal.bessel(n, used, btype, output="zpk", norm="delay", fs=fs)
                design(name, [fs, n, fc], fr, zpk_mags(zpk, fr, fs))
        for n in (1, 2):
            zpk = signal.butter(n, used, "highpass", output="zpk", fs=fs)
            design("ButterHP", [fs, n, fc], fr, zpk_mags(zpk, fr, fs))

# Butterworth band designs: edges inside (0, fs/2).
bands = ((44100.0, 150.0, 200.0), (44100.0, 2000.0, 1720.0), (48000.0, 10000.0, 4000.0),
         (96000.0, 800.0, 700.0), (22050.0, 5000.0, 3000.0), (32000.0, 12000.0, 6000.0))
for fs, fc, bw in bands:
    fr = freqs_for(fs) + [fc, fc - bw / 2, fc + bw / 2]
    for n in (1, 2):
        for btype, name in (("bandpass", "ButterBP"), ("bandstop", "ButterBS")):
            zpk = signal.butter(n, [fc - bw / 2, fc + bw / 2], btype, output="zpk", fs=fs)
            design(name, [fs, n, fc, bw], fr, zpk_mags(zpk, fr, fs))


# Butterworth shelves from the closed form of their magnitude: with A = 10^(G/20) and the
# prototype frequency W, |H|^2 = (W^2n + A) / (W^2n + 1/A); the bilinear transform gives
# W = tan(pi f / fs) / tan(pi fc / fs) (low shelf), its inverse (high shelf), and the
# band-pass substitution (t^2 - t_lo t_hi) / (t (t_hi - t_lo)) with t = tan(pi f / fs).
def shelf_mag(w, n, gain_db):
    a = 10.0 ** (gain_db / 20)
    w2n = np.abs(w) ** (2 * n)
    return np.sqrt((w2n + a) / (w2n + 1 / a))


for fs in (44100.0, 48000.0, 96000.0):
    for n in (1, 2):
        for gain in (-24.0, -6.0, 3.0, 12.0):
            for fc in (150.0, 4000.0):
                fr = np.array(freqs_for(fs) + [fc])
                t = np.tan(np.pi * fr / fs)
                tc = np.tan(np.pi * fc / fs)
                design("ShelfLow", [fs, n, fc, gain], fr, shelf_mag(t / tc, n, gain))
                design("ShelfHigh", [fs, n, fc, gain], fr, shelf_mag(tc / t, n, gain))
            for fc, bw in ((800.0, 700.0), (12000.0, 3000.0)):
                fr = np.array(freqs_for(fs) + [fc])
                t = np.tan(np.pi * fr / fs)
                tl = np.tan(np.pi * (fc - bw / 2) / fs)
                th = np.tan(np.pi * (fc + bw / 2) / fs)
                design("ShelfBand", [fs, n, fc, bw, gain], fr, shelf_mag((t * t - tl * th) / (t * (th - tl)), n, gain))


# RBJ biquads from the Audio EQ Cookbook; the band designs take their element 2 as Q.
def rbj(kind, fs, f0, q):
    w0 = 2 * np.pi * f0 / fs
    cs, sn = np.cos(w0), np.sin(w0)
    alpha = sn / (2 * q)
    a = [1 + alpha, -2 * cs, 1 - alpha]
    if kind == "RbjLP":
        b = [(1 - cs) / 2, 1 - cs, (1 - cs) / 2]
    elif kind == "RbjHP":
        b = [(1 + cs) / 2, -(1 + cs), (1 + cs) / 2]
    elif kind == "RbjBP":
        b = [sn / 2, 0, -sn / 2]
    else:
        b = [1, -2 * cs, 1]
    return b, a


for fs in rates:
    for f0 in (100.0, 1000.0, 8000.0):
        for q in (0.0625, 0.7071, 1.0, 4.0, 16.0):
            fr = freqs_for(fs) + [f0]
            for kind in ("RbjLP", "RbjHP", "RbjBP", "RbjBS"):
                b, a = rbj(kind, fs, f0, q)
                _, h = signal.freqz(b, a, worN=fr, fs=fs)
                design(kind, [fs, f0, q], fr, np.abs(h))

os.makedirs(os.path.dirname(OUT), exist_ok=True)
with open(OUT, "w") as out:
    out.write("# Written by tools/dsp-reference.py with scipy " + __import__("scipy").__version__ + "\n")
    out.write("\n".join(lines) + "\n")
print(len(lines), "lines written to", OUT)
