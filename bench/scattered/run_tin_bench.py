#!/usr/bin/env python3
"""Times the network's build plus its contouring (CalculateRandom with
method code 5, then TIN2Contours) beside SciPy's Delaunay triangulation
(griddata linear on a 200 x 200 grid, then contourpy on that grid) and
gdal_grid -a linear with gdal_contour, on the same scattered samples, in
one run; reports each one's time, peak memory and RMS error of its surface
against the true surface at the 200 x 200 grid's nodes, and the share of
samples that the network dropped.

  run_tin_bench.py --bench build/bench/bin/tin_bench [--sizes 10000 100000]

The samples lie uniformly at random (seeded) on 0..1000 x 0..1000; their
values are Franke's function on the unit square, scaled to 0..100, and all
three contour it every 5 units. Every run is a process of its own, so its
peak memory is its own; the SciPy time is taken inside its process (without
the interpreter's start and imports), the gdal times include reading and
writing their files.
"""
import argparse
import json
import math
import os
import subprocess
import sys
import tempfile

import numpy as np

from run_scattered_bench import franke, samples, timed, verdict, write_gdal_source

NODES = 200
STEP = 5.0

SCIPY_PEER = r'''
import sys, time, json
import numpy as np
from scipy.interpolate import griddata
import contourpy
data = np.fromfile(sys.argv[1], dtype="<f8").reshape(-1, 3)
query = np.fromfile(sys.argv[2], dtype="<f8").reshape(-1, 2)
nodes, step = int(sys.argv[4]), float(sys.argv[5])
start = time.perf_counter()
z = griddata(data[:, :2], data[:, 2], query, method="linear")
grid = z.reshape(nodes, nodes)
gx, gy = query[:, 0].reshape(nodes, nodes), query[:, 1].reshape(nodes, nodes)
generator = contourpy.contour_generator(gx, gy, np.ma.masked_invalid(grid))
levels = np.arange(np.floor(np.nanmin(grid) / step) * step, np.nanmax(grid) + step, step)
lines = sum(len(generator.lines(level)) for level in levels)
seconds = time.perf_counter() - start
z.astype("<f8").tofile(sys.argv[3])
print(json.dumps({"seconds": seconds, "lines": lines}))
'''


def rms(x, y, z):
    valid = np.isfinite(z)
    error = z[valid] - franke(x[valid], y[valid])
    return float(np.sqrt(np.mean(error ** 2))), int((~valid).sum())


def query_points(bounds):
    xmin, xmax, ymin, ymax = bounds
    # Node centres of gdal_grid's cells, so all three are measured at the same places.
    cx = xmin + (np.arange(NODES) + 0.5) * (xmax - xmin) / NODES
    cy = ymin + (np.arange(NODES) + 0.5) * (ymax - ymin) / NODES
    gx, gy = np.meshgrid(cx, cy)
    return gx.ravel(), gy.ravel()


