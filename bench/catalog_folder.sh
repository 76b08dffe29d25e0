#!/usr/bin/env bash
# The folder catalog server beside vipsthumbnail and exiv2 on the same folder
# of 1,000 large JPEGs (hard links to a few distinct pictures):
#   without embedded thumbnails, time until the count is known and until every
#   thumbnail is made, ratio to vipsthumbnail --size 160x160;
#   with embedded 160 x 120 thumbnails, ratio to exiv2 -et.
set -euo pipefail
bin="${VP_BENCH_BIN:?run through scripts/bench}"
count="${VP_BENCH_CATALOG_FILES:-1000}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 - "$work" <<'PY'
import sys
import numpy as np
from PIL import Image
out = sys.argv[1]
def picture(w, h, seed):
    r = np.random.default_rng(seed)
    small = r.integers(0, 256, (h // 64 + 1, w // 64 + 1, 3), dtype=np.uint8)
    base = Image.fromarray(small).resize((w, h), Image.BICUBIC)
    noise = r.integers(-12, 13, (h, w, 3))
    return Image.fromarray(np.clip(np.asarray(base, dtype=np.int16) + noise, 0, 255).astype(np.uint8))
for i in range(8):
    picture(4000, 3000, 200 + i).save(f"{out}/src{i}.ppm")
PY
mkdir "$work/plain" "$work/thumbs" "$work/vips"
for i in $(seq 0 7); do cjpeg -quality 90 -outfile "$work/src$i.jpg" "$work/src$i.ppm"; done
for i in $(seq 0 $((count - 1))); do
  ln "$work/src$((i % 8)).jpg" "$work/plain/$(printf 'p%04d.jpg' "$i")"
done

calc() { awk "BEGIN { printf \"%.3f\", $1 }"; }
now() { date +%s.%N; }

out=$("$bin/catalog_folder_bench" "$work/plain")
ours_count=$(echo "$out" | awk '/^count/ { print $2 }')
ours_thumbs=$(echo "$out" | awk '/^thumbnails/ { print $2 }')
ours_now=$(echo "$out" | awk '/^at-once/ { print $2 }')
s=$(now)
vipsthumbnail --size 160x160 -o "$work/vips/%s.jpg" "$work"/plain/*.jpg
vips_s=$(calc "$(now) - $s")
echo "$count JPEGs without thumbnails: count known after ${ours_count}s;" \
  "thumbnails ${ours_thumbs}s (count + thumbnails $(calc "$ours_count + $ours_thumbs")s)," \
  "vipsthumbnail ${vips_s}s, ratio $(calc "($ours_count + $ours_thumbs) / $vips_s") (aim: 1.0 or less);" \
  "made at once at normal priority ${ours_now}s, ratio $(calc "($ours_count + $ours_now) / $vips_s")"

# The same pictures with the vips thumbnail embedded as their Exif thumbnail.
for i in $(seq 0 7); do
  cp "$work/src$i.jpg" "$work/t$i.jpg"
  cp "$work/vips/$(printf 'p%04d.jpg' "$i")" "$work/t$i-thumb.jpg"
  (cd "$work" && exiv2 -it "t$i.jpg")
done
for i in $(seq 0 $((count - 1))); do
  ln "$work/t$((i % 8)).jpg" "$work/thumbs/$(printf 't%04d.jpg' "$i")"
done
out=$("$bin/catalog_folder_bench" "$work/thumbs")
ours_count=$(echo "$out" | awk '/^count/ { print $2 }')
ours_thumbs=$(echo "$out" | awk '/^thumbnails/ { print $2 }')
ours_now=$(echo "$out" | awk '/^at-once/ { print $2 }')
mkdir "$work/exiv2"
s=$(now)
exiv2 -et -l "$work/exiv2" "$work"/thumbs/*.jpg >/dev/null 2>&1 || true
exiv2_s=$(calc "$(now) - $s")
echo "$count JPEGs with embedded thumbnails: count ${ours_count}s, thumbnails ${ours_thumbs}s," \
  "exiv2 -et ${exiv2_s}s, ratio $(calc "($ours_count + $ours_thumbs) / $exiv2_s") (aim: 1.0 or less);" \
  "at once ${ours_now}s, ratio $(calc "($ours_count + $ours_now) / $exiv2_s")"
