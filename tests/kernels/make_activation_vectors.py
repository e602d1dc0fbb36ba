#!/usr/bin/env python3
"""Golden vectors for the axon and synapse kernels, computed with NumPy from
the formulas alone (operand order, float rounding points, summation order).

Run with a Python that has NumPy (on Debian: /usr/bin/python3 with the
python3-numpy package) from the repository root:

    /usr/bin/python3 tests/kernels/make_activation_vectors.py

It rewrites tests/kernels/activation_vectors.txt. Every float is written as
the hex of its 32 bits. A case is a header line, then named vectors, then
"end":

    case <kernel> <beta> <extra>
    <name> <count> <hex> ...
    end
"""

import os

import numpy as np

f32 = np.float32
f64 = np.float64
OUT = os.path.join(os.path.dirname(__file__), "activation_vectors.txt")


def hexes(values):
    return " ".join("%08x" % v for v in np.asarray(values, dtype=f32).view(np.uint32))


def axon(kind, beta, a, b, w=None, maximum=1):
    """The transfer functions, element by element, stored as float where stored."""
    a = np.asarray(a, dtype=f32)
    b = np.asarray(b, dtype=f32) if b is not None else np.zeros(len(a), dtype=f32)
    beta32 = f32(beta)
    y = np.zeros(len(a), dtype=f32)
    if kind == "bias":
        for i in range(len(a)):
            y[i] = f32(f64(a[i]) + f64(b[i]))
    elif kind == "threshold":
        for i in range(len(a)):
            y[i] = f32(1.0) if f64(a[i]) + f64(b[i]) > 0 else f32(-1.0)
    elif kind in ("linear", "tanh", "sigmoid", "softmax"):
        s = np.zeros(len(a), dtype=f32)
        for i in range(len(a)):
            t = f32(f64(beta32) * f64(a[i]))
            s[i] = f32(f64(t) + f64(b[i]))
        if kind == "linear":
            y = s
        elif kind == "tanh":
            y = np.array([f32(np.tanh(f64(v))) for v in s], dtype=f32)
        elif kind == "sigmoid":
            y = np.array([f32(1.0 / (1.0 + np.exp(-f64(v)))) for v in s], dtype=f32)
        else:
            total = 0.0
            e32 = np.zeros(len(a), dtype=f32)
            for i in range(len(a)):
                e = np.exp(f64(s[i]))
                e32[i] = f32(e)
                total += e
            total32 = f32(total)
            y = np.array([f32(f64(e32[i]) / f64(total32)) for i in range(len(a))], dtype=f32)
    elif kind in ("lineartanh", "linearsigmoid"):
        low = -1.0 if kind == "lineartanh" else 0.0
        for i in range(len(a)):
            v = f64(f32(f64(a[i]) + f64(b[i]))) * f64(beta32)
            y[i] = f32(low) if v < low else (f32(1.0) if v > 1.0 else f32(v))
    elif kind == "gaussian":
        w = np.asarray(w, dtype=f32)
        for i in range(len(a)):
            s = f32(f64(a[i]) + f64(b[i]))
            v = f32(f64(s) * f64(w[i]))
            y[i] = f32(np.exp(-(f64(v) * f64(v))))
    elif kind == "winner":
        win = 0
        for i in range(1, len(a)):
            if (a[i] > a[win]) if maximum else (a[i] < a[win]):
                win = i
        y[win] = 1.0
    else:
        raise ValueError(kind)
    return y


def full(W, x, a):
    a = np.array(a, dtype=f32)
    outputs, inputs = len(a), len(x)
    for j in range(outputs):
        for i in range(inputs):
            a[j] = f32(f64(a[j]) + f64(W[j * inputs + i]) * f64(x[i]))
    return a


def arbitrary(pairs, w, x, a):
    """pairs in table order: ascending source, then ascending target."""
    a = np.array(a, dtype=f32)
    for k, (s, t) in enumerate(pairs):
        a[t] = f32(f64(a[t]) + f64(x[s]) * f64(w[k]))
    return a


def near(n1, n2, c):
    pairs = []
    for s in range(n1):
        if s < c // 2:
            t = 0
        elif c // 2 < n2 - s:
            t = s - c // 2
        else:
            t = n2 - c
        for _ in range(c):
            if 0 <= t < n2 and c + t >= s:
                pairs.append((s, t))
                t += 1
    return pairs


def sparse(n1, n2, c):
    pairs = []
    if c == 0:
        return pairs
    step = f32(f32(n2) / f32(c))
    for s in range(n1):
        x = f32(s)
        while np.trunc(x) < n2:
            pairs.append((s, int(np.trunc(x))))
            x = f32(x + step)
        x = f32(f32(s) - step)
        while np.trunc(x) >= 0:
            if np.trunc(x) < n2:
                pairs.append((s, int(np.trunc(x))))
            x = f32(x - step)
    return pairs


def random_pattern(n1, n2, c, seed):
    """Every source draws c times, so a c above n2 still makes c draws (the
    repeated pairs are dropped by table()). Returns the pairs and the state the
    generator is left in."""
    state = seed
    scale = f64(f32(1.0) / f32(32767.0))
    pairs = []
    for s in range(n1):
        for _ in range(c):
            state = (state * 214013 + 2531011) % (1 << 32)
            r = (state >> 16) & 0x7FFF
            t = int(np.trunc(f64(r) * scale * f64(n2)))
            if 0 <= t < n2:
                pairs.append((s, t))
    return pairs, state


def table(pairs, swap=False):
    """The stored table: (input, output) pairs, unique, sorted."""
    stored = {(t, s) if swap else (s, t) for s, t in pairs}
    return sorted(stored)