def run_gdal(folder, x, y, z, bounds):
    vrt = write_gdal_source(folder, x, y, z)
    grid = os.path.join(folder, "grid.tif")
    lines = os.path.join(folder, "lines.shp")
    for suffix in (".shp", ".shx", ".dbf", ".prj"):
        if os.path.exists(lines[:-4] + suffix):
            os.remove(lines[:-4] + suffix)
    xmin, xmax, ymin, ymax = bounds
    grid_s, grid_peak, _ = timed(["gdal_grid", "-q", "-a", "linear:nodata=-9999", "-txe", str(xmin), str(xmax),
                                  "-tye", str(ymin), str(ymax), "-outsize", str(NODES), str(NODES),
                                  "-ot", "Float64", "-of", "GTiff", "-l", "samples", vrt, grid])
    contour_s, contour_peak, _ = timed(["gdal_contour", "-q", "-i", str(STEP), "-snodata", "-9999", grid, lines])
    dump = os.path.join(folder, "grid.envi")
    subprocess.run(["gdal_translate", "-q", "-of", "ENVI", grid, dump], check=True)
    values = np.fromfile(dump, dtype="<f8").reshape(NODES, NODES)[::-1].ravel()  # rows from the bottom
    values[values == -9999.0] = np.nan
    return grid_s + contour_s, max(grid_peak, contour_peak), values


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bench", required=True, help="the tin_bench program")
    parser.add_argument("--python", default="/usr/bin/python3", help="a Python with SciPy and contourpy")
    parser.add_argument("--sizes", type=int, nargs="+", default=[10000, 100000])
    args = parser.parse_args()
    env = dict(os.environ)
    registry = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(args.bench))), "registry")
    env.setdefault("ZCOM_REGISTRY", registry)
    mb = 1024.0 * 1024.0
    results = {}
    failed = []
    with tempfile.TemporaryDirectory() as folder:
        peer = os.path.join(folder, "scipy_peer.py")
        with open(peer, "w") as f:
            f.write(SCIPY_PEER)
        for n in args.sizes:
            x, y, z = samples(n)
            bounds = (x.min(), x.max(), y.min(), y.max())
            qx, qy = query_points(bounds)
            data, query, values = (os.path.join(folder, name) for name in ("samples.bin", "query.bin", "values.bin"))
            np.column_stack([x, y, z]).astype("<f8").tofile(data)
            np.column_stack([qx, qy]).astype("<f8").tofile(query)

            _, peak, out = timed([args.bench, data, query, values, str(STEP)], env)
            ours = json.loads(out)
            ours.update(peak=peak, seconds=ours["build_seconds"] + ours["contour_seconds"])
            ours["rms"], ours["outside"] = rms(qx, qy, np.fromfile(values, dtype="<f8"))

            _, scipy_peak, out = timed([args.python, peer, data, query, values, str(NODES), str(STEP)])
            scipy = json.loads(out)
            scipy.update(peak=scipy_peak)
            scipy["rms"], scipy["outside"] = rms(qx, qy, np.fromfile(values, dtype="<f8"))

            gdal_s, gdal_peak, gdal_values = run_gdal(folder, x, y, z, bounds)
            gdal = {"seconds": gdal_s, "peak": gdal_peak}
            gdal["rms"], gdal["outside"] = rms(qx, qy, gdal_values)
            results[n] = ours

            dropped = 1 - ours["kept"] / n
            print(f"{n:7} samples: TIN build {ours['build_seconds']:7.3f} s + contours {ours['contour_seconds']:6.3f} s, "
                  f"peak {peak / mb:6.1f} MiB, RMS {ours['rms']:.3f}, {ours['triangles']} triangles, "
                  f"{ours['lines']} lines, dropped {100 * dropped:.1f} % of the samples", flush=True)
            print(f"{'':16}SciPy griddata linear + contourpy {scipy['seconds']:7.3f} s, peak {scipy_peak / mb:6.1f} MiB, "
                  f"RMS {scipy['rms']:.3f}", flush=True)
            print(f"{'':16}gdal_grid linear + gdal_contour  {gdal_s:7.3f} s, peak {gdal_peak / mb:6.1f} MiB, "
                  f"RMS {gdal['rms']:.3f}", flush=True)
            for name, other in (("SciPy", scipy["seconds"]), ("gdal", gdal_s)):
                print(f"{'':16}ours / {name} = {ours['seconds'] / other:.3f}")
                if ours["seconds"] >= other:
                    failed.append(f"speed against {name} at {n} samples")
    sizes = sorted(results)
    for small, large in zip(sizes, sizes[1:]):
        growth = results[large]["seconds"] / results[small]["seconds"]
        bound = (large * math.log(large)) / (small * math.log(small))
        print(f"time {large} / {small} samples = {growth:.2f} (n log n: {bound:.2f})")
        if growth > bound:
            failed.append(f"growth {small} -> {large}")
    return verdict(failed)


if __name__ == "__main__":
    sys.exit(main())
