#!/usr/bin/env bash
# TIFF and BMP on the 24-megapixel picture, one thread, each against its peer
# library in the same process on the same bytes, medians of five interleaved
# repetitions:
#   TIFF strips decoded and encoded by our code and by libtiff (uncompressed,
#   PackBits, LZW), MB/s and ratios;
#   BMP read and written by our document file and by ImageMagick's MagickCore.
set -euo pipefail
bin="${VP_BENCH_BIN:?run through scripts/bench}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$bin/tiff_bmp_bench" --benchmark_min_time=1 --benchmark_repetitions=5 \
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
  --benchmark_format=json >"$work/bench.json"
/usr/bin/python3 - "$work/bench.json" <<'PY'
import json, sys
runs = {b["run_name"]: b["bytes_per_second"] / 1e6 for b in json.load(open(sys.argv[1]))["benchmarks"]
        if "bytes_per_second" in b and b.get("aggregate_name") == "median"}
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
for what in ("read", "write"):
    ours, peer = runs[f"bmp_{what}_ours"], runs[f"bmp_{what}_magick"]
    print(f"BMP {what}: ours {ours:.0f} MB/s, MagickCore {peer:.0f} MB/s, ratio {ours / peer:.2f}")
PY
