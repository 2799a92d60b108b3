#!/usr/bin/env python3
"""Contours separate patches of points through the plaque control
(plaque_bench) and, in the same run, each patch's lattice with contourpy at
the same levels.

  run_plaque_bench.py --bench build/bench/bin/plaque_bench [--points 100000] [--patches 10 25 50 100 200] [--repeat 2]

The patches sit on a square layout over 0..1000 in both directions, each a
square lattice of points in the lower left half of its slot, so that a gap
of half a slot separates it from the next; the point interval is the
lattice spacing. The values are a hill per patch. Our time covers the whole
road through the automation interface: adding every point, the calculation
(binning, grouping in the master, one hidden main control per patch, its
sparse matrix, merging) and reading every merged line point by point.
contourpy's covers making a generator per patch and its lines at every
level. Each is the best of --repeat runs.
"""
import argparse
import json
import math
import os
import subprocess
import tempfile
import time

import numpy as np
from contourpy import contour_generator

STEP = 1.0
LEVELS = 9


def patches(points, count):
    """The lattices of the patches: (xs, ys, z) per patch."""
    slots = math.ceil(math.sqrt(count))
    slot = 1000.0 / slots
    side = math.ceil(math.sqrt(points / count))
    spacing = (slot / 2) / (side - 1)
    out = []
    for k in range(count):
        x0, y0 = (k % slots) * slot, (k // slots) * slot
        xs = x0 + spacing * np.arange(side)
        ys = y0 + spacing * np.arange(side)
        u, v = np.meshgrid(np.linspace(-1, 1, side), np.linspace(-1, 1, side))
        z = 10 * np.exp(-(u * u + v * v)) + 0.5 * (k % 3)
        out.append((xs, ys, z.astype(np.float32)))
    return out, spacing


def run_ours(bench, path, spacing, env):
    out = subprocess.run([bench, path, repr(float(np.float32(spacing))), str(STEP), str(LEVELS)], check=True,
                         capture_output=True, text=True, env=env)
    return json.loads(out.stdout)


def run_contourpy(lattices):
    levels = [STEP * k for k in range(1, LEVELS + 1)]
    start = time.perf_counter()
    pieces = 0
    for xs, ys, z in lattices:
        generator = contour_generator(x=xs, y=ys, z=z, name="serial", line_type="Separate")
        pieces += sum(len(generator.lines(level)) for level in levels)
    return time.perf_counter() - start, pieces


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bench", required=True, help="the plaque_bench program")
    parser.add_argument("--points", type=int, default=100000)
    parser.add_argument("--patches", type=int, nargs="+", default=[10, 25, 50, 100, 200])
    parser.add_argument("--repeat", type=int, default=2)
    args = parser.parse_args()
    env = dict(os.environ)
    env.setdefault("ZCOM_REGISTRY",
                   os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(args.bench))), "registry"))
    with tempfile.TemporaryDirectory() as folder:
        for count in args.patches:
            lattices, spacing = patches(args.points, count)
            triples = []
            for xs, ys, z in lattices:
                gx, gy = np.meshgrid(xs, ys)
                triples.append(np.stack([gx.ravel(), gy.ravel(), z.ravel()], axis=1))
            data = np.concatenate(triples).astype("<f4")
            path = os.path.join(folder, "points.raw")
            data.tofile(path)
            ours = min((run_ours(args.bench, path, spacing, env) for _ in range(args.repeat)),
                       key=lambda r: r["seconds"])
            theirs = min((run_contourpy(lattices) for _ in range(args.repeat)), key=lambda r: r[0])
            print(f"{len(data)} points in {count} patches: ours {ours['seconds']:.3f} s (add {ours['add']:.3f}, "
                  f"calculate {ours['calculate']:.3f}, read {ours['read']:.3f}), {ours['lines']} lines, "
                  f"{ours['points']} points, peak {ours['peak_rss'] / 2**20:.0f} MiB; contourpy {theirs[0]:.3f} s, "
                  f"{theirs[1]} lines; ours / contourpy = {ours['seconds'] / theirs[0]:.1f}", flush=True)


if __name__ == "__main__":
    main()
