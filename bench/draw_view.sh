#!/usr/bin/env bash
# A 1920 x 1080 view of a 24-megapixel picture at zoom 1/4, per frame, through
# our display contexts against the floor: one QPainter::drawImage of the same
# picture reduced beforehand. Prints each time as a multiple of the floor's
# (above 1: slower than the floor).
set -euo pipefail
bin="${VP_BENCH_BIN:?set VP_BENCH_BIN to the folder of the benchmark binaries}"
out="$("$bin/draw_view" --benchmark_format=csv 2>/dev/null)"
echo "$out"
echo "$out" | awk -F, '
  /^"BM_FloorDrawImagePreScaled/ { floor = $3 }
  /^"BM_ScreenContextFromMemoryPicture/ { screen = $3 }
  /^"BM_DoubleBufferedFromTiledPicture/ { tiled = $3 }
  END {
    if (floor > 0) {
      printf "floor (drawImage of the reduced picture): %.2f ms a frame\n", floor
      printf "screen context, memory picture          : %.2f ms, %.1fx the floor\n", screen, screen / floor
      printf "double-buffered, tiled picture          : %.2f ms, %.1fx the floor\n", tiled, tiled / floor
    }
  }'
