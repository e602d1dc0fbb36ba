#!/usr/bin/env python3
"""Writes the data files the file-input tests read (tests/input/fixtures/) and
file_expected.txt: what each readable file must deliver, computed here with
NumPy and Python's csv module from the files' own contents, never from our
reader. Each line: NAME COUNT value... (float32 bit patterns in hex).
Run from the repository root with Debian's NumPy (python3-numpy):

    /usr/bin/python3 tests/input/make_file_fixtures.py
"""
import csv
import io
import os
import re
import struct

import numpy as np

OUT = "tests/input/fixtures"
expected = []


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data.encode() if isinstance(data, str) else data)


def expect(name, values):
    values = np.asarray(values, dtype=np.float32).ravel()
    expected.append(" ".join([name, str(len(values))] + ["%08x" % v for v in values.view(np.uint32)]))


def tokens(text):
    return [t for t in re.split(r"[ ,\t\r\n]+", text) if t]


def ascii_file(name, text):
    write(name, text)
    expect(name, [np.float32(float(t)) for t in tokens(text)])


def column_file(name, text):
    write(name, text)
    lines = text.splitlines()
    columns = len(tokens(lines[0]))
    data = [np.float32(float(t)) for t in tokens("\n".join(lines[1:]))]
    assert columns and len(data) % columns == 0
    expect(name, data)


def csv_file(name, text, header):
    write(name, text)
    delimiter = ";" if text.splitlines()[0].count(";") > text.splitlines()[0].count(",") else ","
    rows = [r for r in csv.reader(io.StringIO(text, newline=""), delimiter=delimiter) if r]
    if header:
        rows = rows[1:]
    expect(name, [np.float32(float(v)) for row in rows for v in row])


def bitmap(name, width, height, bits, table, pixels, top_down=False, used=None):
    """pixels: rows in storage order, colour indices (or (r, g, b) for 24 bits)."""
    stride = (width * bits + 31) // 32 * 4
    body = b""
    for row in pixels:
        if bits == 24:
            raw = b"".join(bytes([b, g, r]) for r, g, b in row)
        elif bits == 32:
            raw = b"".join(bytes([b, g, r, 255]) for r, g, b in row)
        elif bits == 1:  # the leftmost pixel in the high bit
            padded = list(row) + [0] * (-len(row) % 8)
            raw = bytes(sum(padded[i + k] << (7 - k) for k in range(8)) for i in range(0, len(padded), 8))
        elif bits == 8:
            raw = bytes(row)
        else:  # 4 bits, the high half first
            padded = list(row) + [0] * (len(row) % 2)
            raw = bytes((padded[i] << 4) | padded[i + 1] for i in range(0, len(padded), 2))
        body += raw + b"\0" * (stride - len(raw))
    palette = b"".join(bytes([b, g, r, 0]) for r, g, b in table)
    offset = 14 + 40 + len(palette)
    info = struct.pack("<IiiHHIIiiII", 40, width, -height if top_down else height, 1, bits, 0,
                       len(body), 2835, 2835, len(table) if used is None else used, 0)
    data = b"BM" + struct.pack("<IHHI", offset + len(body), 0, 0, offset) + info + palette + body
    write(name, data)
    return data


