#!/usr/bin/env python3
"""Times every gridding method of CalculateRandom on the same scattered
samples and a 200 x 200 grid, beside the peers of the methods that have one,
in one run, and reports each one's time, peak memory and RMS error against
the true surface at its nodes.

  run_methods_bench.py --bench build/bench/bin/scattered_bench [--sizes 1000 10000]

The samples and the surface are those of run_scattered_bench.py (Franke's
function on 0..1000 x 0..1000, scaled to 0..100). The peers:
- ordinary kriging (12 nearest) beside R gstat's local kriging (nmax = 12)
  with the same linear semivariogram (its slope does not change the weights);
- the local thin-plate spline (50 nearest) beside SciPy's RBFInterpolator
  (thin_plate_spline, 50 neighbours);
- IDW2 (power 2) beside gdal_grid invdist with the same search radius;
- natural neighbour beside SciPy's griddata (linear).
The control's times are those of CalculateRandom, the peers' those of their
gridding call inside their own process; the peaks are whole processes'. The
global methods (CFWAI, the thin-plate spline) solve one dense system of all
samples and run only at the sizes up to --global-limit.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import time

import numpy as np

from run_scattered_bench import NEAR, NODES, STEP, rms, run_gdal, samples, timed, verdict, write_gdal_source

METHODS = ["IIDW", "Cressman", "IDW2", "MShepard", "DQR", "NN", "Kriging", "CFWAI", "CFPAI", "TPS", "LocalTPS"]
GLOBAL = {"CFWAI", "TPS"}
# The neighbours of each method: 12 as the peers of IIDW and kriging, the 50
# of the spline's peer for the local spline.
NEIGHBOURS = {"LocalTPS": 50}
# IDW2's search distance in the run's normalised units: the 1000-unit
# extent maps onto 200, so 10 units are 50 in the samples' own.
IDW2_DISTANCE = 10.0
IDW2_RADIUS = IDW2_DISTANCE * 5.0

PYTHON_PEER = r"""
import sys, time, json
import numpy as np
from scipy.interpolate import RBFInterpolator, griddata
kind, data, out, n = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
xyz = np.fromfile(data, dtype="<f8").reshape(-1, 3)
x0, x1, y0, y1 = xyz[:, 0].min(), xyz[:, 0].max(), xyz[:, 1].min(), xyz[:, 1].max()
gx, gy = np.meshgrid(np.linspace(x0, x1, n), np.linspace(y0, y1, n))
nodes = np.column_stack([gx.ravel(), gy.ravel()])
start = time.perf_counter()
if kind == "rbf":
    z = RBFInterpolator(xyz[:, :2], xyz[:, 2], kernel="thin_plate_spline", neighbors=50)(nodes)
else:
    z = griddata(xyz[:, :2], xyz[:, 2], nodes, method="linear")
seconds = time.perf_counter() - start
np.column_stack([nodes, z]).astype("<f8").tofile(out)
print(json.dumps({"seconds": seconds}))
"""

R_PEER = r"""
args <- commandArgs(trailingOnly = TRUE)
suppressPackageStartupMessages(library(gstat))
n <- as.integer(args[3])
xyz <- matrix(readBin(args[1], "double", n = file.info(args[1])$size / 8, endian = "little"), ncol = 3, byrow = TRUE)
d <- data.frame(x = xyz[, 1], y = xyz[, 2], z = xyz[, 3])
g <- expand.grid(x = seq(min(d$x), max(d$x), length.out = n), y = seq(min(d$y), max(d$y), length.out = n))
t <- system.time(k <- krige(z ~ 1, locations = ~x + y, data = d, newdata = g, model = vgm(1, "Lin", 0),
                            nmax = 12, debug.level = 0))
