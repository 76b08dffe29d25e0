#!/usr/bin/env bash
# Pixel-type conversion of one 24-megapixel RGB picture beside two peers on the
# same pixels: grey against `vips colourspace ... b-w`, 256 colours (optimal
# palette and error diffusion) against `convert -colors 256 -dither
# FloydSteinberg`. Prints megapixels per second and our speed as a multiple
# of the peer's (above 1: we are faster).
#
# The peers are timed as whole commands. To keep their file work small, vips
# reads and writes its own uncompressed format and ImageMagick binary PPM; the
# time of a plain copy in each tool is shown too, so the share of file work
# can be seen.
set -euo pipefail
bin="${VP_BENCH_BIN:?set VP_BENCH_BIN to the folder of the benchmark binaries}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$bin/convert_bench" --write-ppm "$work/in.ppm"
vips copy "$work/in.ppm" "$work/in.v"
megapixels=24

VP_BENCH_INPUT="$work/in.ppm" "$bin/convert_bench" --benchmark_format=json --benchmark_out="$work/ours.json" \
  --benchmark_out_format=json >/dev/null

hyperfine --style none --warmup 1 --runs 3 --export-json "$work/peers.json" \
  -n vips-bw "vips colourspace $work/in.v $work/out.v b-w" \
  -n vips-copy "vips copy $work/in.v $work/copy.v" \
  -n im-256 "convert $work/in.ppm -dither FloydSteinberg -colors 256 $work/out.ppm" \
  -n im-copy "convert $work/in.ppm $work/copy.ppm" >/dev/null

python3 - "$work/ours.json" "$work/peers.json" "$megapixels" <<'PY'
import json, sys
ours = {b["name"].split("/")[0]: b["MP/s"] for b in json.load(open(sys.argv[1]))["benchmarks"]}
peers = {r["command"]: r["mean"] for r in json.load(open(sys.argv[2]))["results"]}
mp = float(sys.argv[3])
def row(what, mine, peer, copy, peer_name):
    theirs = mp / peers[peer]
    line = f"{what:<34} ours {mine:8.1f} MP/s   {peer_name} {theirs:8.1f} MP/s   ratio {mine / theirs:6.2f}"
    net = peers[peer] - peers[copy]  # the peer's time less its plain copy: its conversion alone, roughly
    if net > 0:
        line += f"   (without file work: {mp / net:8.1f} MP/s, ratio {mine * net / mp:6.2f})"
    print(line)
row("RGB to grey", ours["BM_RgbToGray"], "vips-bw", "vips-copy", "vips b-w")
print(f"{'RGB to bilevel (ordered pattern)':<34} ours {ours['BM_RgbToBilevelPattern']:8.1f} MP/s")
row("RGB to 256 colours (diffusion)", ours["BM_RgbTo256ColoursDiffusion"], "im-256", "im-copy", "convert")
print(f"{'file work alone':<34} vips copy {mp / peers['vips-copy']:8.1f} MP/s   convert copy {mp / peers['im-copy']:8.1f} MP/s")
PY
