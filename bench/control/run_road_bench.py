#!/usr/bin/python3
"""The whole road of a grid through the control (nodes, Calculate,
ConvertToPolygon, shapefiles) on smooth and noisy grids, on one thread and on
all, beside contourpy's lines and filled contours (serial and threaded) on
the same grids and levels, in one run. The peak memory is also given by
stage: nodes, Calculate, ConvertToPolygon, line file, polygon file.

  run_road_bench.py --bench build/bench/bin/road_bench [--sizes 1000 2000]
                    [--threads N] [--repeat 1]

Every run is a process of its own, so its peak memory is its own; a time is
the least of --repeat runs. Prints a table, the ratios to contourpy, the
growth per size step and the hashes of our lines and polygons, which must
not depend on the thread count, and ends failing with the targets missed:
memory within 100 B a node plus 20 B a line or polygon point, and the time
targets of missed_time_targets.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "contour"))
from run_contour_bench import STEP, grid, levels_of, write_grid  # noqa: E402

MIB = 1024.0 * 1024.0


def contourpy_child(raw, n, mode, threads):
    """Runs in a process of its own: contourpy on the grid file, as JSON."""
    import numpy as np
    from contourpy import contour_generator

    z = np.fromfile(raw, dtype="<f8").reshape(n, n)
    levels = levels_of(z)
    name = "serial" if threads == 1 else "threaded"
    # The threaded generator shares out chunks of the grid: threads × threads of them.
    extra = {} if threads == 1 else {"thread_count": threads, "chunk_count": threads}
    start = time.perf_counter()
    points = 0
    if mode == "lines":
        generator = contour_generator(z=z, name=name, line_type="Separate", **extra)
        for level in levels:
            points += sum(len(line) for line in generator.lines(level))
    else:
        bounds = [float(z.min()) - 1.0] + levels + [float(z.max()) + 1.0]
        generator = contour_generator(z=z, name=name, fill_type="OuterOffset", **extra)
        for lower, upper in zip(bounds[:-1], bounds[1:]):
            pieces, _ = generator.filled(lower, upper)
            points += sum(len(p) for p in pieces)
    seconds = time.perf_counter() - start
    # The high-water mark of this process alone (the rusage maximum survives exec).
    with open("/proc/self/status") as status:
        peak = next(int(line.split()[1]) * 1024 for line in status if line.startswith("VmHWM:"))
    print(json.dumps({"seconds": seconds, "points": points, "peak_bytes": peak}))


def run_child(command, env=None):
    out = subprocess.run(command, check=True, capture_output=True, text=True, env=env)
    return json.loads(out.stdout.strip().splitlines()[-1])


def least(runs, keys):
    best = dict(runs[0])
    for run in runs[1:]:
        for key in keys:
            best[key] = min(best[key], run[key])
    return best


def run_ours(bench, raw, n, threads, repeat, folder):
    env = dict(os.environ)
    registry = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(bench))), "registry")
    env.setdefault("ZCOM_REGISTRY", registry)
    env["ZARVO_THREADS"] = str(threads)
    runs = [run_child([bench, raw, str(n), str(n), str(STEP), folder], env) for _ in range(repeat)]
    return least(runs, ("fill", "calculate", "convert_to_polygon", "line_file", "polygon_file", "peak_bytes"))


def run_contourpy(raw, n, mode, threads, repeat):
    command = [sys.executable, os.path.abspath(__file__), "--contourpy-child", raw, str(n), mode, str(threads)]
    return least([run_child(command) for _ in range(repeat)], ("seconds", "peak_bytes"))


def missed_time_targets(results, lines_of, filled_of, sizes, all_threads):
    """The time targets: on one thread Calculate within 2x contourpy serial on
    the noisy grids and ConvertToPolygon within 2x filled serial; with all
    threads Calculate no slower than contourpy threaded and ConvertToPolygon
    no slower than filled serial; ConvertToPolygon growing at most 4.5x per
    doubling of the side."""
    missed = []

    def check(name, ours, peer, bound):
        if ours > bound * peer:
            missed.append(f"{name} {ours / peer:.2f}x (target {bound}x)")

    for (kind, n, threads), ours in results.items():
        serial = (kind, n, 1)
        if threads == 1:
            if kind == "noisy":
                check(f"{kind} {n} 1 thr Calculate/lines serial", ours["calculate"], lines_of[serial]["seconds"], 2)
            check(f"{kind} {n} 1 thr ConvertToPolygon/filled serial", ours["convert_to_polygon"],
                  filled_of[serial]["seconds"], 2)
        if threads == all_threads and all_threads > 1:
            check(f"{kind} {n} {threads} thr Calculate/lines threaded", ours["calculate"],
                  lines_of[(kind, n, threads)]["seconds"], 1)
            if serial in filled_of:
                check(f"{kind} {n} {threads} thr ConvertToPolygon/filled serial", ours["convert_to_polygon"],
                      filled_of[serial]["seconds"], 1)
    for (kind, n, threads), ours in results.items():
        if (kind, 2 * n, threads) in results:
            check(f"{kind} {threads} thr ConvertToPolygon growth {2 * n}/{n}",
                  results[(kind, 2 * n, threads)]["convert_to_polygon"], ours["convert_to_polygon"], 4.5)
    return missed


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bench", help="the road_bench program")
    parser.add_argument("--sizes", type=int, nargs="+", default=[1000, 2000])
    parser.add_argument("--threads", type=int, default=os.cpu_count() or 1, help="the 'all threads' count")
    parser.add_argument("--repeat", type=int, default=1)
    parser.add_argument("--contourpy-child", nargs=4, help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.contourpy_child:
        raw, n, mode, threads = args.contourpy_child
        contourpy_child(raw, int(n), mode, int(threads))
        return 0
    if not args.bench:
        parser.error("--bench is required")

    results, lines_of, filled_of = {}, {}, {}
    failed = []
    with tempfile.TemporaryDirectory() as folder:
        for kind in ("smooth", "noisy"):
            for n in args.sizes:
                z = grid(n, kind == "noisy")
                raw = write_grid(z, folder, f"{kind}{n}")
                del z
                for threads in sorted({1, args.threads}):
                    ours = run_ours(args.bench, raw, n, threads, args.repeat, folder)
                    lines = run_contourpy(raw, n, "lines", threads, args.repeat)
                    filled = run_contourpy(raw, n, "filled", threads, args.repeat)
                    results[(kind, n, threads)] = ours
                    lines_of[(kind, n, threads)], filled_of[(kind, n, threads)] = lines, filled
                    # The road's output points: its lines' and its polygons'.
                    budget = 100.0 * ours["nodes"] + 20.0 * (ours["points"] + ours["polygon_points"])
                    print(f"{kind:6} {n:5}² {threads:2} thr | ours: nodes {ours['fill']:6.3f} s, "
                          f"Calculate {ours['calculate']:7.3f} s ({ours['points']} points), "
                          f"ConvertToPolygon {ours['convert_to_polygon']:7.3f} s ({ours['polygons']} polygons), "
                          f"shapefiles {ours['line_file']:.3f} + {ours['polygon_file']:.3f} s, "
                          f"peak {ours['peak_bytes'] / MIB:7.0f} MiB "
                          f"({ours['peak_bytes'] / budget:.2f} of 100 B/node + 20 B/line or polygon point; by stage "
                          f"{'/'.join(f'{b / MIB:.0f}' for b in ours['stage_peaks'])} MiB) | "
                          f"contourpy: lines {lines['seconds']:7.3f} s {lines['peak_bytes'] / MIB:5.0f} MiB, "
                          f"filled {filled['seconds']:7.3f} s {filled['peak_bytes'] / MIB:5.0f} MiB | "
                          f"Calculate/lines {ours['calculate'] / lines['seconds']:5.2f}, "
                          f"ConvertToPolygon/filled {ours['convert_to_polygon'] / filled['seconds']:5.2f} | "
                          f"hashes {ours['lines_hash']} {ours['polygons_hash']}", flush=True)
                    if ours["peak_bytes"] > budget:
                        failed.append(f"{kind} {n} {threads} thr memory {ours['peak_bytes'] / budget:.2f}× budget")
                hashes = {(r["lines_hash"], r["polygons_hash"]) for (k, m, _), r in results.items()
                          if (k, m) == (kind, n)}
                if len(hashes) != 1:
                    failed.append(f"{kind} {n}: results depend on the thread count")

    for kind in ("smooth", "noisy"):
        for threads in sorted({1, args.threads}):
            sizes = [n for n in args.sizes if (kind, n, threads) in results]
            for small, large in zip(sizes, sizes[1:]):
                a, b = results[(kind, small, threads)], results[(kind, large, threads)]
                print(f"{kind} {threads:2} thr {large}/{small}: Calculate ×{b['calculate'] / a['calculate']:.2f}, "
                      f"ConvertToPolygon ×{b['convert_to_polygon'] / a['convert_to_polygon']:.2f}, "
                      f"peak ×{b['peak_bytes'] / a['peak_bytes']:.2f} (nodes ×{b['nodes'] / a['nodes']:.2f})")
    failed += missed_time_targets(results, lines_of, filled_of, args.sizes, args.threads)
    if failed:
        print("targets missed: " + "; ".join(failed))
        return 1
    print("time and memory targets met, results the same on every thread count")
    return 0


if __name__ == "__main__":
    sys.exit(main())
