#!/usr/bin/env python3
"""Writes examples/clusters.csv: a small generated data set for the File Input
example, 150 rows of four measurements in three classes of 50 (each class a
cloud of normally distributed points around its own centre), then the class as
three one-of-three target columns. Made here, from a fixed seed, with Python's
standard library only; it is this project's own data, under the project's
terms, and describes nothing real.

    python3 examples/make_clusters.py
"""
import random

CENTRES = [(5.0, 3.4, 1.5, 0.2), (5.9, 2.8, 4.3, 1.3), (6.6, 3.0, 5.5, 2.0)]
SPREAD = [(0.35, 0.38, 0.17, 0.10), (0.51, 0.31, 0.47, 0.20), (0.63, 0.32, 0.55, 0.27)]


def main():
    rng = random.Random(19)
    rows = []
    for c, (centre, spread) in enumerate(zip(CENTRES, SPREAD)):
        for _ in range(50):
            x = [max(0.1, rng.gauss(m, s)) for m, s in zip(centre, spread)]
            target = [1 if k == c else 0 for k in range(3)]
            rows.append(["%.1f" % v for v in x] + [str(t) for t in target])
    # Interleaved, so that every stretch of samples holds each class.
    rng.shuffle(rows)
    with open("examples/clusters.csv", "w", newline="") as f:
        f.write("length,width,petal,stalk,class a,class b,class c\r\n")
        for row in rows:
            f.write(",".join(row) + "\r\n")


main()
