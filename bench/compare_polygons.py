#!/usr/bin/python3
"""Contour polygons of the contour-engine benchmark's noisy grid three ways,
in one run: the display component's ConvertToPolygon on the lines that our
engine traces (display_polygons_bench), contourpy's filled contours and
gdal_contour -p, on the same grid and levels (every 5 units).

  compare_polygons.py --bench build/bench/bin/display_polygons_bench
                      [--size 1000] [--gdal-seconds 600]

gdal_contour is stopped after --gdal-seconds and reported as "over N s".
The target: ConvertToPolygon within 3 times contourpy's filled time.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import time

from contourpy import contour_generator

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "contour"))
from run_contour_bench import STEP, grid, levels_of, write_grid  # noqa: E402

TARGET = 3.0


def run_ours(bench, raw, n):
    env = dict(os.environ)
    registry = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(bench))), "registry")
    env.setdefault("ZCOM_REGISTRY", registry)
    out = subprocess.run([bench, raw, str(n), str(n), str(STEP)], check=True, capture_output=True,
                         text=True, env=env)
    return json.loads(out.stdout)


def run_contourpy(z, levels):
    # Every band between neighbouring levels, and the two beyond them, as
    # our polygons cover the whole grid.
    bounds = [float(z.min()) - 1.0] + levels + [float(z.max()) + 1.0]
    start = time.perf_counter()
    generator = contour_generator(z=z, name="serial", fill_type="OuterOffset")
    polygons = 0
    for lower, upper in zip(bounds[:-1], bounds[1:]):
        points, _ = generator.filled(lower, upper)
        polygons += len(points)
    return time.perf_counter() - start, polygons


def run_gdal(raw, folder, limit):
    command = ["gdal_contour", "-q", "-p", "-amin", "lo", "-amax", "hi", "-i", str(STEP), "-f", "Memory",
               raw, os.path.join(folder, "gdal_polygons")]
    start = time.perf_counter()
    try:
        subprocess.run(command, check=True, timeout=limit)
    except subprocess.TimeoutExpired:
        return None
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bench", required=True, help="the display_polygons_bench program")
    parser.add_argument("--size", type=int, default=1000)
    parser.add_argument("--gdal-seconds", type=float, default=600)
    args = parser.parse_args()

    z = grid(args.size, noisy=True)
    levels = levels_of(z)
    with tempfile.TemporaryDirectory() as folder:
        raw = write_grid(z, folder, "noisy")
        ours = run_ours(args.bench, raw, args.size)
        cpy, cpy_polygons = run_contourpy(z, levels)
        gdal = run_gdal(raw, folder, args.gdal_seconds)

    mib = 1024.0 * 1024.0
    print(f"noisy {args.size} x {args.size}, {len(levels)} levels, {ours['lines']} lines, "
          f"{ours['points']} points")
    print(f"  ours: ConvertToPolygon {ours['convert_to_polygon']:.3f} s, {ours['polygons']} polygons "
          f"(engine {ours['contouring']:.3f} s, hand-over {ours['hand_over']:.3f} s); "
          f"peak {ours['peak_bytes'] / mib:.0f} MiB, {ours['resident_before_polygons'] / mib:.0f} MiB "
          f"before ConvertToPolygon")
    print(f"  net area of our polygons {ours['net_area']:.6g} of the rectangle's {ours['rectangle_area']:.6g}")
    print(f"  contourpy filled: {cpy:.3f} s, {cpy_polygons} polygons")
    print("  gdal_contour -p: " + (f"{gdal:.3f} s" if gdal is not None else f"over {args.gdal_seconds:g} s"))
    ratio = ours["convert_to_polygon"] / cpy
    print(f"ConvertToPolygon / contourpy filled = {ratio:.2f} (target <= {TARGET:g})")
    return 0 if ratio <= TARGET else 1


if __name__ == "__main__":
    sys.exit(main())
