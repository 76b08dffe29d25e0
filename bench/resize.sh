#!/usr/bin/env bash
# Resizing and free rotation of one 24-megapixel RGB picture beside two peers
# on the same pixels: to 1920 and to 160 wide against `vips resize` (nearest
# and linear kernels) and `convert -sample`; a turn of 30 degrees against
# `vips rotate` (330 degrees anticlockwise) and `convert -rotate`. Prints megapixels of the source per
# second and our speed as a multiple of the peer's (above 1: we are faster).
#
# The peers are timed as whole commands. To keep their file work small, vips
# reads and writes its own uncompressed format and ImageMagick binary PPM; the
# time of a plain copy in each tool is shown too, so the share of file work
# can be seen.
set -euo pipefail
bin="${VP_BENCH_BIN:?set VP_BENCH_BIN to the folder of the benchmark binaries}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$bin/resize_bench" --write-ppm "$work/in.ppm"
vips copy "$work/in.ppm" "$work/in.v"
megapixels=24

VP_BENCH_INPUT="$work/in.ppm" "$bin/resize_bench" --benchmark_format=json --benchmark_out="$work/ours.json" \
  --benchmark_out_format=json >/dev/null

hyperfine --style none --warmup 1 --runs 3 --export-json "$work/peers.json" \
  -n vips-nearest-1920 "vips resize $work/in.v $work/o1.v 0.32 --kernel nearest" \
  -n vips-linear-1920 "vips resize $work/in.v $work/o2.v 0.32 --kernel linear" \
  -n vips-nearest-160 "vips resize $work/in.v $work/o3.v 0.026666667 --kernel nearest" \
  -n vips-linear-160 "vips resize $work/in.v $work/o4.v 0.026666667 --kernel linear" \
  -n vips-rotate "vips rotate $work/in.v $work/o5.v 330" \
  -n vips-copy "vips copy $work/in.v $work/copy.v" \
  -n im-sample-1920 "convert $work/in.ppm -sample 1920x1280! $work/o1.ppm" \
  -n im-sample-160 "convert $work/in.ppm -sample 160x106! $work/o2.ppm" \
  -n im-rotate "convert $work/in.ppm -rotate 30 $work/o3.ppm" \
  -n im-copy "convert $work/in.ppm $work/copy.ppm" >/dev/null

python3 - "$work/ours.json" "$work/peers.json" "$megapixels" <<'PY'
import json, sys
ours = {b["name"].split("/")[0]: b["MP/s"] for b in json.load(open(sys.argv[1]))["benchmarks"]}
peers = {r["command"]: r["mean"] for r in json.load(open(sys.argv[2]))["results"]}
mp = float(sys.argv[3])
def row(what, mine, peer, copy):
    theirs = mp / peers[peer]
    line = f"{what:<26} ours {mine:8.1f} MP/s   {peer:<18} {theirs:8.1f} MP/s   ratio {mine / theirs:6.2f}"
    net = peers[peer] - peers[copy]  # the peer's time less its plain copy: the operation alone, roughly
    if net > 0:
        line += f"   (without file work: ratio {mine * net / mp:6.2f})"
    print(line)
for width in ("1920", "160"):
    row(f"nearest to {width} wide", ours[f"BM_ResizeNearest{width}"], f"vips-nearest-{width}", "vips-copy")
    row(f"nearest to {width} wide", ours[f"BM_ResizeNearest{width}"], f"im-sample-{width}", "im-copy")
    row(f"bilinear to {width} wide", ours[f"BM_ResizeBilinear{width}"], f"vips-linear-{width}", "vips-copy")
row("rotate by 30 degrees", ours["BM_Rotate30"], "vips-rotate", "vips-copy")
row("rotate by 30 degrees", ours["BM_Rotate30"], "im-rotate", "im-copy")
print(f"{'file work alone':<26} vips copy {mp / peers['vips-copy']:8.1f} MP/s   convert copy {mp / peers['im-copy']:8.1f} MP/s")
PY
