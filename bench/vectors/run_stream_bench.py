#!/usr/bin/env python3
"""Times stream lines and arrows of a field of four vortices on an n × n
grid over the unit square: stream_bench (tracing from the regular seeds and
arrow polygons of an 8-vertex model) beside matplotlib's streamplot and
quiver on the same field, in one run.

  run_stream_bench.py --bench build/bench/bin/stream_bench [--n 500] [--arrows 10000]

streamplot runs at several densities, so that one of them draws about as
many lines as the traced field holds; only the call is timed (the Agg
canvas is not drawn).
"""
import argparse
import json
import subprocess
import time

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

CENTRES = [(0.3, 0.3, 1), (0.7, 0.3, -1), (0.3, 0.7, -1), (0.7, 0.7, 1)]


def vortices(x, y):
    u = np.zeros_like(x)
    v = np.zeros_like(x)
    for cx, cy, s in CENTRES:
        dx, dy = x - cx, y - cy
        w = s * np.exp(-(dx * dx + dy * dy) / 0.02)
        u += -dy * w
        v += dx * w
    return u, v


def best_of(runs, call):
    best = None
    for _ in range(runs):
        start = time.perf_counter()
        result = call()
        seconds = time.perf_counter() - start
        best = seconds if best is None else min(best, seconds)
    return best, result


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bench", required=True)
    parser.add_argument("--n", type=int, default=500)
    parser.add_argument("--density", type=int, default=30)
    parser.add_argument("--arrows", type=int, default=10000)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()

    ours = None
    for _ in range(args.runs):
        out = subprocess.run([args.bench, str(args.n), str(args.density), str(args.arrows)],
                             check=True, capture_output=True, text=True).stdout
        run = json.loads(out)
        if ours is None or run["trace_seconds"] < ours["trace_seconds"]:
            ours = run
    print(f"stream_bench  n={args.n} seeds density {args.density}: {ours['lines']} lines, "
          f"{ours['points']} points in {ours['trace_seconds']:.3f} s; "
          f"{ours['arrows']} arrows in {ours['arrow_seconds'] * 1000:.2f} ms")

    t = np.linspace(0.0, 1.0, args.n)
    x, y = np.meshgrid(t, t)
    u, v = vortices(x, y)
    for density in (1, 2, 4, 8):
        fig, ax = plt.subplots()
        seconds, result = best_of(args.runs, lambda: ax.streamplot(t, t, u, v, density=density))
        # One segment per step, and one arrow per line.
        segments = len(result.lines.get_segments())
        lines = len(result.arrows.get_paths())
        plt.close(fig)
        print(f"streamplot    density {density}: {lines} lines, {segments} segments in {seconds:.3f} s; "
              f"ratio to stream_bench {seconds / ours['trace_seconds']:.2f}")

    side = int(np.ceil(np.sqrt(args.arrows)))
    k = np.arange(args.arrows)
    ax_, ay_ = (k % side + 0.5) / side, (k // side + 0.5) / side
    au, av = vortices(ax_, ay_)
    fig, ax = plt.subplots()
    seconds, _ = best_of(args.runs, lambda: ax.quiver(ax_, ay_, au, av))
    fig.canvas.draw()  # quiver builds its polygons when drawn
    start = time.perf_counter()
    fig.canvas.draw()
    drawn = time.perf_counter() - start
    plt.close(fig)
    print(f"quiver        {args.arrows} arrows: {seconds * 1000:.2f} ms to add, {drawn * 1000:.1f} ms to draw; "
          f"ratio (add + draw) to stream_bench {(seconds + drawn) / ours['arrow_seconds']:.1f}")


if __name__ == "__main__":
    main()
