#!/usr/bin/env python3
"""Golden vectors for whole training runs of a small network, computed with
NumPy from the formulas alone (operand order, float rounding points,
summation order): the forward pass, the criterion, the backpropagation duals
and the learning rules.

The network: a 2-PE input axon, a full synapse, a 3-PE tanh layer (beta 1.5),
a full synapse, a 2-PE sigmoid layer, a criterion. Three exemplars per epoch,
two epochs, a gradient-search component of one kind on each of the four
duals with weights or biases. Run from the repository root with Debian's
python3-numpy:

    /usr/bin/python3 tests/learning/make_training_vectors.py

It rewrites tests/learning/training_vectors.txt. Every float is the hex of
its 32 bits. A case:

    case <rule> <criterion> <exemplars per update>
    <name> <count> <hex> ...
    end
"""

import math
import os

import numpy as np

f32 = np.float32
f64 = np.float64
OUT = os.path.join(os.path.dirname(__file__), "training_vectors.txt")

INPUTS = [[0.5, -1.0], [-0.25, 0.75], [1.0, 1.0]]
DESIRED = [[1.0, 0.0], [0.0, 1.0], [0.25, 0.5]]
W1 = [0.3, -0.2, 0.1, 0.4, -0.5, 0.25]  # 3 x 2, row by row
B1 = [0.05, -0.1, 0.2]
W2 = [0.6, -0.3, 0.2, -0.4, 0.1, 0.5]  # 2 x 3
B2 = [-0.2, 0.15]
BETA_H = 1.5
EPOCHS = 2
STEP = 0.05


def hexes(values):
    return " ".join("%08x" % v for v in np.asarray(values, dtype=f32).view(np.uint32))


def madd(acc, a, b):
    return f32(f64(acc) + f64(a) * f64(b))


# --- criteria: cost term and error written, for e = d - y in double ---

def tan_grow(e):
    a = abs(e)
    if a <= 1.0:
        return math.tan(e)
    t = math.tan(1.0)
    return math.copysign(t + (a - 1.0) * (1.0 + t * t), e)


CRITERIA = {
    "L2": (lambda e: e * e, lambda e: e),
    "L1": (lambda e: abs(e), lambda e: 1.0 if e > 0.0 else -1.0),
    "Lp": (lambda e: math.pow(abs(e), 5.0), lambda e: math.copysign(math.pow(abs(e), 4.0), e)),
    "Linf": (lambda e: abs(tan_grow(e)), tan_grow),
}


# --- learning rules over one parameter vector ---

class Rule:
    def __init__(self, kind, n):
        self.kind = kind
        self.n = n
        self.eta = np.full(n if kind == "dbd" else 1, STEP, dtype=f32)
        self.mu = np.full(n if kind in ("quickprop", "dbd") else 1, 0.9, dtype=f32)
        self.delta = np.zeros(n, dtype=f32)
        self.p = np.zeros(n, dtype=f32)

    def step(self, k):
        return self.eta[k if len(self.eta) > 1 else 0]

    def momentum(self, k):
        return self.mu[k if len(self.mu) > 1 else 0]

    def momentum_step(self, w, g):
        for k in range(self.n):
            self.delta[k] = f32(f64(self.delta[k]) * f64(self.momentum(k)) + f64(g[k]) * f64(self.step(k)))
            w[k] = f32(f64(w[k]) + f64(self.delta[k]))

    def apply(self, w, g):
        if self.kind == "step":
            for k in range(self.n):
                w[k] = f32(f64(w[k]) + f64(g[k]) * f64(self.eta[0]))
        elif self.kind == "momentum":
            self.momentum_step(w, g)
        elif self.kind == "quickprop":
            m = f64(f32(0.9))
            for k in range(self.n):
                gk, pk = f64(g[k]), f64(self.p[k])
                if gk == 0.0 and pk == 0.0:
                    factor = 0.0
                elif pk - gk == 0.0:
                    factor = math.copysign(math.inf, gk)
                else:
                    factor = gk / (pk - gk)
                factor = min(max(factor, -m), m)
                self.mu[k] = f32(factor)
                if pk * gk + f64(self.delta[k]) * f64(self.mu[k]) < 0.0:
                    self.delta[k] = f32(0.0)
                else:
                    self.delta[k] = f32(gk * f64(self.step(k)))
                w[k] = f32(f64(w[k]) + f64(self.delta[k]))
                self.p[k] = g[k]
        elif self.kind == "dbd":
            kappa, beta, theta = f32(0.01), f32(0.05), f32(0.1)
            keep = 1.0 - f64(theta)
            for k in range(self.n):
                s = f64(g[k]) * f64(self.p[k])
                if s > 0.0:
                    self.eta[k] = f32(f64(self.eta[k]) + f64(kappa))
                elif s < 0.0:
                    self.eta[k] = f32(f64(self.eta[k]) - f64(beta) * f64(self.eta[k]))
                self.p[k] = f32(keep * f64(g[k]) + f64(theta) * f64(self.p[k]))
            self.momentum_step(w, g)
        for k in range(self.n):
            if not math.isfinite(w[k]):
                w[k] = f32(0.0)
        g[:] = 0


