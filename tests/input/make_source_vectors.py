#!/usr/bin/env python3
"""Writes source_vectors.txt: what every waveform and both noise kinds give,
computed here from their formulas alone (NumPy, float64, rounded to float32).

Function lines:  fn CLASS SAMPLES_PER_CYCLE PHASE_SHIFT AMPLITUDE OFFSET COUNT value...
Noise lines:     noise CLASS STATE VARIANCE MEAN COUNT value...
Values are float32 bit patterns in hex. Run from the repository root with
Debian's NumPy (python3-numpy):

    /usr/bin/python3 tests/input/make_source_vectors.py > tests/input/source_vectors.txt
"""
from fractions import Fraction

import numpy as np

TWO_PI = 6.2831854
K = 1.0 / 32767.0


def f32(x):
    return np.float32(x)


def bits(x):
    return "%08x" % np.float32(x).view(np.uint32)


def phases(spc, shift, n):
    s = shift % 360  # Python's mod is already in 0..359
    start = Fraction((360 - s) % 360, 360)
    return [(start + Fraction(k, spc)) % 1 for k in range(n)]


def function_values(cls, spc, shift, a, c, n):
    a, c = float(f32(a)), float(f32(c))
    out = []
    ps = phases(spc, shift, n)
    # Impulses count samples within the cycle from the starting phase.
    counter0 = int(ps[0] * spc) if ps else 0
    for k, p in enumerate(ps):
        x = float(p)
        if cls == "NSinWaveFunction":
            v = np.sin(TWO_PI * x) * a + c
        elif cls == "NSquareWaveFunction":
            v = a + c if x < 0.5 else c - a
        elif cls == "NTriangleWaveFunction":
            v = ((x - 0.25) if x < 0.5 else (0.75 - x)) * a * 4.0 + c
        elif cls == "NSawToothFunction":
            v = (x - 0.5) * a * 2.0 + c
        else:
            counter = (counter0 + k) % spc
            if counter == 0:
                v = a + c
            elif cls == "NImpulse2Function" and counter == spc // 2:
                v = -(a + c)
            else:
                v = 0.0
        out.append(f32(v))
    return out


class Lcg:
    def __init__(self, state):
        self.s = state

    def raw(self):
        self.s = (self.s * 214013 + 2531011) % 2**32
        return (self.s >> 16) & 0x7FFF


def noise_values(cls, state, variance, mean, n):
    g = Lcg(state)
    var, m = float(f32(variance)), float(f32(mean))
    out = []
    for _ in range(n):
        if cls == "NUniformNoise":
            r = g.raw()
            v = np.sqrt(max(0.0, var * 3.0)) * (r * K - 0.5) + m
        else:
            r1 = g.raw()
            r2 = g.raw()
            r1 = max(r1, 1)  # ln(0) is never taken
            v = np.cos(r2 * K * TWO_PI) * np.sqrt(-2.0 * np.log(r1 * K)) * var + m
        out.append(f32(v))
    return out


def state_before_zero():
    """A generator state whose next raw value is 0."""
    inverse = pow(214013, -1, 2**32)
    return ((0x00001234 - 2531011) * inverse) % 2**32


FUNCTIONS = [
    ("NSinWaveFunction", 8, 0, 1.0, 0.0, 16),
    ("NSinWaveFunction", 8, 90, 2.0, 0.5, 8),
    ("NSinWaveFunction", 3, 765, 1.0, 0.0, 6),
    ("NSinWaveFunction", 12, -370, 0.75, 0.125, 12),
    ("NSinWaveFunction", 1, 0, 1.0, 0.25, 4),
    ("NSquareWaveFunction", 8, 0, 1.5, 0.25, 8),
    ("NSquareWaveFunction", 100, 0, 1.0, 0.0, 100),
    ("NSquareWaveFunction", 7, 45, 1.0, 0.0, 14),
    ("NTriangleWaveFunction", 10, -45, 1.0, 0.0, 10),
    ("NTriangleWaveFunction", 8, 0, 0.5, 1.0, 8),
    ("NSawToothFunction", 7, 30, 3.0, -1.0, 14),
    ("NImpulseFunction", 8, 0, 1.0, 0.0, 16),
    ("NImpulseFunction", 8, 90, 2.0, 0.5, 8),
    ("NImpulse2Function", 8, 0, 1.0, 0.0, 8),
    ("NImpulse2Function", 5, 180, 1.0, 1.0, 10),
    ("NImpulse2Function", 1, 0, 1.0, 0.0, 3),
]

NOISES = [
    ("NUniformNoise", 1, 0.1, 0.0, 64),
    ("NUniformNoise", 987654321, 2.0, -0.5, 16),
    ("NUniformNoise", 5, -1.0, 0.25, 4),
    ("NGaussianNoise", 1, 1.0, 0.0, 64),
    ("NGaussianNoise", 42, 0.3, 2.0, 16),
    ("NGaussianNoise", state_before_zero(), 1.0, 0.0, 2),
]


def main():
    print("# written by make_source_vectors.py from the waveform and noise formulas")
    for cls, spc, shift, a, c, n in FUNCTIONS:
        vals = function_values(cls, spc, shift, a, c, n)
        print("fn", cls, spc, shift, repr(a), repr(c), n, " ".join(bits(v) for v in vals))
    for cls, state, var, mean, n in NOISES:
        vals = noise_values(cls, state, var, mean, n)
        print("noise", cls, state, repr(var), repr(mean), n, " ".join(bits(v) for v in vals))


if __name__ == "__main__":
    main()
