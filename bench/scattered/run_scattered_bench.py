#!/usr/bin/env python3
"""Times CalculateRandom by IIDW (the 12 nearest samples) and gdal_grid's
invdistnn (power 2, 12 points) and invdist (power 2, all points) on the same
scattered samples and a 200 x 200 grid, in one run, and reports each one's
time, peak memory and RMS error against the true surface at its nodes.

  run_scattered_bench.py --bench build/bench/bin/scattered_bench [--sizes 10000 100000]

The samples lie uniformly at random (seeded) on 0..1000 x 0..1000; their
values are Franke's function on the unit square, scaled to 0..100. Every run
is a process of its own, so its peak memory is its own. gdal_grid runs once
on one thread, like the control, and once on all processors; its times
include reading the samples, which the control's time does not. invdistnn
searches a circle that holds about nine times the 12 points on average
(its default radius of 1 would leave most nodes empty, and a circle over the
whole extent makes every node visit every sample).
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

SIDE = 1000.0
NODES = 200  # per side
NEAR = 12
STEP = 5.0


def franke(x, y):
    x, y = x / SIDE, y / SIDE
    f = (0.75 * np.exp(-((9 * x - 2) ** 2 + (9 * y - 2) ** 2) / 4)
         + 0.75 * np.exp(-((9 * x + 1) ** 2) / 49 - (9 * y + 1) / 10)
         + 0.5 * np.exp(-((9 * x - 7) ** 2 + (9 * y - 3) ** 2) / 4)
         - 0.2 * np.exp(-((9 * x - 4) ** 2) - (9 * y - 7) ** 2))
    return f / 1.2219 * 100.0  # the function's maximum on the square is about 1.2219


def samples(n):
    rng = np.random.default_rng(20261227 + n)
    x, y = rng.uniform(0, SIDE, n), rng.uniform(0, SIDE, n)
    return x, y, franke(x, y)


def timed(command, env=None):
    """Runs a command; its wall time and peak resident bytes."""
    start = time.perf_counter()
    process = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    seconds = time.perf_counter() - start
    out, err = process.stdout.read().decode(), process.stderr.read().decode()
    process.stdout.close()
    process.stderr.close()
    if os.waitstatus_to_exitcode(status) != 0:
        raise RuntimeError(f"{command[0]} failed: {err}")
    return seconds, usage.ru_maxrss * 1024, out


def rms(x, y, z):
    error = z - franke(x, y)
    return float(np.sqrt(np.mean(error ** 2)))


def run_control(bench, folder, x, y, z, env):
    data = os.path.join(folder, "samples.bin")
    nodes = os.path.join(folder, "nodes.bin")
    np.column_stack([x, y, z]).astype("<f8").tofile(data)
    # NODES - 1 bins on the longer side give NODES node lines where samples are dense.
    _, peak, out = timed([bench, data, nodes, str(NODES - 1), str(NEAR), str(STEP)], env)
    report = json.loads(out)
    raw = np.fromfile(nodes, dtype="<i4", count=2)
    grid = np.fromfile(nodes, dtype="<f8", offset=8).reshape(-1, 3)
    report.update(peak=peak, rms=rms(grid[:, 0], grid[:, 1], grid[:, 2]), shape=(int(raw[0]), int(raw[1])))
    return report


def write_gdal_source(folder, x, y, z):
    csv = os.path.join(folder, "samples.csv")
    np.savetxt(csv, np.column_stack([x, y, z]), delimiter=",", header="x,y,z", comments="", fmt="%.10g")
    vrt = os.path.join(folder, "samples.vrt")
    with open(vrt, "w") as f:
        f.write(f'<OGRVRTDataSource><OGRVRTLayer name="samples"><SrcDataSource>{csv}</SrcDataSource>'
                '<GeometryType>wkbPoint25D</GeometryType>'
                '<GeometryField encoding="PointFromColumns" x="x" y="y" z="z"/>'
                '</OGRVRTLayer></OGRVRTDataSource>')
    return vrt


def run_gdal(folder, vrt, algorithm, threads, bounds, nodes=NODES):
    out = os.path.join(folder, "grid.envi")
    env = dict(os.environ, GDAL_NUM_THREADS=threads)
    xmin, xmax, ymin, ymax = bounds
    seconds, peak, _ = timed(["gdal_grid", "-q", "-a", algorithm, "-txe", str(xmin), str(xmax),
                              "-tye", str(ymin), str(ymax), "-outsize", str(nodes), str(nodes),
                              "-ot", "Float64", "-of", "ENVI", "-l", "samples", vrt, out], env)
    info = json.loads(subprocess.run(["gdalinfo", "-json", out], check=True, capture_output=True,
                                     text=True).stdout)
    x0, dx, _, y0, _, dy = info["geoTransform"]
    z = np.fromfile(out, dtype="<f8").reshape(nodes, nodes)
    cx = x0 + (np.arange(nodes) + 0.5) * dx
    cy = y0 + (np.arange(nodes) + 0.5) * dy
    gx, gy = np.meshgrid(cx, cy)
    valid = z != -9999.0
    return {"seconds": seconds, "peak": peak, "rms": rms(gx[valid], gy[valid], z[valid]),
            "empty": int((~valid).sum())}


def verdict(failed):
    """Prints the targets missed, or that all were met; the exit status."""
    if failed:
        print("targets missed: " + ", ".join(failed))
        return 1
    print("all targets met")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bench", required=True, help="the scattered_bench program")
    parser.add_argument("--sizes", type=int, nargs="+", default=[10000, 100000])
    args = parser.parse_args()
    env = dict(os.environ)
    registry = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(args.bench))), "registry")
    env.setdefault("ZCOM_REGISTRY", registry)

    mb = 1024.0 * 1024.0
    results = {}
    with tempfile.TemporaryDirectory() as folder:
        for n in args.sizes:
            x, y, z = samples(n)
            control = run_control(args.bench, folder, x, y, z, env)
            bounds = (x.min(), x.max(), y.min(), y.max())
            # A search circle that holds about nine times the points wanted: the
            # 12 nearest are always inside, and the search stays local.
            radius = 3.0 * math.sqrt(NEAR * (bounds[1] - bounds[0]) * (bounds[3] - bounds[2]) / (math.pi * n))
            vrt = write_gdal_source(folder, x, y, z)
            gdal = {}
            for name, algorithm in (("invdistnn", f"invdistnn:power=2:max_points={NEAR}:radius={radius}:nodata=-9999"),
                                    ("invdist", "invdist:power=2:nodata=-9999")):
                for threads in ("1", "ALL_CPUS"):
                    gdal[(name, threads)] = run_gdal(folder, vrt, algorithm, threads, bounds)
            results[n] = (control, gdal)
            print(f"{n:7} samples: CalculateRandom IIDW {control['seconds']:7.3f} s, "
                  f"peak {control['peak'] / mb:6.1f} MiB, RMS {control['rms']:.3f} "
                  f"({control['shape'][0]} x {control['shape'][1]} nodes, {control['lines']} lines)", flush=True)
            for (name, threads), g in gdal.items():
                print(f"{'':16}gdal_grid {name:9} {'1 thread ' if threads == '1' else 'all CPUs '} "
                      f"{g['seconds']:7.3f} s, peak {g['peak'] / mb:6.1f} MiB, RMS {g['rms']:.3f}"
                      f"{'' if not g['empty'] else ', %d empty nodes' % g['empty']}", flush=True)

    failed = []
    for n, (control, gdal) in sorted(results.items()):
        for threads in ("1", "ALL_CPUS"):
            other = gdal[("invdistnn", threads)]["seconds"]
            print(f"{n} samples: CalculateRandom / gdal_grid invdistnn ({threads}) = {control['seconds'] / other:.3f}")
        if control["seconds"] >= gdal[("invdistnn", "1")]["seconds"]:
            failed.append(f"speed at {n} samples")
    sizes = sorted(results)
    for small, large in zip(sizes, sizes[1:]):
        growth = results[large][0]["seconds"] / results[small][0]["seconds"]
        bound = (large * math.log(large)) / (small * math.log(small))
        print(f"time {large} / {small} samples = {growth:.2f} (n log n: {bound:.2f})")
        if growth > bound:
            failed.append(f"growth {small} -> {large}")
    return verdict(failed)


if __name__ == "__main__":
    sys.exit(main())
