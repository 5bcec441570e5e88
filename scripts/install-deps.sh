#!/bin/sh
# Installs the Debian packages vx needs, when missing; does nothing once all
# are there.
#   install-deps.sh          the build and the demo (make demo)
#   install-deps.sh test     those and the programs, libraries and Python
#                            modules the tests check our files with (make test)
#   install-deps.sh fuzz     the build and clang with libFuzzer, the sanitizer
#                            runtimes and llvm's coverage tools (make fuzz,
#                            make fuzz-coverage)
#   install-deps.sh --bench  the test list and the peers bench/ times vx
#                            against
#   install-deps.sh --list [test|fuzz|--bench]  prints the list, installs
#                            nothing (scripts/check_deps.py reads it)
#
# One package a line, so that a change adds or removes one line. Every
# library, header, program and Python module the build, the demo or the tests
# use must come from a package named in their list or from one these depend
# on: make test's DependencyCheck (scripts/check_deps.py) fails, naming the
# package, otherwise. The build's list is judged on its own, so a package the
# demo needs cannot hide in the test list.
set -eu

# The build and the demo: compiler, CMake, the benchmark framework (make
# demo builds the benchmarks too), the libraries vx links.
PACKAGES="
cmake
ninja-build
g++
make
pkgconf
python3
bison
libbenchmark-dev
libtiff-dev
libjpeg-dev
libgif-dev
libstb-dev
libglu1-mesa-dev
"
# The tests: their frameworks, the linker that links their hundred
# programs fastest, and the programs, libraries and Python modules they
# check our files with.
TEST_PACKAGES="
libgtest-dev
libgmock-dev
lld
lib3ds-dev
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
strace
"
# make fuzz: clang with libFuzzer and the sanitizer runtimes, llvm's coverage tools.
FUZZ_PACKAGES="
clang
libclang-rt-dev
llvm
"
# bench/: the peers vx is timed against, and the tools that time it.
BENCH_PACKAGES="
time
openctm-tools
valgrind
povray
"

mode="${1:-}"
list_only=0
if [ "$mode" = "--list" ]; then
  list_only=1
  mode="${2:-}"
fi
case "$mode" in
  "") ;;
  test) PACKAGES="$PACKAGES $TEST_PACKAGES" ;;
  fuzz) PACKAGES="$PACKAGES $FUZZ_PACKAGES" ;;
  --bench) PACKAGES="$PACKAGES $TEST_PACKAGES $BENCH_PACKAGES" ;;
  *) echo "install-deps: unknown list '$mode' (test, fuzz or --bench)" >&2; exit 2 ;;
esac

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
