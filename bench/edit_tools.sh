#!/usr/bin/env bash
# A red-eye click on a 12-megapixel picture, and the free-rotation preview
# beside libvips and ImageMagick in one process (bench/edit_tools.cpp prints
# the times and ratios).
set -euo pipefail
bin="${VP_BENCH_BIN:?set VP_BENCH_BIN to the folder of the benchmark binaries}"
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$bin/edit_tools"