def main():
    rng = np.random.default_rng(20261215)
    lines = []

    def case(header, **vectors):
        lines.append("case " + header)
        for name, values in vectors.items():
            values = np.asarray(values, dtype=f32).ravel()
            lines.append(("%s %d %s" % (name, len(values), hexes(values))).rstrip())
        lines.append("end")

    # Axons: random layers, then the cases worth pinning by hand.
    kinds = ["bias", "threshold", "linear", "tanh", "sigmoid", "lineartanh", "linearsigmoid",
             "softmax", "gaussian"]
    for kind in kinds:
        for beta in (1.0, 0.7, 2.5):
            n = 37
            a = (rng.standard_normal(n) * 3).astype(f32)
            b = (rng.uniform(-0.5, 0.5, n)).astype(f32)
            w = rng.uniform(0.1, 2.0, n).astype(f32)
            if kind == "softmax":
                a = (a / 3).astype(f32)
            extra = {"w": w} if kind == "gaussian" else {}
            case("%s %r" % (kind, beta), x=a, b=b, **extra,
                 y=axon(kind, beta, a, b, w if kind == "gaussian" else None))
    case("tanh 1.0", x=[0.5], b=[0.0], y=axon("tanh", 1.0, [0.5], [0.0]))
    case("linearsigmoid 2.0", x=[0.3, 0.6], b=[0.1, 0.1],
         y=axon("linearsigmoid", 2.0, [0.3, 0.6], [0.1, 0.1]))
    case("threshold 1.0", x=[0.25, -0.25, 0.0], b=[-0.25, 0.25, 0.0],
         y=axon("threshold", 1.0, [0.25, -0.25, 0.0], [-0.25, 0.25, 0.0]))
    case("softmax 1.0", x=[0.0, 0.0], b=[0.0, 0.0], y=axon("softmax", 1.0, [0, 0], [0, 0]))
    for maximum in (1, 0):
        x = [0.2, 0.9, 0.9]
        case("winner %d" % maximum, x=x, y=axon("winner", 1.0, x, None, maximum=maximum))
        x = rng.standard_normal(23).astype(f32)
        case("winner %d" % maximum, x=x, y=axon("winner", 1.0, x, None, maximum=maximum))

    # Full synapses: sizes around the vector widths, and the 3 -> 2 example.
    for outputs, inputs in ((2, 3), (1, 1), (7, 5), (8, 8), (33, 17), (40, 64), (10, 256),
                            (75, 11), (13, 9), (6, 4)):
        W = rng.uniform(-0.5, 0.5, outputs * inputs).astype(f32)
        x = rng.standard_normal(inputs).astype(f32)
        a = rng.standard_normal(outputs).astype(f32)
        case("full %d %d" % (outputs, inputs), w=W, x=x, a=a, y=full(W, x, a))

    # Plain synapses pass PE i to PE i, as far as both axons reach.
    for outputs, inputs in ((4, 4), (3, 5), (5, 3)):
        x = rng.standard_normal(inputs).astype(f32)
        a = rng.standard_normal(outputs).astype(f32)
        y = a.copy()
        for i in range(min(inputs, outputs)):
            y[i] = f32(f64(a[i]) + f64(x[i]))
        case("pass %d %d" % (outputs, inputs), x=x, a=a, y=y)

    # Patterns: the stored (input, output) pairs, as flat integer lists.
    def pattern_case(name, n_in, n_out, c, direction, pairs_fn):
        n1, n2 = (n_in, n_out) if direction == 1 else (n_out, n_in)
        stored = table(pairs_fn(n1, n2, c), swap=(direction == 0))
        lines.append("pattern %s %d %d %d %d %s" % (
            name, n_in, n_out, c, direction,
            " ".join("%d:%d" % p for p in stored)))

    for n_in, n_out, c in ((5, 5, 3), (4, 8, 2), (8, 4, 3), (10, 3, 5), (6, 6, 0), (3, 7, 9)):
        for direction in (1, 0):
            pattern_case("near", n_in, n_out, c, direction, near)
            pattern_case("sparse", n_in, n_out, c, direction, sparse)
    # More connections than targets: every draw is made, repeats are dropped.
    for n_in, n_out, c, seed in ((6, 9, 3, 1), (12, 5, 4, 777), (6, 5, 8, 1), (6, 5, 8, 12345),
                                 (4, 3, 100000, 99)):
        for direction in (1, 0):
            n1, n2 = (n_in, n_out) if direction == 1 else (n_out, n_in)
            pairs, state = random_pattern(n1, n2, c, seed)
            stored = table(pairs, swap=(direction == 0))
            lines.append("random %d %d %d %d %d %d %s" % (
                n_in, n_out, c, direction, seed, state, " ".join("%d:%d" % p for p in stored)))

    # An arbitrary synapse computing over a sparse table.
    n_in, n_out = 6, 5
    pairs = table(sparse(n_in, n_out, 2))
    w = rng.uniform(-0.5, 0.5, len(pairs)).astype(f32)
    x = rng.standard_normal(n_in).astype(f32)
    a = rng.standard_normal(n_out).astype(f32)
    lines.append("arbitrary %d %d %s" % (n_in, n_out, " ".join("%d:%d" % p for p in pairs)))
    case("arbitrary %d %d" % (n_in, n_out), w=w, x=x, a=a, y=arbitrary(pairs, w, x, a))

    with open(OUT, "w") as f:
        f.write("# Generated by make_activation_vectors.py; do not edit.\n")
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
