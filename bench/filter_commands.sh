#!/usr/bin/env bash
# The editing filter commands on 24 megapixels beside libvips and ImageMagick;
# the program prints its own ratios.
set -euo pipefail
bin="${VP_BENCH_BIN:?set VP_BENCH_BIN to the folder of the benchmark binaries}"
"$bin/filter_commands_vs_peers" "${VP_BENCH_RUNS:-3}"
