#!/usr/bin/env bash
# Installs every Debian package the project needs, when one is missing.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config make
  libgtest-dev libgmock-dev libbenchmark-dev
  libgdal-dev gdal-bin libshp-dev libfann-dev libtnt-dev libjama-dev
  libgeos-dev libcairo2-dev fonts-dejavu-core
  python3 python3-contourpy python3-numpy python3-scipy python3-skimage locales
  r-cran-gstat
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
# The tests read and write numbers under a locale with a decimal comma.
need_locale=0
locale -a 2>/dev/null | grep -qix "de_DE.utf8" || need_locale=1
[ ${#missing[@]} -eq 0 ] && [ $need_locale -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then sudo="sudo"; elif [ ${#missing[@]} -ne 0 ]; then
    echo "these packages are missing and this is not root: ${missing[*]}" >&2
    exit 1
  else
    echo "no locale de_DE.UTF-8 and this is not root: the tests under a comma locale are skipped" >&2
    exit 0
  fi
fi
if [ ${#missing[@]} -ne 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
if [ $need_locale -eq 1 ]; then
  $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
