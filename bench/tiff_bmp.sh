#!/usr/bin/env bash
# TIFF and BMP on the 24-megapixel picture, one thread:
#   TIFF strips decoded and encoded by our code and by libtiff in the same
#   process on the same bytes (uncompressed, PackBits, LZW), MB/s and ratios;
#   tiffcp copying the same files, for scale;
#   BMP read and written by our document file, and by ImageMagick's convert
#   (whole commands: there is no ImageMagick library to call).
set -euo pipefail
bin="${VP_BENCH_BIN:?run through scripts/bench}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$bin/tiff_bmp_bench" --write-files "$work"

"$bin/tiff_bmp_bench" --benchmark_min_time=1 --benchmark_format=json >"$work/bench.json"
/usr/bin/python3 - "$work/bench.json" <<'PY'
import json, sys
runs = {b["name"]: b["bytes_per_second"] / 1e6 for b in json.load(open(sys.argv[1]))["benchmarks"]
        if "bytes_per_second" in b}
names = {1: "uncompressed", 32773: "PackBits", 5: "LZW"}
for what in ("decode", "encode"):
    for code, label in names.items():
        ours = runs.get(f"tiff_{what}_ours/{code}")
        peer = runs.get(f"tiff_{what}_libtiff/{code}")
        if peer is None:
            continue
        if ours is None:
            print(f"TIFF {what} {label}: libtiff {peer:.0f} MB/s; ours: no {label} {what}r")
        else:
            print(f"TIFF {what} {label}: ours {ours:.0f} MB/s, libtiff {peer:.0f} MB/s, ratio {ours / peer:.2f}")
for code, label in names.items():
    doc = runs.get(f"tiff_document_read/{code}")
    if doc:
        print(f"TIFF document read {label} (file to picture): {doc:.0f} MB/s")
for name in ("bmp_read_ours", "bmp_write_ours"):
    print(f"{name}: {runs[name]:.0f} MB/s")
open(sys.argv[1] + ".bmp", "w").write(f"{runs['bmp_read_ours']} {runs['bmp_write_ours']}\n")
PY

best() {  # best of three wall times of a command, in seconds
  local b=""
  for _ in 1 2 3; do
    local s e
    s=$(date +%s.%N); "$@" >/dev/null 2>&1; e=$(date +%s.%N)
    b=$(awk -v s="$s" -v e="$e" -v b="$b" 'BEGIN { t = e - s; if (b == "" || t < b) print t; else print b }')
  done
  echo "$b"
}
mb=72
for f in big big-packbits big-lzw; do
  t=$(best tiffcp "$work/$f.tif" "$work/copy.tif")
  echo "tiffcp $f.tif (decode + encode, whole command): $(awk "BEGIN { printf \"%.0f\", $mb / $t }") MB/s"
done
read -r ours_read ours_write <"$work/bench.json.bmp"
im_read=$(best convert "$work/big.bmp" -depth 8 "rgb:$work/out.rgb")
im_write=$(best convert -size 6000x4000 -depth 8 "rgb:$work/out.rgb" "bmp3:$work/out.bmp")
awk -v r="$ours_read" -v w="$ours_write" -v ir="$im_read" -v iw="$im_write" -v mb="$mb" 'BEGIN {
  printf "BMP read: ours %.0f MB/s, convert %.0f MB/s (whole command), ratio %.2f\n", r, mb / ir, r / (mb / ir)
  printf "BMP write: ours %.0f MB/s, convert %.0f MB/s (whole command), ratio %.2f\n", w, mb / iw, w / (mb / iw)
}'
