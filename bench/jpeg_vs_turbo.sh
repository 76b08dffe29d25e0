#!/usr/bin/env bash
# The JPEG document file against libjpeg-turbo from memory, in one process
# (bench/jpeg_vs_turbo.cpp prints the ratios).
set -euo pipefail
bin="${VP_BENCH_BIN:?set VP_BENCH_BIN to the folder of the benchmark binaries}"
"$bin/jpeg_vs_turbo"
