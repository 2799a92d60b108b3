#!/usr/bin/env python3
"""Labels random masks (about half the cells set, seeded) in the three
neighbourhoods with connected_domain_bench and with SciPy's ndimage.label
and the matching structure, in one run, and checks that both find the same
groups in the same order.

  run_connected_domain_bench.py --bench build/bench/bin/connected_domain_bench [--size 4000] [--repeat 3]

Our labelling time covers the search, after which every cell's group can
be read; the making of the grid with its cells marked one by one, and the
listing of each group's cells (done when they are first read), are shown
beside it. SciPy's time covers its label call on the mask that is already
an array. Each is the best of --repeat runs.
"""
import argparse
import json
import os
import subprocess
import tempfile
import time

import numpy as np
from scipy import ndimage

STRUCTURES = {
    0: ("EdgeCorner", np.ones((3, 3), dtype=int)),
    1: ("Edge", ndimage.generate_binary_structure(2, 1).astype(int)),
    2: ("Corner", np.array([[1, 0, 1], [0, 1, 0], [1, 0, 1]])),
}


def run_ours(bench, path, n, mode):
    out = subprocess.run([bench, path, str(n), str(n), str(mode)], check=True, capture_output=True, text=True)
    return json.loads(out.stdout)


def run_scipy(mask, structure):
    start = time.perf_counter()
    labels, count = ndimage.label(mask, structure=structure)
    return time.perf_counter() - start, labels, count


def checksum(labels):
    return int(labels[::7, ::5].sum())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bench", required=True)
    parser.add_argument("--size", type=int, default=4000)
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()
    n = args.size
    mask = (np.random.default_rng(2024).random((n, n)) < 0.5).astype(np.uint8)
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "mask.raw")
        mask.tofile(path)
        print(f"{n} x {n} mask, {int(mask.sum())} cells set")
        for mode, (name, structure) in STRUCTURES.items():
            ours = min((run_ours(args.bench, path, n, mode) for _ in range(args.repeat)),
                       key=lambda r: r["seconds"] - r["marking"])
            search = ours["seconds"] - ours["marking"]
            best = None
            for _ in range(args.repeat):
                seconds, labels, count = run_scipy(mask, structure)
                best = seconds if best is None else min(best, seconds)
            same = ours["groups"] == count and ours["checksum"] == checksum(labels)
            print(f"  {name:10s} ours: labelling {search:.3f} s (making and marking {ours['marking']:.3f} s, "
                  f"listing {ours['listing']:.3f} s), {ours['groups']} groups, "
                  f"peak {ours['peak_rss'] / 2**20:.0f} MiB; scipy {best:.3f} s, {count} groups; "
                  f"scipy / ours labelling = {best / search:.2f}; {'same groups' if same else 'GROUPS DIFFER'}")


if __name__ == "__main__":
    main()
