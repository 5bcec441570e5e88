#!/bin/sh
# Installs the Debian packages the build and the tests need, when missing.
# Runs before every `make demo` and `make test`; does nothing once all are there.
# `install-deps.sh fuzz` (make fuzz, make fuzz-coverage) adds clang with
# libFuzzer and the sanitizer runtimes, and llvm's coverage tools;
# `install-deps.sh --bench` the peers bench/compare.py times vx against;
# `install-deps.sh --list [fuzz|--bench]` prints the list and installs nothing
# (scripts/check_deps.py reads it).
#
# One package a line, so that a change adds or removes one line. Every
# library, header, program and Python module the build or the tests use must
# come from a package named here or from one these depend on: make test's
# DependencyCheck (scripts/check_deps.py) fails, naming the package, otherwise.
set -eu

# The build: compiler, CMake, test and benchmark frameworks, libraries.
PACKAGES="
cmake
ninja-build
g++
make
pkgconf
python3
bison
libgtest-dev
libgmock-dev
libbenchmark-dev
libtiff-dev
libjpeg-dev
libgif-dev
libstb-dev
libglu1-mesa-dev
lib3ds-dev
"
# Programs and Python modules the tests check our files with.
PACKAGES="$PACKAGES
assimp-utils
admesh
imagemagick
libtiff-tools
netpbm
libjpeg-turbo-progs
python3-ezdxf
python3-lark
gdal-bin
openscenegraph
view3dscene
python3-numpy
povray
ghostscript
python3-scipy
python3-gmsh
libcgal-dev
libembree-dev
giflib-tools
hfsutils
macutils
occt-draw
gmsh
file
binutils
"

mode="${1:-}"
list_only=0
if [ "$mode" = "--list" ]; then
  list_only=1
  mode="${2:-}"
fi
if [ "$mode" = "fuzz" ]; then
  PACKAGES="$PACKAGES clang libclang-rt-dev llvm"
fi
if [ "$mode" = "--bench" ]; then
  PACKAGES="$PACKAGES time openctm-tools valgrind povray"
fi

if [ "$list_only" -eq 1 ]; then
  for p in $PACKAGES; do echo "$p"; done
  exit 0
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
# Two builds started at once wait for each other's dpkg lock instead of failing.
APT="$SUDO apt-get -q -o DPkg::Lock::Timeout=300"
if ! $APT update; then
  echo "install-deps: apt-get update failed" >&2
  exit 1
fi
# shellcheck disable=SC2086
if ! $APT install -y --no-install-recommends $missing; then
  echo "install-deps: apt-get could not install:$missing" >&2
  exit 1
fi
