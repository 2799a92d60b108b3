#!/usr/bin/env python3
"""Times the thinning of MatMorpCalSkeleton and scikit-image's skeletonize on
the same mask of random blobs, in one run, and reports both times and their
ratio.

  run_morphology_bench.py --bench build/bench/bin/morphology_bench [--size 2000] [--repeats 5]

The mask is the union of discs with random centres and radii from 3 to 40
cells (seeded), about a third of the grid. Both sides thin the same mask,
read from the same array, and are timed around the thinning alone; the best
and the median of the repeats are reported. The two skeletons come from
different thinning rules, so only their sizes and spot counts are compared.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import time

import numpy as np
from scipy import ndimage
from skimage.morphology import skeletonize


def blob_mask(n, seed=20261227):
    rng = np.random.default_rng(seed)
    mask = np.zeros((n, n), dtype=bool)
    rows, cols = np.ogrid[:n, :n]
    target = n * n / 3
    while mask.sum() < target:
        for _ in range(64):
            r0, c0 = rng.integers(0, n, 2)
            radius = rng.uniform(3, 40)
            box = (slice(max(0, int(r0 - radius)), int(r0 + radius) + 1),
                   slice(max(0, int(c0 - radius)), int(c0 + radius) + 1))
            mask[box] |= (rows[box[0]] - r0) ** 2 + (cols[:, box[1]] - c0) ** 2 <= radius * radius
    return mask


def spots(image):
    return ndimage.label(image, structure=np.ones((3, 3)))[1]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bench", required=True, help="the morphology_bench program")
    parser.add_argument("--size", type=int, default=2000)
    parser.add_argument("--repeats", type=int, default=5)
    args = parser.parse_args()

    mask = blob_mask(args.size)
    with tempfile.TemporaryDirectory() as folder:
        mask_path = os.path.join(folder, "mask.bin")
        skeleton_path = os.path.join(folder, "skeleton.bin")
        mask.astype(np.uint8).tofile(mask_path)
        out = subprocess.run([args.bench, mask_path, str(args.size), str(args.size), str(args.repeats),
                              skeleton_path], check=True, capture_output=True, text=True).stdout
        ours = json.loads(out)
        our_skeleton = np.fromfile(skeleton_path, dtype=np.uint8).reshape(mask.shape).astype(bool)

    times = []
    for _ in range(args.repeats):
        start = time.perf_counter()
        theirs = skeletonize(mask)
        times.append(time.perf_counter() - start)
    times.sort()
    peer = {"best": times[0], "median": times[len(times) // 2], "cells": int(theirs.sum())}

    print(f"mask {args.size} x {args.size}: {int(mask.sum())} set cells in {spots(mask)} spots")
    print(f"MatMorpCalSkeleton thinning: best {ours['best']:.3f} s, median {ours['median']:.3f} s, "
          f"{ours['cells']} skeleton cells in {spots(our_skeleton)} spots, peak {ours['peak'] / 2**20:.0f} MiB")
    print(f"skimage skeletonize:         best {peer['best']:.3f} s, median {peer['median']:.3f} s, "
          f"{peer['cells']} skeleton cells in {spots(theirs)} spots")
    ratio = ours["best"] / peer["best"]
    print(f"ours / skeletonize (best) = {ratio:.3f}, (median) = {ours['median'] / peer['median']:.3f}")
    if ratio > 2.0:
        print("target missed: more than twice skeletonize's time")
        return 1
    print("target met" + (": faster than skeletonize" if ratio < 1.0 else ": within twice skeletonize's time"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
