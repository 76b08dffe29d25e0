#!/usr/bin/env bash
# 100 in-place quarter turns of a 12-megapixel JPEG beside ImageMagick's
# convert; the program prints the sums and ours / convert.
set -euo pipefail
bin="${VP_BENCH_BIN:?set VP_BENCH_BIN to the folder of the benchmark binaries}"
"$bin/rotate_vs_convert" "${VP_BENCH_FILES:-100}"
