#!/usr/bin/env bash
# The 7 x 7 blur over 45 megapixels on the tiled memory, unlimited and held to
# 64 MB, against the same work on a memory picture; prints the ratios.
set -euo pipefail
out="$("$VP_BENCH_BIN/tmm_blur" --benchmark_format=csv 2>/dev/null)"
echo "$out"
echo "$out" | awk -F, '
  /^"BlurMemory/ { mem = $3 }
  /^"BlurTiled\/1024/ { big = $3; bigev = $0 }
  /^"BlurTiled\/64/ { small = $3 }
  END {
    if (mem > 0) {
      printf "tiled, nothing spills : %.2fx the memory picture\n", big / mem
      printf "tiled, held to 64 MB  : %.2fx the memory picture\n", small / mem
    }
  }'
