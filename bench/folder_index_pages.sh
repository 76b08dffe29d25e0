#!/usr/bin/env bash
# The folder index window over 10,000 JPEGs without embedded thumbnails (hard
# links to a few distinct 1600 x 1200 pictures, one in five with a comment):
#   paging: time per page of the sheet (thumbnails made at once, page drawn)
#   against vipsthumbnail --size 160x160 on the same page's files;
#   find by comment over the folder against exiftool -fast2 -r -if.
set -euo pipefail
bin="${VP_BENCH_BIN:?run through scripts/bench}"
count="${VP_BENCH_INDEX_FILES:-10000}"
pages="${VP_BENCH_INDEX_PAGES:-10}"
# A command put before each timed run, e.g. "taskset -c 0,1" to pin it.
read -r -a pin <<< "${VP_BENCH_PIN:-}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

mkdir "$work/folder" "$work/vips"
for i in $(seq 0 4); do
  convert -size 1600x1200 "plasma:fractal" -seed "$((300 + i))" -quality 90 "$work/src$i.jpg"
done
cp "$work/src0.jpg" "$work/commented.jpg"
exiftool -q -overwrite_original -UserComment="Kyoto in May" "$work/commented.jpg"
for i in $(seq 0 $((count - 1))); do
  if [ $((i % 5)) -eq 0 ]; then src="$work/commented.jpg"; else src="$work/src$((i % 5)).jpg"; fi
  ln "$src" "$work/folder/$(printf 'p%05d.jpg' "$i")"
done

calc() { awk "BEGIN { printf \"%.3f\", $1 }"; }
now() { date +%s.%N; }

out=$("${pin[@]}" "$bin/folder_index_pages" "$work/folder" "$pages" "Kyoto")
ours_pages=$(echo "$out" | awk '/^pages/ { print $2 }')
ours_find=$(echo "$out" | awk '/^find/ { print $2 }')
found=$(echo "$out" | awk '/^find/ { print $3 }' | tr -d '(')
# vipsthumbnail on each timed page's files, a page at a time.
echo "$out" | awk '/^page / { $1 = ""; print }' > "$work/pages"
s=$(now)
(cd "$work/folder" && "${pin[@]}" bash -c \
  'while read -r files; do vipsthumbnail --size 160x160 -o "$0/%s.jpg" $files; done' \
  "$work/vips" < "$work/pages")
vips_s=$(calc "$(now) - $s")
echo "$pages pages of the sheet: ${ours_pages}s ($(calc "$ours_pages / $pages")s a page)," \
  "vipsthumbnail on the same files ${vips_s}s, ratio $(calc "$ours_pages / $vips_s") (aim: 1.0 or less)"
s=$(now)
exif_found=$("${pin[@]}" exiftool -q -fast2 -r -if '$UserComment =~ /Kyoto/' -p '$FileName' "$work/folder" | wc -l)
exif_s=$(calc "$(now) - $s")
echo "find by comment over $count files: ${ours_find}s ($found found)," \
  "exiftool -fast2 ${exif_s}s ($exif_found found), ratio $(calc "$ours_find / $exif_s") (aim: below 1.0)"
