#!/usr/bin/env python3
"""Contours a 1000 x 1000 sparse matrix through the control
(sparse_matrix_bench) and with contourpy on the same matrix with its blanks
masked, in one run, with levels every 5 units.

  run_sparse_matrix_bench.py --bench build/bench/bin/sparse_matrix_bench [--size 1000] [--repeat 3]

The values are Franke's function on the unit square scaled to 0..100. Two
matrices: 1 % of the nodes valued at random (seeded), and one whose nodes
are all valued. Our time covers the whole road through the control: making
the mesh, adding every valued node, building and tracing, and the hand-over
of the lines to the display component; contourpy's covers making its
generator and its lines. Each is the best of --repeat runs.
"""
import argparse
import json
import math
import os
import subprocess
import sys
import tempfile
import time

import numpy as np
from contourpy import contour_generator

# The surface of the grid contour benchmark, beside this folder.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "contour"))
from run_contour_bench import franke  # noqa: E402

STEP = 5.0


def run_ours(bench, path, n, env):
    out = subprocess.run([bench, path, str(n), str(n), str(STEP)], check=True, capture_output=True, text=True,
                         env=env)
    return json.loads(out.stdout)


def run_contourpy(z, levels):
    start = time.perf_counter()
    generator = contour_generator(z=z, name="serial", line_type="Separate")
    pieces = sum(len(generator.lines(level)) for level in levels)
    return time.perf_counter() - start, pieces


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bench", required=True, help="the sparse_matrix_bench program")
    parser.add_argument("--size", type=int, default=1000)
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()
    env = dict(os.environ)
    env.setdefault("ZCOM_REGISTRY",
                   os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(args.bench))), "registry"))
    n = args.size
    surface = franke(n)
    valued = {"1 % valued": np.random.default_rng(99).random((n, n)) < 0.01, "all valued": np.ones((n, n), bool)}
    with tempfile.TemporaryDirectory() as folder:
        for name, keep in valued.items():
            z = np.where(keep, surface, np.nan).astype("<f8")
            path = os.path.join(folder, "matrix.raw")
            z.tofile(path)
            levels = [k * STEP for k in range(math.ceil(np.nanmin(z) / STEP), math.floor(np.nanmax(z) / STEP) + 1)]
            ours = min((run_ours(args.bench, path, n, env) for _ in range(args.repeat)), key=lambda r: r["seconds"])
            masked = np.ma.masked_invalid(z)
            theirs = min((run_contourpy(masked, levels) for _ in range(args.repeat)), key=lambda r: r[0])
            print(f"{n} x {n}, {name}: ours {ours['seconds']:.3f} s, {ours['lines']} lines, {ours['points']} points, "
                  f"peak {ours['peak_rss'] / 2**20:.0f} MiB; contourpy {theirs[0]:.3f} s, {theirs[1]} lines; "
                  f"ours / contourpy = {ours['seconds'] / theirs[0]:.2f}")


if __name__ == "__main__":
    main()
