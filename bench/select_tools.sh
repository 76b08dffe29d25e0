#!/usr/bin/env bash
# A magic-wand click and a 2000-point free-hand path on a noisy 12-megapixel
# picture, from the press to the mask and its undo step, beside ImageMagick's
# fuzzy flood fill from the same point of the same pixels (read from and
# written to an uncompressed PPM, which its time includes).
set -euo pipefail
bin="${VP_BENCH_BIN:?set VP_BENCH_BIN to the folder of the benchmark binaries}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
out="$(VP_BENCH_PPM="$work/noisy.ppm" "$bin/select_tools" --benchmark_format=csv 2>/dev/null)"
echo "$out"
best=""
for run in 1 2 3; do
  start=$(date +%s%N)
  convert "$work/noisy.ppm" -fuzz 10% -fill white -draw 'color 2000,1500 floodfill' "$work/filled.ppm"
  end=$(date +%s%N)
  t=$(( (end - start) / 1000000 ))
  if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
done
echo "$out" | awk -F, -v peer="$best" '
  /^"BM_WandClick\/1/ { wand = $3 }
  /^"BM_WandClick\/0/ { wand0 = $3 }
  /^"BM_UndoSnapshot/ { undo = $3 }
  /^"BM_Lasso2000Points/ { lasso = $3 }
  END {
    printf "wand click, feather 1        : %7.1f ms\n", wand
    printf "wand click, feather 0        : %7.1f ms\n", wand0
    printf "its undo step alone          : %7.1f ms\n", undo
    printf "2000-point free-hand path    : %7.1f ms\n", lasso
    printf "convert -fuzz 10%% floodfill  : %7.1f ms (best of 3, with PPM read and write), %.2fx the wand\n", peer, peer / wand
  }'
