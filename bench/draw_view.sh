#!/usr/bin/env bash
# A zoomed view frame against Qt's scaled drawImage of the visible area, in
# one process (bench/draw_view.cpp prints the ratios).
set -euo pipefail
bin="${VP_BENCH_BIN:?set VP_BENCH_BIN to the folder of the benchmark binaries}"
"$bin/draw_view"
