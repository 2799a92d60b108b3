#!/usr/bin/env python3
"""Times CalculateRandom by IIDW (the 12 nearest samples) onto a fine grid,
on one thread and on all, beside gdal_grid linear (one thread and all
processors) and SciPy's griddata (linear) on the same samples and grid
size, in one run; reports each one's best time of several runs, our peak
memory and gridding share, and the hash of our nodes, which must not
depend on the thread count.

  run_iidw_bench.py --bench build/bench/bin/scattered_bench [--samples 10000] [--nodes 1000] [--runs 5]

The samples are those of run_scattered_bench.py (Franke's function on
0..1000 x 0..1000, scaled to 0..100). Our times: CalculateRandom (the
gridding and the contouring of the grid every 5 units, without reading
the samples), contouring the same grid once more, and the gridding alone
(a run's CalculateRandom less its second contouring), each the best of
the runs, as are the peers' times. gdal_grid's times are its whole
process: start, reading the samples, triangulating, gridding and writing
the grid. SciPy's are its griddata call inside its process.
"""
import argparse
import hashlib
import json
import os
import subprocess
import sys
import tempfile

import numpy as np

from run_scattered_bench import NEAR, STEP, run_gdal, samples, timed, verdict, write_gdal_source

SCIPY_PEER = r"""
import sys, time, json
import numpy as np
from scipy.interpolate import griddata
data, n = sys.argv[1], int(sys.argv[2])
xyz = np.fromfile(data, dtype="<f8").reshape(-1, 3)
gx, gy = np.meshgrid(np.linspace(xyz[:, 0].min(), xyz[:, 0].max(), n),
                     np.linspace(xyz[:, 1].min(), xyz[:, 1].max(), n))
start = time.perf_counter()
z = griddata(xyz[:, :2], xyz[:, 2], (gx, gy), method="linear")
print(json.dumps({"seconds": time.perf_counter() - start}))
"""


def best(runs, run):
    """The run with the least time of several."""
    return min((run() for _ in range(runs)), key=lambda r: r["seconds"])


def best_of_ours(runs, run):
    """Our run with the least time of several, with the least gridding time
    (CalculateRandom less the second contouring) and contouring time of
    any of them: other load slows either part of a run on its own."""
    reports = [run() for _ in range(runs)]
    report = min(reports, key=lambda r: r["seconds"])
    report["grid_seconds"] = min(r["seconds"] - r["contour_seconds"] for r in reports)
    report["contour_seconds"] = min(r["contour_seconds"] for r in reports)
    report["hashes"] = {r["sha256"] for r in reports}
    return report


def run_ours(bench, folder, data, nodes, threads, env):
    out = os.path.join(folder, f"nodes-{threads}.bin")
    run_env = dict(env)
    if threads == "all":
        run_env.pop("ZARVO_THREADS", None)
    else:
        run_env["ZARVO_THREADS"] = threads
    # nodes - 1 bins on the longer side give nodes node lines where samples are dense.
    _, _, text = timed([bench, data, out, str(nodes - 1), str(NEAR), str(STEP)], run_env)
    report = json.loads(text)
    with open(out, "rb") as f:
        report["sha256"] = hashlib.sha256(f.read()).hexdigest()
    return report


def run_scipy(data, nodes):
    _, _, text = timed(["/usr/bin/python3", "-c", SCIPY_PEER, data, str(nodes)])
    return json.loads(text.strip().splitlines()[-1])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bench", required=True, help="the scattered_bench program")
    parser.add_argument("--samples", type=int, default=10000)
    parser.add_argument("--nodes", type=int, default=1000, help="node lines on each side")
    parser.add_argument("--runs", type=int, default=5, help="runs of each, the best one counts")
    args = parser.parse_args()
    env = dict(os.environ)
    env.setdefault("ZCOM_REGISTRY", os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(args.bench))),
                                                 "registry"))
    mb = 1024.0 * 1024.0
    with tempfile.TemporaryDirectory() as folder:
        x, y, z = samples(args.samples)
        data = os.path.join(folder, "samples.bin")
        np.column_stack([x, y, z]).astype("<f8").tofile(data)
        vrt = write_gdal_source(folder, x, y, z)
        bounds = (x.min(), x.max(), y.min(), y.max())
        ours = {t: best_of_ours(args.runs, lambda: run_ours(args.bench, folder, data, args.nodes, t, env))
                for t in ("1", "all")}
        gdal = {t: best(args.runs, lambda: run_gdal(folder, vrt, "linear:nodata=-9999", t, bounds, args.nodes))
                for t in ("1", "ALL_CPUS")}
        scipy = best(args.runs, lambda: run_scipy(data, args.nodes))

    print(f"{args.samples} samples onto {args.nodes} x {args.nodes}, best of {args.runs}:")
    for t, r in ours.items():
        print(f"  IIDW {t:>3} thread(s): CalculateRandom {r['seconds']:7.3f} s, gridding {r['grid_seconds']:7.3f} s, "
              f"contouring {r['contour_seconds']:7.3f} s, peak {r['peak_bytes'] / mb:6.1f} MiB, "
              f"{r['rows']} x {r['cols']} nodes, nodes sha256 {r['sha256'][:16]}")
    for t, g in gdal.items():
        print(f"  gdal_grid linear {t:>8}: {g['seconds']:7.3f} s (whole process)")
    print(f"  SciPy griddata linear: {scipy['seconds']:7.3f} s (the call)")
    fastest_gdal = min(g["seconds"] for g in gdal.values())
    for t, r in ours.items():
        print(f"  gridding on {t} thread(s) / gdal_grid linear = {r['grid_seconds'] / fastest_gdal:.3f}, "
              f"/ SciPy griddata = {r['grid_seconds'] / scipy['seconds']:.3f}")

    failed = []
    if len(ours["1"]["hashes"] | ours["all"]["hashes"]) != 1:
        failed.append("nodes differ between runs or thread counts")
    if ours["all"]["grid_seconds"] >= fastest_gdal:
        failed.append("gridding on all threads not faster than gdal_grid linear")
    return verdict(failed)


if __name__ == "__main__":
    sys.exit(main())
