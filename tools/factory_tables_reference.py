#!/usr/bin/env python3
"""Independent reference for the computed factory curve tables.

Re-derives every formula table from its written description, with its own generator,
and writes one line per table: the index, then its 512 values. The unit tests compare
the C++ tables with this file. Regenerate with:

    python3 tools/factory_tables_reference.py > tests/data/units/factory_tables_reference.txt
"""
import math
import sys

PI = 3.141592653589793
STEP = 0.003913894324853229  # 2/511


class Lcg:
    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF
        self.draws = 0

    def rand(self):
        self.state = (self.state * 214013 + 2531011) & 0xFFFFFFFF
        self.draws += 1
        return (self.state >> 16) & 0x7FFF

    def r(self):
        return self.rand() / 32767.0

    def u(self):
        return self.r() * 2 - 1


def clamp(v, lo=-1.0, hi=1.0):
    return min(hi, max(lo, v))


def xk(k):
    return STEP * (256 + k) - 1


def table_from(p, n):
    """p(k) and n(k) give the values at 256 + k and 255 - k."""
    out = [0.0] * 512
    for k in range(256):
        out[256 + k] = p(k)
        out[255 - k] = n(k)
    return out


def odd(p):
    return table_from(p, lambda k: -p(k))


def smooth(v):
    v = list(v)
    prev = (v[0] - 1) * 0.25
    for i in range(512):
        v[i] = clamp((prev + v[i]) * 0.5)
        prev = v[i]
    prev = (v[511] + 1) * 0.25
    for i in range(511, -1, -1):
        v[i] = clamp((prev + v[i]) * 0.5)
        prev = v[i]
    return v


def to_peak(v):
    a = max(abs(t) for t in v)
    if a == 0:
        return list(v)
    return [t / a * 1.0 for t in v]


def clamp_all(v):
    return [clamp(t) for t in v]


