#!/usr/bin/env bash
# The folder index's first screen beside vipsthumbnail: a folder of 10,000
# JPEGs (hard links to 200 distinct 12-megapixel pictures), without and with
# embedded thumbnails. Ours: from opening the folder until the first screen
# of small thumbnails is drawn. The headline is the program's own
# "peer-first-screen" line: vips_thumbnail in the same process on exactly
# the pictures of that screen, alternated with ours, at one thread and at
# the machine's count on both sides, and at that count also spread over as
# many callers of vips_thumbnail; both sides' threads printed. "listing" is
# the opening of the folder alone, until its catalog lists every file. The
# vipsthumbnail command below also encodes and writes 49 JPEGs (not the
# same work); it stays as a second figure.
# Then the repaint from cache (aim: under 16 ms) and the sorts of 10,000 per
# mode (aim: under 50 ms) beside the one-by-one insertion.
set -euo pipefail
bin="${VP_BENCH_BIN:?run through scripts/bench}"
count="${VP_BENCH_INDEX_FILES:-10000}"
distinct="${VP_BENCH_INDEX_DISTINCT:-200}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 - "$work" "$distinct" <<'PY'
import sys
import numpy as np
from PIL import Image
out, distinct = sys.argv[1], int(sys.argv[2])
for i in range(distinct):
    r = np.random.default_rng(300 + i)
    small = r.integers(0, 256, (3000 // 64 + 1, 4000 // 64 + 1, 3), dtype=np.uint8)
    Image.fromarray(small).resize((4000, 3000), Image.BICUBIC).save(f"{out}/src{i}.jpg", quality=90)
PY
mkdir "$work/plain" "$work/thumbs" "$work/vips"
for i in $(seq 0 $((count - 1))); do
  ln "$work/src$((i % distinct)).jpg" "$work/plain/$(printf 'p%05d.jpg' "$i")"
done

calc() { awk "BEGIN { printf \"%.3f\", $1 }"; }
now() { date +%s.%N; }

run() {  # folder label
  local out ours list vips_s
  list="$work/shown-$2.txt"
  out=$("$bin/index_first_screen" "$1" "$list")
  echo "$out" | sed 's/^/  /'
  ours=$(echo "$out" | awk '/^first-screen/ { print $2 }')
  rm -rf "$work/vips" && mkdir "$work/vips"
  local s
  s=$(now)
  xargs -a "$list" -d '\n' vipsthumbnail --size 160x160 -o "$work/vips/%s.jpg"
  vips_s=$(calc "$(now) - $s")
  echo "$count JPEGs $2: first screen ${ours}s ($(wc -l < "$list") pictures)," \
    "vipsthumbnail command on them ${vips_s}s, ratio $(calc "$ours / $vips_s")" \
    "(the command also writes JPEGs; the headline is peer-first-screen above)"
}

run "$work/plain" "without thumbnails"

# The same pictures with a 160 x 120 Exif thumbnail embedded.
for i in $(seq 0 $((distinct - 1))); do
  cp "$work/src$i.jpg" "$work/t$i.jpg"
  vipsthumbnail --size 160x120 -o "$work/t$i-thumb.jpg" "$work/src$i.jpg"
  (cd "$work" && exiv2 -it "t$i.jpg")
done
for i in $(seq 0 $((count - 1))); do
  ln "$work/t$((i % distinct)).jpg" "$work/thumbs/$(printf 't%05d.jpg' "$i")"
done
run "$work/thumbs" "with embedded thumbnails"