def run(rule, criterion, per_update):
    cost_term, error_term = CRITERIA[criterion]
    w1, b1 = np.array(W1, dtype=f32), np.array(B1, dtype=f32)
    w2, b2 = np.array(W2, dtype=f32), np.array(B2, dtype=f32)
    params = [w1, b1, w2, b2]
    grads = [np.zeros(len(p), dtype=f32) for p in params]
    rules = [Rule(rule, len(p)) for p in params]
    beta_h = f32(BETA_H)
    cost, count, average, counter = f32(0.0), 0, f32(0.0), 0
    for _ in range(EPOCHS):
        for row in range(len(INPUTS)):
            x = np.array(INPUTS[row], dtype=f32)
            d = np.array(DESIRED[row], dtype=f32)
            # forward: full synapse sums, then the transfer of beta x + bias
            h = np.zeros(3, dtype=f32)
            for j in range(3):
                for i in range(2):
                    h[j] = madd(h[j], w1[j * 2 + i], x[i])
                h[j] = f32(math.tanh(f64(f32(beta_h * h[j]) + b1[j])))
            o = np.zeros(2, dtype=f32)
            for j in range(2):
                for i in range(3):
                    o[j] = madd(o[j], w2[j * 3 + i], h[i])
                o[j] = f32(1.0 / (1.0 + math.exp(-f64(f32(f32(1.0) * o[j]) + b2[j]))))
            # criterion
            count += 1
            err = np.zeros(2, dtype=f32)
            for i in range(2):
                e = f64(d[i]) - f64(o[i])
                cost = f32(f64(cost) + cost_term(e))
                err[i] = f32(error_term(e))
            # back sigmoid (beta 1), back full synapse, back tanh, back full synapse
            do = np.zeros(2, dtype=f32)
            for i in range(2):
                y = f64(o[i])
                do[i] = f32((1.0 - y) * y * f64(err[i]) * 1.0)
                grads[3][i] = f32(f64(grads[3][i]) + f64(do[i]))
            dh = np.zeros(3, dtype=f32)
            for j in range(2):
                for i in range(3):
                    dh[i] = madd(dh[i], w2[j * 3 + i], do[j])
                    grads[2][j * 3 + i] = madd(grads[2][j * 3 + i], h[i], do[j])
            for i in range(3):
                y = f64(h[i])
                dh[i] = f32((1.0 - y * y) * f64(dh[i]) * f64(beta_h))
                grads[1][i] = f32(f64(grads[1][i]) + f64(dh[i]))
            for j in range(3):
                for i in range(2):
                    grads[0][j * 2 + i] = madd(grads[0][j * 2 + i], x[i], dh[j])
            counter += 1
            if counter >= per_update:
                counter = 0
                for p, g, r in zip(params, grads, rules):
                    r.apply(p, g)
                # one report per update
                average = f32(f64(cost) / (2.0 * count)) if count else cost
                cost, count = f32(0.0), 0
    return params, average


def main():
    lines = ["# Generated by make_training_vectors.py; do not edit."]
    cases = [(r, "L2", 1) for r in ("step", "momentum", "quickprop", "dbd")]
    cases += [("momentum", c, 1) for c in ("L1", "Lp", "Linf")]
    cases += [("momentum", "L2", 3), ("dbd", "Lp", 2)]
    for rule, criterion, per_update in cases:
        params, average = run(rule, criterion, per_update)
        lines.append("case %s %s %d" % (rule, criterion, per_update))
        for name, p in zip(("w1", "b1", "w2", "b2"), params):
            lines.append("%s %d %s" % (name, len(p), hexes(p)))
        lines.append("cost 1 %s" % hexes([average]))
        lines.append("end")
    with open(OUT, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
