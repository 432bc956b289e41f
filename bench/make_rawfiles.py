#!/usr/bin/env python3
"""Writes large rawfiles for the start-up benchmarks, so that the repository holds none.

Each file has the header ngspice writes for a real transient analysis and as much data
behind it as asked for: binary files (the default) get their data part as a hole, which
reads as zeros and takes no disk space, or with --real-data real doubles (a rising time and
sines); ASCII files (--ascii) get real number text. Both are written in chunks so that memory
stays small.

    bench/make_rawfiles.py [--ascii | --real-data] [--variables N] [--sizes 1KiB,100MiB,1GiB]
                           [FOLDER]

Without FOLDER the files go to a new temporary folder. Prints one line per file: its path,
the number of variables, the number of points and the size of its data part in bytes.
"""

import argparse
import array
import math
import os
import sys
import tempfile

UNITS = {"B": 1, "KiB": 1 << 10, "MiB": 1 << 20, "GiB": 1 << 30}
DOUBLE_BYTES = 8


def parse_size(text):
    for unit in sorted(UNITS, key=len, reverse=True):
        if text.endswith(unit):
            return int(float(text[: -len(unit)]) * UNITS[unit])
    return int(text)


def variable_lines(variables):
    lines = ["\t0\ttime\ttime\n"]
    lines += [f"\t{i}\tv(n{i})\tvoltage\n" for i in range(1, variables)]
    return "".join(lines)


def header(variables, points, data_marker):
    return (
        "Title: benchmark circuit\n"
        "Date: Thu Jan  1 00:00:00  1970\n"
        "Plotname: Transient Analysis\n"
        "Flags: real\n"
        f"No. Variables: {variables}\n"
        f"No. Points: {points}\n"
        "Variables:\n" + variable_lines(variables) + data_marker
    )


def write_binary(path, variables, data_bytes):
    points = max(1, data_bytes // (DOUBLE_BYTES * variables))
    data = points * variables * DOUBLE_BYTES
    with open(path, "wb") as out:
        out.write(header(variables, points, "Binary:\n").encode("ascii"))
        # A hole reads as 0.0 in every double: a valid file at no disk cost.
        out.truncate(out.tell() + data)
    return points, data


# The voltages repeat with this period (a sine), so that each one is formatted only once.
PERIOD = 1000
WRITE_BYTES = 1 << 20


def write_pieces(out, block):
    # Single writes of many MiB cost far more kernel time than the same bytes in 1 MiB
    # pieces (ten times as much here).
    with memoryview(block).cast("B") as data:
        for start in range(0, len(data), WRITE_BYTES):
            out.write(data[start : start + WRITE_BYTES])


def write_binary_real(path, variables, data_bytes):
    points = max(1, data_bytes // (DOUBLE_BYTES * variables))
    # One period of points with the time slots left at zero; the voltages never change.
    period = array.array(
        "d",
        (
            value
            for k in range(PERIOD)
            for value in (
                0.0,
                *(math.sin(2 * math.pi * k / PERIOD + v) for v in range(1, variables)),
            )
        ),
    )
    # The file is little-endian whatever the machine.
    swap = sys.byteorder != "little"
    if swap:
        period.byteswap()
    # Whole periods per block so that the voltages line up at every block; only the time
    # column is refilled, in one slice assignment, which keeps tens of GiB to a few minutes.
    block_points = PERIOD * max(1, (16 << 20) // (PERIOD * variables * DOUBLE_BYTES))
    block = period * (block_points // PERIOD)
    scale = (1e-9).__mul__  # the very product i * 1e-9, without a Python loop
    with open(path, "wb") as out:
        out.write(header(variables, points, "Binary:\n").encode("ascii"))
        for first in range(0, points, block_points):
            count = min(block_points, points - first)
            if count < block_points:
                block = block[: count * variables]
            times = array.array("d", map(scale, range(first, first + count)))
            if swap:
                times.byteswap()
            block[0::variables] = times
            write_pieces(out, block)
    return points, points * variables * DOUBLE_BYTES


def ascii_tails(variables):
    tails = []
    for k in range(PERIOD):
        phase = 2 * math.pi * k / PERIOD
        tails.append(
            "".join(f"\t{math.sin(phase + v):.15e}\n" for v in range(1, variables))
        )
    return tails


def write_ascii(path, variables, data_bytes):
    tails = ascii_tails(variables)
    # A point's text: " INDEX\tTIME\n" and one "\tVALUE\n" per voltage, 23 bytes each.
    point_bytes = 23 * variables + 8
    points = max(1, round(data_bytes / point_bytes))
    chunk = []
    chunk_size = 0
    data = 0
    with open(path, "w", encoding="ascii", newline="\n") as out:
        out.write(header(variables, points, "Values:\n"))
        for i in range(points):
            text = f" {i}\t{i * 1e-9:.15e}\n{tails[i % PERIOD]}"
            chunk.append(text)
            chunk_size += len(text)
            if chunk_size >= 1 << 20:
                out.write("".join(chunk))
                data += chunk_size
                chunk, chunk_size = [], 0
        out.write("".join(chunk))
        data += chunk_size
    return points, data


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder", nargs="?", help="where to write (default: a new temp folder)")
    form = parser.add_mutually_exclusive_group()
    form.add_argument("--ascii", action="store_true", help="ASCII data (Values:)")
    form.add_argument("--real-data", action="store_true", help="binary data not as a hole")
    parser.add_argument("--variables", type=int, default=4, help="variables, time included")
    parser.add_argument("--sizes", default="1KiB,100MiB,1GiB", help="data sizes, comma-separated")
    args = parser.parse_args()
    if args.variables < 1:
        parser.error("--variables must be at least 1")

    folder = args.folder or tempfile.mkdtemp(prefix="korvane-rawfiles-")
    os.makedirs(folder, exist_ok=True)
    form = "ascii" if args.ascii else "binary"
    for size in args.sizes.split(","):
        path = os.path.join(folder, f"{form}_{args.variables}vars_{size}.raw")
        writer = write_ascii if args.ascii else write_binary
        if args.real_data:
            writer = write_binary_real
        points, data = writer(path, args.variables, parse_size(size))
        print(f"{path}\t{args.variables}\t{points}\t{data}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
