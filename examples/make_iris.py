#!/usr/bin/env python3
"""Writes examples/iris.csv from Fisher's Iris data as Debian's python3-sklearn
package ships it (sklearn/datasets/data/iris.csv: a line "150,4,setosa,
versicolor,virginica", then rows of four measurements in cm and the class
index 0, 1 or 2).

The conversion: a header row of names, which the CSV translator makes the
channel labels; the four measurements as they stand; the class index as three
one-of-three columns (1 for the row's class, else 0); and the rows interleaved
one of each class in turn (the source lists the classes one after another), so
that every stretch of samples of on-line training holds each class. Nothing
else changes. Python's standard library only.

    python3 examples/make_iris.py [SOURCE]
"""
import csv
import sys

SOURCE = "/usr/lib/python3/dist-packages/sklearn/datasets/data/iris.csv"


def main():
    source = sys.argv[1] if len(sys.argv) > 1 else SOURCE
    with open(source, newline="") as f:
        reader = csv.reader(f)
        head = next(reader)
        count, features, names = int(head[0]), int(head[1]), head[2:]
        rows = [row for row in reader if row]
    if len(rows) != count or features != 4 or len(names) != 3:
        sys.exit("unexpected layout in " + source)
    by_class = [[r for r in rows if int(r[4]) == c] for c in range(3)]
    interleaved = [r for group in zip(*by_class) for r in group]
    with open("examples/iris.csv", "w", newline="") as f:
        f.write("sepal length,sepal width,petal length,petal width," + ",".join(names) + "\n")
        for r in interleaved:
            target = ["1" if int(r[4]) == c else "0" for c in range(3)]
            f.write(",".join(r[:4] + target) + "\n")


main()
