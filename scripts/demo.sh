#!/bin/sh
# Runs the demo against an optimised build tree ($1).
set -eu
build="${1:-build/release}"
"$build/tools/lx_demo"
