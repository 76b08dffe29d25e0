#!/usr/bin/env bash
# The outline of a noisy wand selection (about a million runs at 1/1) on a
# 1000 x 750 image view at 1/4, 1/1 and 4/1: building its runs, the first
# draw at a zoom and each redraw as the dashes march, medians of five.
# A redraw comes ten times a second, so it should stay under 5 ms.
set -euo pipefail
bin="${VP_BENCH_BIN:?set VP_BENCH_BIN to the folder of the benchmark binaries}"
out="$("$bin/selection_outline" --benchmark_format=csv 2>/dev/null)"
echo "$out"
echo "$out" | awk -F, '
  NR == 1 { for (i = 1; i <= NF; ++i) if ($i == "\"runs\"") runcol = i }
  /_median"/ {
    split($1, part, "/")
    name = substr(part[1], 2); zoom = part[2]
    t[name, zoom] = $3
    if (name == "BM_OutlineRunsBuild") runs[zoom] = $runcol
  }
  END {
    split("1/4 1/1 4/1", label, " ")
    for (z = 0; z < 3; ++z) {
      printf "zoom %s, %7d runs: built %7.2f ms, first draw %7.2f ms, redraw %5.2f ms%s\n", label[z + 1], runs[z],
             t["BM_OutlineRunsBuild", z], t["BM_OutlineFirstDraw", z], t["BM_OutlineRedraw", z],
             t["BM_OutlineRedraw", z] < 5 ? "" : " (over 5 ms)"
    }
  }'
