#!/usr/bin/env bash
# Download all of 50 one-megabyte pictures from the in-process simulated USB
# camera through the program, against the camera library's reads of the same
# pictures in the same run (aim: 1.1 or less).
set -euo pipefail
"${VP_BENCH_BIN:?run through scripts/bench}/camera_download_all" 50 1 "${VP_BENCH_RUNS:-5}"
