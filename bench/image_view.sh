#!/usr/bin/env bash
# Repaints of a 1600 x 1000 image view of a 24-megapixel picture after a
# scroll of one line and after a zoom step, as multiples of the floor: one
# QPainter::drawImage of a picture the size of the view.
set -euo pipefail
bin="${VP_BENCH_BIN:?set VP_BENCH_BIN to the folder of the benchmark binaries}"
out="$("$bin/image_view" --benchmark_format=csv 2>/dev/null)"
echo "$out"
echo "$out" | awk -F, '
  /^"BM_FloorDrawImageOfTheView/ { floor = $3 }
  /^"BM_RepaintAfterScroll/ { scroll = $3 }
  /^"BM_RepaintAfterZoomStep/ { zoom = $3 }
  END {
    if (floor > 0) {
      printf "floor (drawImage of the view)  : %.2f ms\n", floor
      printf "repaint after a scroll of a line: %.2f ms, %.1fx the floor\n", scroll, scroll / floor
      printf "repaint after a zoom step       : %.2f ms, %.1fx the floor\n", zoom, zoom / floor
    }
  }'
