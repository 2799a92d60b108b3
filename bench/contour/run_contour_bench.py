#!/usr/bin/env python3
"""Times the grid contour engine (the stages of Calculate, with corner
cutting) on smooth and noisy grids, and gdal_contour and contourpy on the
same grids and levels, in one run.

  run_contour_bench.py --bench build/bench/bin/contour_bench [--sizes 1000 2000]

The smooth surface is Franke's function on the unit square scaled to 0..100;
the noisy one adds normal noise of standard deviation 2 (seeded). Levels are
every 5 units. Each engine run is a process of its own, so its peak memory
is its own.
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

STEP = 5.0
NOISE = 2.0


def franke(n):
    t = np.linspace(0.0, 1.0, n)
    x, y = np.meshgrid(t, t)
    f = (0.75 * np.exp(-((9 * x - 2) ** 2 + (9 * y - 2) ** 2) / 4)
         + 0.75 * np.exp(-((9 * x + 1) ** 2) / 49 - (9 * y + 1) / 10)
         + 0.5 * np.exp(-((9 * x - 7) ** 2 + (9 * y - 3) ** 2) / 4)
         - 0.2 * np.exp(-((9 * x - 4) ** 2) - (9 * y - 7) ** 2))
    return (f - f.min()) / (f.max() - f.min()) * 100.0


def grid(n, noisy):
    z = franke(n)
    if noisy:
        z = z + np.random.default_rng(12345).normal(0.0, NOISE, z.shape)
    return np.ascontiguousarray(z, dtype="<f8")


def levels_of(z):
    # The multiples of the step inside the value range, as all three use them.
    first, last = math.ceil(z.min() / STEP), math.floor(z.max() / STEP)
    return [k * STEP for k in range(first, last + 1)]


def write_grid(z, folder, name):
    raw = os.path.join(folder, name + ".raw")
    z.tofile(raw)
    rows, cols = z.shape
    with open(os.path.join(folder, name + ".hdr"), "w") as h:
        h.write(f"ENVI\nsamples = {cols}\nlines = {rows}\nbands = 1\nheader offset = 0\n"
                "data type = 5\ninterleave = bsq\nbyte order = 0\n")
    return raw


def run_engine(bench, raw, n, env):
    start = time.perf_counter()
    out = subprocess.run([bench, raw, str(n), str(n), str(STEP)], check=True,
                         capture_output=True, text=True, env=env)
    result = json.loads(out.stdout)
    result["process"] = time.perf_counter() - start
    return result


def run_gdal(raw, folder):
    start = time.perf_counter()
    subprocess.run(["gdal_contour", "-q", "-i", str(STEP), "-f", "Memory", raw,
                    os.path.join(folder, "gdal_out")], check=True)
    return time.perf_counter() - start


def run_contourpy(z, levels):
    start = time.perf_counter()
    generator = contour_generator(z=z, name="serial", line_type="Separate")
    made = time.perf_counter()
    pieces = sum(len(generator.lines(level)) for level in levels)
    end = time.perf_counter()
    return {"lines": end - made, "total": end - start, "pieces": pieces}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bench", required=True, help="the contour_bench program")
    parser.add_argument("--sizes", type=int, nargs="+", default=[1000, 2000])
    args = parser.parse_args()
    env = dict(os.environ)
    registry = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(args.bench))), "registry")
    env.setdefault("ZCOM_REGISTRY", registry)

    results = {}
    with tempfile.TemporaryDirectory() as folder:
        for kind in ("smooth", "noisy"):
            for n in args.sizes:
                z = grid(n, kind == "noisy")
                levels = levels_of(z)
                raw = write_grid(z, folder, f"{kind}{n}")
                engine = run_engine(args.bench, raw, n, env)
                gdal = run_gdal(raw, folder)
                cpy = run_contourpy(z, levels)
                results[(kind, n)] = (engine, gdal, cpy)
                print(f"{kind:6} {n:5} x {n:<5} engine {engine['total']:7.3f} s "
                      f"(centres {engine['centres']:.3f}, crossings {engine['crossings']:.3f}, "
                      f"tracing+smoothing {engine['tracing_and_smoothing']:.3f}), "
                      f"{engine['lines']} lines, {engine['points']} points, "
                      f"peak {engine['peak_bytes'] / engine['nodes']:.0f} B/node | "
                      f"gdal_contour {gdal:7.3f} s | contourpy lines {cpy['lines']:7.3f} s "
                      f"({cpy['pieces']} lines, {len(levels)} levels)", flush=True)

    failed = []
    if ("smooth", 1000) in results:
        engine, _, cpy = results[("smooth", 1000)]
        ratio = engine["total"] / cpy["lines"]
        print(f"smooth 1000 x 1000: engine / contourpy lines = {ratio:.2f} (target <= 2)")
        if ratio > 2:
            failed.append("speed against contourpy")
    for kind in ("smooth", "noisy"):
        if (kind, 1000) in results and (kind, 2000) in results:
            growth = results[(kind, 2000)][0]["total"] / results[(kind, 1000)][0]["total"]
            print(f"{kind} 2000 / 1000 time = {growth:.2f} (target <= 4.5)")
            if growth > 4.5:
                failed.append(f"{kind} growth")
    for (kind, n), (engine, _, _) in sorted(results.items()):
        per_node = engine["peak_bytes"] / engine["nodes"]
        if per_node >= 500:
            failed.append(f"{kind} {n} memory {per_node:.0f} B/node")
    if failed:
        print("targets missed: " + ", ".join(failed))
        return 1
    print("all targets met")
    return 0


if __name__ == "__main__":
    sys.exit(main())
