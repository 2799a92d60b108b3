#!/usr/bin/env bash
# The main job: builds the toolkit and runs the example host script, which
# writes its results into out/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZARVO_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
mkdir -p out
export ZCOM_REGISTRY="$PWD/$build/registry"
"$build/bin/zarvo-host" --pictures out examples/main.zs
"$build/bin/zarvo-host" examples/regular_grid.zs > out/regular_grid.log
"$build/bin/zarvo-host" examples/plaques.zs > out/plaques.log
echo "wrote out/map.png, out/view3d.png, out/contours.shp, out/polygons.shp, out/streamlines.png, out/regular_grid.png, out/plaques.png and out/plaques.shp"
ogrinfo -ro -so -al out/contours.shp | grep -E "Feature Count|Geometry|:" | head -12
