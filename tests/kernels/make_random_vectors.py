#!/usr/bin/env python3
"""Writes random_vectors.txt: the generator's values from the initial state 1,
computed independently of the C++ code (Python integers for the generator,
struct packing for rounding to 32-bit floats).

    s := s * 214013 + 2531011 (mod 2^32);  r = (s >> 16) & 0x7FFF
    U = f32(f32(r) * f32(2/32767) - 1);  randomize with range 0.5: f32(U * 0.5)

Run: python3 tests/kernels/make_random_vectors.py
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
COUNT = 64


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def bits(x):
    return struct.unpack("<I", struct.pack("<f", x))[0]


s = 1
scale = f32(2.0 / 32767.0)
lines = ["# r, U and randomize(0.5) from state 1; U and randomize as float32 bits in hex"]
for _ in range(COUNT):
    s = (s * 214013 + 2531011) % 2**32
    r = (s >> 16) & 0x7FFF
    u = f32(f32(r) * scale - 1.0)
    w = f32(u * f32(0.5))
    lines.append("%d %08x %08x" % (r, bits(u), bits(w)))
with open(os.path.join(HERE, "random_vectors.txt"), "w") as f:
    f.write("\n".join(lines) + "\n")
