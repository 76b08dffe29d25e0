#!/usr/bin/env bash
# The image core against libvips in one process on the same picture
# (bench/core_vs_vips.cpp prints the ratios).
set -euo pipefail
bin="${VP_BENCH_BIN:?set VP_BENCH_BIN to the folder of the benchmark binaries}"
"$bin/core_vs_vips"