def grey(rgb):
    r, g, b = rgb
    return np.float32((r + g + b) // 3) / np.float32(255)


def main():
    os.makedirs(OUT, exist_ok=True)
    # Text files that read.
    ascii_file("two_lines.txt", "1,2\n3\t4\n")
    ascii_file("number_forms.txt", "-0 +1 1e-3 .5 -.25 2E+2 7.\n")
    ascii_file("name.with.dots.txt", "5 6\n")
    ascii_file("long_line.txt", "1" + " " * 70000 + "2\n3\n")
    column_file("crlf.col", "a b c\r\n1 2 3\r\n4 5 6\r\n")
    # No header, no columns: nothing, and no division by a count of 0.
    for name, text in (("empty.col", ""), ("blank_lines.col", "\n\r\n\n")):
        write(name, text)
        expect(name, [])
    csv_file("semicolon_header.csv", "x;y\r\n1;2\r\n3;4\r\n", header=True)
    csv_file("quoted.csv", '"a","b ""q"""\n"1.5",-2\n3,"4"\n', header=True)
    csv_file("numbers_only.csv", "1,2\n3,4", header=False)
    # Text files that are refused.
    write("non_numeric.txt", "1 2\n3 x 4\n")
    write("non_numeric.col", "a b\n1 2\n3 x\n")
    write("ragged.csv", "a,b\n1,2\n3\n")
    write("unclosed_quote.csv", 'a,b\n1,"2\n')
    write("empty_field.csv", "a,b\n1,\n")

    # Bitmaps.
    table256 = [(i, i, i) for i in range(256)]
    table256[7] = (10, 20, 40)
    px8 = [[255, 0, 7, 128], [1, 2, 3, 254]]
    bitmap("grey8_4x2.bmp", 4, 2, 8, table256, px8)
    expect("grey8_4x2.bmp", [grey(table256[i]) for row in px8 for i in row])
    table16 = [(i * 17, i * 17, i * 17) for i in range(16)]
    table16[3] = (255, 0, 0)
    px4 = [[15, 0, 3], [8, 1, 2]]
    bitmap("grey4_3x2.bmp", 3, 2, 4, table16, px4)
    expect("grey4_3x2.bmp", [grey(table16[i]) for row in px4 for i in row])
    px24 = [[(255, 255, 255), (30, 60, 90)], [(0, 0, 0), (1, 2, 4)]]
    bitmap("rgb24_2x2_top_down.bmp", 2, 2, 24, [], px24, top_down=True)
    expect("rgb24_2x2_top_down.bmp", [grey(p) for row in px24 for p in row])
    table2 = [(0, 0, 0), (200, 100, 60)]
    px1 = [[1, 0, 0, 1, 1, 0, 1, 0, 1, 1]]
    bitmap("two_colours_10x1.bmp", 10, 1, 1, table2, px1)
    expect("two_colours_10x1.bmp", [grey(table2[i]) for row in px1 for i in row])
    px32 = [[(9, 9, 10)], [(255, 254, 1)]]
    bitmap("rgb32_1x2.bmp", 1, 2, 32, [], px32)
    expect("rgb32_1x2.bmp", [grey(p) for row in px32 for p in row])
    good = bitmap("scratch.bmp", 4, 2, 8, table256, px8)
    os.remove(os.path.join(OUT, "scratch.bmp"))
    write("truncated.bmp", good[:-3])
    write("three_bits.bmp", good[:28] + struct.pack("<H", 3) + good[30:])
    write("offset_beyond.bmp", good[:10] + struct.pack("<I", len(good) + 8) + good[14:])
    write("table_too_long.bmp", good[:46] + struct.pack("<I", 300) + good[50:])
    write("pixel_beyond_table.bmp",
          bitmap("scratch.bmp", 4, 2, 8, table256[:4], [[0, 1, 2, 9], [3, 3, 3, 3]]))
    os.remove(os.path.join(OUT, "scratch.bmp"))

    # Binary files.
    four = np.array([1.5, -2.0, 3.25, 1e-3], dtype="<f4")
    write("four.bin", four.tobytes())
    expect("four.bin", four)
    write("three.bin", four[:3].tobytes())
    expect("three.bin", four[:3])
    write("partial.bin", four.tobytes()[:6])
    write("infinite.bin", np.array([1.0, np.inf], dtype="<f4").tobytes())

    # NumPy files.
    a = np.array([[1.0, 2.0, 3.0], [4.0, 5.5, -6.0]])
    np.save(os.path.join(OUT, "c_f4_2x3.npy"), a.astype("<f4"))
    expect("c_f4_2x3.npy", a)
    np.save(os.path.join(OUT, "fortran_f8_2x3.npy"), np.asfortranarray(a.astype("<f8")))
    expect("fortran_f8_2x3.npy", a)
    np.save(os.path.join(OUT, "big_endian_f4_1d.npy"), np.array([0.25, -8.0, 1e6], dtype=">f4"))
    expect("big_endian_f4_1d.npy", [0.25, -8.0, 1e6])
    with open(os.path.join(OUT, "version2_f8_1d.npy"), "wb") as f:
        np.lib.format.write_array(f, np.array([7.0, 8.0]), version=(2, 0))
    expect("version2_f8_1d.npy", [7.0, 8.0])
    np.save(os.path.join(OUT, "int32.npy"), np.array([1, 2], dtype="<i4"))
    np.save(os.path.join(OUT, "three_d.npy"), np.zeros((2, 2, 2), dtype="<f4"))
    ok = open(os.path.join(OUT, "c_f4_2x3.npy"), "rb").read()
    write("short_data.npy", ok[:-4])

    def patched(old, new):
        # The header keeps its length: the padding before its newline gives way.
        start = ok.index(old)
        end = ok.index(b"\n", start)
        assert end - start >= len(new)
        return ok[:start] + new + b" " * (end - start - len(new)) + ok[end:]

    write("extra_key.npy", patched(b"'shape'", b"'shape': (2, 3), 'x': 1}"))
    write("bad_magic.npy", b"\x93NUMPZ" + ok[6:])
    write("huge_shape.npy", patched(b"'shape'", b"'shape': (4294967296, 4294967296)}"))
    np.save(os.path.join(OUT, "nan_f4.npy"), np.array([1.0, np.nan], dtype="<f4"))

    with open("tests/input/file_expected.txt", "w") as f:
        f.write("# Written by make_file_fixtures.py: NAME COUNT float32 bits in hex\n")
        f.write("\n".join(expected) + "\n")


main()