writeBin(as.vector(t(cbind(g$x, g$y, k$var1.pred))), args[2], endian = "little")
cat(sprintf('{"seconds": %.4f}\n', t[["elapsed"]]))
"""


def grid_rms(path):
    grid = np.fromfile(path, dtype="<f8").reshape(-1, 3)
    valid = np.isfinite(grid[:, 2])
    return rms(grid[valid, 0], grid[valid, 1], grid[valid, 2]), int((~valid).sum())


def run_control(bench, folder, method, data, env):
    nodes = os.path.join(folder, "nodes.bin")
    near = NEIGHBOURS.get(method, NEAR)
    _, peak, out = timed([bench, data, nodes, str(NODES - 1), str(near), str(STEP), method, str(IDW2_DISTANCE)], env)
    report = json.loads(out)
    grid = np.fromfile(nodes, dtype="<f8", offset=8).reshape(-1, 3)
    report.update(peak=peak, rms=rms(grid[:, 0], grid[:, 1], grid[:, 2]))
    return report


def run_peer(command, folder):
    out = os.path.join(folder, "peer.bin")
    _, peak, text = timed(command(out))
    report = json.loads(text.strip().splitlines()[-1])
    report["rms"], report["empty"] = grid_rms(out)
    report["peak"] = peak
    return report


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bench", required=True, help="the scattered_bench program")
    parser.add_argument("--sizes", type=int, nargs="+", default=[1000, 10000])
    parser.add_argument("--global-limit", type=int, default=2000)
    args = parser.parse_args()
    env = dict(os.environ)
    env.setdefault("ZCOM_REGISTRY", os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(args.bench))),
                                                 "registry"))
    mb = 1024.0 * 1024.0
    failed = []
    with tempfile.TemporaryDirectory() as folder:
        for n in args.sizes:
            x, y, z = samples(n)
            data = os.path.join(folder, "samples.bin")
            np.column_stack([x, y, z]).astype("<f8").tofile(data)
            ours = {}
            for method in METHODS:
                if method in GLOBAL and n > args.global_limit:
                    continue
                r = ours[method] = run_control(args.bench, folder, method, data, env)
                print(f"{n:6} samples  {method:9} {r['seconds']:8.3f} s  peak {r['peak'] / mb:7.1f} MiB  "
                      f"RMS {r['rms']:7.3f}  ({r['rows']} x {r['cols']} nodes, {r['messages']} messages)", flush=True)
            peers = {
                "Kriging": ("gstat krige nmax=12",
                            lambda out: ["Rscript", "-e", R_PEER, data, out, str(NODES)]),
                "LocalTPS": ("scipy RBFInterpolator tps k=50",
                             lambda out: [sys.executable, "-c", PYTHON_PEER, "rbf", data, out, str(NODES)]),
                "NN": ("scipy griddata linear",
                       lambda out: [sys.executable, "-c", PYTHON_PEER, "linear", data, out, str(NODES)]),
            }
            for method, (name, command) in peers.items():
                p = run_peer(command, folder)
                print(f"{'':14}{name:31} {p['seconds']:8.3f} s  peak {p['peak'] / mb:7.1f} MiB  RMS {p['rms']:7.3f}"
                      f"{'' if not p['empty'] else '  (%d nodes without value)' % p['empty']}"
                      f"   ours / peer = {ours[method]['seconds'] / p['seconds']:.3f}", flush=True)
                if method in ("Kriging", "LocalTPS"):
                    if ours[method]["seconds"] >= p["seconds"]:
                        failed.append(f"{method} speed at {n}")
                    if ours[method]["rms"] > 1.5 * p["rms"]:
                        failed.append(f"{method} RMS at {n}")
            vrt = write_gdal_source(folder, x, y, z)
            g = run_gdal(folder, vrt, f"invdist:power=2:radius1={IDW2_RADIUS}:radius2={IDW2_RADIUS}:nodata=-9999", "1",
                         (x.min(), x.max(), y.min(), y.max()))
            print(f"{'':14}{'gdal_grid invdist r=' + str(IDW2_RADIUS):31} {g['seconds']:8.3f} s  "
                  f"peak {g['peak'] / mb:7.1f} MiB  RMS {g['rms']:7.3f}"
                  f"{'' if not g['empty'] else '  (%d empty nodes)' % g['empty']}"
                  f"   ours / peer = {ours['IDW2']['seconds'] / g['seconds']:.3f} (its time includes reading)",
                  flush=True)
    return verdict(failed)


if __name__ == "__main__":
    sys.exit(main())
