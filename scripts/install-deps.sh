#!/bin/sh
# Installs the Debian packages the build and the tests need, when missing.
# Runs before every `make demo` and `make test`; does nothing once all are there.
# `install-deps.sh fuzz` (make fuzz, make fuzz-coverage) adds clang with
# libFuzzer and the sanitizer runtimes, and llvm's coverage tools;
# `install-deps.sh --bench` the peers bench/compare.py times vx against.
set -eu

PACKAGES="cmake ninja-build g++ make python3 bison libgtest-dev libgmock-dev libbenchmark-dev \
libtiff-dev libjpeg-dev libstb-dev libglu1-mesa-dev assimp-utils admesh \
imagemagick libtiff-tools netpbm libjpeg-turbo-progs python3-ezdxf gdal-bin lib3ds-dev \
openscenegraph view3dscene python3-numpy python3-scipy giflib-tools hfsutils macutils file"
if [ "${1:-}" = "fuzz" ]; then
  PACKAGES="$PACKAGES clang libclang-rt-dev llvm"
fi
if [ "${1:-}" = "--bench" ]; then
  PACKAGES="$PACKAGES time openctm-tools"
fi

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0

echo "Installing missing packages:$missing"
if [ "$(id -u)" -eq 0 ]; then
  SUDO=""
elif command -v sudo >/dev/null 2>&1; then
  SUDO="sudo"
else
  echo "install-deps: need root or sudo to install:$missing" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
# shellcheck disable=SC2086
$SUDO apt-get install -y -q --no-install-recommends $missing