def build():
    g = Lcg(1600)
    T = {}
    T[0] = [STEP * i - 1 for i in range(512)]

    def t1(k):
        x = xk(k)
        return x if x < 0.6 else 0.6 + (x - 0.6) * 0.25
    T[1] = odd(t1)

    def t2(k):
        x = xk(k)
        if x < 0.6:
            return x
        if x < 0.7 + 0.1:
            c = (x - 0.7) + 0.1
            return x - 0.75 * c ** 2 / 0.4
        return 0.7 + (x - 0.7) * 0.25
    T[2] = odd(t2)
    T[3] = odd(lambda k: min(xk(k), 0.5) if xk(k) >= 0.5 else xk(k))

    # soft knee, centre 0.5, width 0.2, ratio 4, flat above at the last knee value
    knee = [0.0] * 256
    last = 0.0
    for k in range(256):
        x = xk(k)
        if x < 0.5 - 0.2 * 0.5:
            knee[k] = x
        elif x < 0.5 + 0.2 * 0.5:
            last = (1 / 4.0 - 1) * (x - 0.5 + 0.2 * 0.5) ** 2 / (2 * 0.2) + x
            knee[k] = last
        else:
            knee[k] = last
    T[4] = odd(lambda k: knee[k])
    T[5] = odd(lambda k: math.sin(xk(k) * 1.5707963267948966))
    T[6] = odd(lambda k: math.atan(min(1.0, 1.777 * xk(k))) / math.atan(1))
    T[7] = odd(lambda k: 70.68609865470853 * xk(k) / (69.68609865470853 * abs(xk(k)) + 1))
    T[8] = odd(lambda k: 0.0 if k in (0, 1) else 1.0)
    H = abs(math.log(0.00390625))
    T[9] = odd(lambda k: 0.0 if k == 0 else (math.log(xk(k)) + H) / H)
    T[13] = smooth(odd(lambda k: ((k % 179) / 179 - 0.288) * (1 - xk(k)) + xk(k)))

    def t14(k):
        x = xk(k)
        c = x - 0.4777 * math.sin(x * 2.5 * PI) + 0.144 * math.sin(x * 25 * PI) - 0.1777 * math.cos(x * 77.7 * PI)
        if k <= 24:
            c += math.sin(k * PI / 25) ** 2
        return clamp(c, 0.0, 1.0)
    T[14] = smooth(odd(t14))

    def t15(k):
        x = xk(k)
        return x + 0.35777 * math.sin(x * 4 * PI)
    T[15] = smooth(odd(t15))
    T[16] = smooth(table_from(t15, lambda k: -(t15(k) - 0.1777 * math.cos(xk(k) * 3 * PI))))
    T[17] = odd(lambda k: (xk(k) + xk(k)) * 0.97 if k <= 127 else (1 - (k - 128) * 0.0078125) * 0.2425 + 0.7275)
    T[18] = odd(lambda k: xk(k) + (1 - xk(k)) * math.sin(xk(k) * PI))

    def t19(k):
        x = xk(k)
        v = x + 0.4 * math.sin(x * 2 * PI) + 0.1 * (1 - x) * math.sin(x * 7.77 * PI) + 0.2 * (1 - x) * math.cos(x * 21 * PI)
        return clamp(v, 0.0, 1.0)

    def t20(k):
        x = xk(k)
        return (x + 0.3777 * math.sin(x * 2 * PI - 1.0084512418023237) + 0.3 * (1 - x) * math.cos(x * 7 * PI)
                - 0.15 * (1 - x) * math.sin(x * 17 * PI))

    def t22(k):
        x = xk(k)
        s = math.sin(x * math.pow(x, 2) * 6 * 2 * PI)
        return 0.75 * (1 - x) * s + 0.5 * x + 0.25 * s
    a19, a20, a22 = odd(t19), odd(t20), odd(t22)
    a21 = a20[:256] + a19[256:]
    for i, arr in zip((19, 20, 21, 22), (a19, a20, a21, a22)):
        T[i] = smooth(arr)
    for i in (19, 20, 21, 22):
        T[i] = to_peak(T[i])

    # 23 to 26
    P = {i: [0.0] * 256 for i in (23, 24, 25, 26)}
    N = {i: [0.0] * 256 for i in (23, 24, 25, 26)}
    S = 0.0
    Tv = 0.0
    for k in range(256):
        x = xk(k)
        if k % 4 == 0:
            Tv = g.u()
        if k % 2 == 0:
            S = g.u()
        f = g.r()
        h = 0.23456789 * g.u()
        S = 0.6 * S + x
        Tv = 0.5 * Tv + x
        if k < 25:
            Tv = Tv + 0.5 * math.sin(k / 25 * PI * 3)
        if k < 32:
            m = math.sin(k / 32 * PI * 2)
            S = S + 0.5 * m * m
        S = S * (1 - x)
        W = 0.5 * (1 - x) * math.sin(x * 10 * PI) + (0.7 * (2 * f - 1) + x)
        V = h - 0.4 * (1 - x) * math.sin(x * PI * 12.566370614359172) + S
        P[23][k], N[23][k] = Tv, -S
        P[24][k], N[24][k] = S, -W
        P[25][k], N[25][k] = W, -Tv
        P[26][k], N[26][k] = V, -V
    assert g.draws == 704
    for i in (23, 24, 25, 26):
        T[i] = smooth(clamp_all(table_from(lambda k, i=i: P[i][k], lambda k, i=i: N[i][k])))

    # 27, 28
    A = 0.0
    p27 = [0.0] * 256
    p28 = [0.0] * 256
    for k in range(256):
        x = xk(k)
        e = g.r()
        if k % 2 == 1:
            A = g.u() * x
        A = 0.777 * A
        f = 0.44 * (2 * e - 1)
        gg = math.sin(x * 2 * PI)
        h = math.sin(x * 4 * PI)
        m = 1.25 * gg ** 2 * (1 - x) + f if gg > 0 else 0.0
        o = h * (1 - x) + 0.75 * x if h > 0 else 0.75 * x
        Q = 0.25 * math.cos(x * 10 * PI) + (o + m) - 0.4 * (1 - x) * math.sin(x * 12 * PI) + A
        V = 0.25 * math.sin(x * 8 * PI) + f + (x + h)
        p27[k] = V
        p28[k] = Q
    T[27] = smooth(clamp_all(odd(lambda k: p27[k])))
    T[28] = smooth(clamp_all(odd(lambda k: p28[k])))
    for _ in range(512):  # table 33
        g.rand()
    assert g.draws == 1600 and g.state == 3340566144, g.state

    T[29] = to_peak(odd(lambda k: ((k % 51) - 25) / 50 * (1 - xk(k)) + xk(k)))

    def sign_pattern(period, start):
        out = []
        s = start
        for k in range(256):
            out.append(s)
            if k % period == 0:
                s = -s
        return out
    s30 = sign_pattern(32, 0.5)
    T[30] = to_peak(table_from(lambda k: xk(k) + 0.2 + (1 - xk(k)) * s30[k],
                               lambda k: -((1 - xk(k)) * s30[k] + xk(k))))
    q31 = sign_pattern(25, 1.0)
    T[31] = to_peak(table_from(lambda k: math.sin(xk(k) * 1.5707963267948966) + (1 - xk(k)) ** 2 * q31[k],
                               lambda k: -((1 - xk(k)) ** 2 * q31[k] + xk(k))))
    T[32] = clamp_all(table_from(
        lambda k: xk(k) + 1.25 * (1 - xk(k)) * math.sin(xk(k) * 12.566370614359172),
        lambda k: -(xk(k) + 1.5 * (1 - xk(k)) ** 2 * math.sin(xk(k) * 25.132741228718345))))

    def t34(k):
        x = xk(k)
        z = (1.2 * math.sin(PI * x / 0.8)) ** 3 if x < 0.8 else x - 0.8
        return x - 0.8 * z
    T[34] = odd(t34)
    T[38] = odd(lambda k: 1 - k * 0.00392156862745098)

    def mix41(k):
        x = xk(k)
        return x + (1 - x) * (0.5 * math.cos(x * 8 * PI) + 0.5 * math.sin(x * 16 * PI))

    def mix42(k):
        x = xk(k)
        return x + (1 - x) * (0.5 * math.cos(x * 6 * PI) + 0.5 * math.sin(x * 12 * PI) + 0.5 * math.cos(x * 24 * PI))

    def mix43(k):
        x = xk(k)
        return x + (1 - x) ** 2 * (0.5 * math.sin(x * 15 * PI) + 0.5 * math.cos(x * 5 * PI) + 0.5 * math.sin(x * 25 * PI))

    def mix44(k):
        x = xk(k)
        return x + (1 - x) ** 2 * (0.5 * math.sin(x * 12 * PI) + 0.5 * math.cos(x * 4 * PI)
                                   + 0.5 * math.cos(x * 16 * PI) + 0.5 * math.cos(x * 20 * PI))
    for i, fn in ((41, mix41), (42, mix42), (43, mix43), (44, mix44)):
        T[i] = to_peak(odd(fn))

    # 45 to 48 from work arrays over y = j/256
    W = [[0.0] * 256 for _ in range(8)]
    s = -1.0
    for j in range(256):
        y = j * 0.00390625
        gy = math.sin(y * PI)
        W[0][j] = y + 0.2 * gy + 0.1 * abs(math.sin(y * 4 * PI))
        W[1][j] = y + 0.25 * gy + 0.15 * abs(math.sin(y * 6 * PI))
        W[2][j] = y + 0.25 * gy + 0.15 * abs(math.sin(y * 10 * PI))
        W[3][j] = y + 0.2 * gy + 0.25 * abs(math.sin(y * 8 * PI))
        if j % 42 == 0:
            s = -s
        D = (j % 42) / 42 * s * 1.5 * (1 - y)
        W[4][j] = y - 0.2 * gy + D
        W[5][j] = y - 0.1 * gy + D
        E = (j % 64) * 0.015625 * 1.75 * (1 - y)
        b = math.sin(y * 2 * PI)
        W[6][j] = 0.1 * b + y + E
        W[7][j] = 0.2 * b + y + E
    acc = 0.0
    for m in range(100):
        j = 55 + m
        W[2][j] = W[2][74] - acc
        W[0][j] = W[0][74]
        acc += -0.01
    acc = 0.0
    for m in range(50):
        W[2][25 + m] = acc
        W[0][5 + m] = 0.0
        acc += 0.01
    for j in list(range(100, 117)) + list(range(200, 217)):
        W[0][j] = 1.0
    for m in range(17):
        W[1][200 + m] = 0.0
        W[1][180 + m] = W[1][180 + m] * 0
    for j in range(150, 200):
        W[3][j] = 0.0
    for j in range(150, 200):
        W[1][j] = 1.0
    for j in range(7, 44):
        W[1][j] = 0.0
    for j in range(7, 44):
        W[0][j] = 1.0
    for j in range(17, 54):
        W[2][j] = W[2][j] * 0.1
        W[3][j] = 1.0

    def placed(a, b):
        return table_from(lambda k: W[a][k], lambda k: -W[b][k])
    T[45] = clamp_all(placed(0, 1))
    T[46] = clamp_all(placed(2, 3))
    T[47] = to_peak(placed(4, 5))
    T[48] = smooth(to_peak(placed(6, 7)))

    # 49
    p49 = [0.0] * 256
    n49 = [0.0] * 256
    t, sv, e, f = 0.0, 0.0, 0.0108025, 0.00025
    for k in range(256):
        x = xk(k)
        if t > 0.2 or t < -0.2:
            e = -e
        if sv > 0.2 or sv < -0.2:
            f = -f
        t += e
        e -= 0.00525
        sv -= f
        f -= 0.0005
        p49[k] = x + t
        n49[k] = -(x + sv)
    for k in range(75, 175):
        p49[k] *= 0.25
    for k in range(25, 75):
        n49[k] *= 0.1
    for k in range(100, 117):
        p49[k] *= 0.25
    for k in range(200, 217):
        n49[k] *= 0.25
    T[49] = clamp_all(table_from(lambda k: p49[k], lambda k: n49[k]))

    def t81(k):
        y = k * STEP
        return y if k <= 127 else (y - 0.5009784735812133) * 0.4 + 0.5009784735812133
    T[81] = odd(t81)
    T[82] = odd(lambda k: min(1.0, 1.16 * math.sin(xk(k) * 1.5707963267948966)))

    def t84(k):
        x = xk(k)
        return x + (1 - x) * math.sin(x * 2 * PI) - x * math.cos(x * 3 * PI) - x ** 2 * math.cos(x * 6 * PI)
    T[84] = to_peak(odd(t84))
    return T


def main():
    tables = build()
    out = sys.stdout
    out.write("# computed factory curve tables: index, then 512 values\n")
    for i in sorted(tables):
        out.write(str(i) + " " + " ".join("%.17g" % v for v in tables[i]) + "\n")


if __name__ == "__main__":
    main()
