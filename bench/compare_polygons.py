#!/usr/bin/python3
"""Filled contours of one noisy 1000 x 1000 grid three ways: the display
component's ConvertToPolygon (on the grid's contour lines), contourpy's
filled contours and gdal_contour -p (cut off after a time limit).

usage: compare_polygons.py BUILD_DIR [gdal_seconds]"""
import os, subprocess, sys, tempfile, time

import contourpy
import numpy as np

build = sys.argv[1]
gdal_limit = float(sys.argv[2]) if len(sys.argv) > 2 else 120
n = 1000
z = np.random.default_rng(1).random((n, n))
levels = [0.35, 0.5, 0.65]
x = np.arange(n, dtype=float)
work = tempfile.mkdtemp()

lines_path = os.path.join(work, "lines.txt")
generator = contourpy.contour_generator(x, x, z, line_type="Separate")
with open(lines_path, "w") as out:
    for level in levels:
        for line in generator.lines(level):
            closed = int((line[0] == line[-1]).all())
            out.write("%g %d %d\n" % (level, closed, len(line)))
            out.write(" ".join("%.6f %.6f" % (p[0], p[1]) for p in line) + "\n")

env = dict(os.environ, ZCOM_REGISTRY=os.path.join(build, "registry"))
ours = subprocess.run([os.path.join(build, "bin", "display_polygons_bench"), lines_path, "0", str(n - 1),
                       "0", str(n - 1), str(z[0, 0])], env=env, capture_output=True, text=True, check=True)
print("display component:", ours.stdout.strip())

filled = contourpy.contour_generator(x, x, z, fill_type="OuterOffset")
bounds = [z.min() - 1] + levels + [z.max() + 1]
start = time.perf_counter()
for lower, upper in zip(bounds[:-1], bounds[1:]):
    filled.filled(lower, upper)
print("contourpy filled: %.3f s" % (time.perf_counter() - start))

grid_path = os.path.join(work, "grid.asc")
with open(grid_path, "w") as out:
    out.write("ncols %d\nnrows %d\nxllcorner -0.5\nyllcorner -0.5\ncellsize 1\n" % (n, n))
    for row in z[::-1]:
        out.write(" ".join("%.6f" % v for v in row) + "\n")
command = ["gdal_contour", "-q", "-p", "-amin", "lo", "-amax", "hi", "-fl"] + [str(v) for v in levels] + \
          [grid_path, os.path.join(work, "gdal.shp")]
start = time.perf_counter()
try:
    subprocess.run(command, timeout=gdal_limit, check=True)
    print("gdal_contour -p: %.3f s" % (time.perf_counter() - start))
except subprocess.TimeoutExpired:
    print("gdal_contour -p: over %g s" % gdal_limit)
