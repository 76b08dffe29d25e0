#!/usr/bin/env bash
# Movie writing beside ffmpeg on the same pixels: 100 prepared 640 x 480
# frames to a movie of JPEG frames against `ffmpeg -c:v mjpeg`, and an
# 8000 x 1200 panorama to a VR movie on 1 and 4 threads against
# `ffmpeg -c:v cinepak -g 1` on its strips. ffmpeg reads raw RGB, so its file
# work is small. Prints our rate and the ratio (above 1: we are faster).
set -euo pipefail
bin="${VP_BENCH_BIN:?set VP_BENCH_BIN to the folder of the benchmark binaries}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$bin/movies_bench" --write-frames "$work/frames.rgb"
read -r sw sh sn < <("$bin/movies_bench" --write-strips "$work/strips.rgb")
"$bin/movies_bench" --benchmark_format=json --benchmark_out="$work/ours.json" \
  --benchmark_out_format=json >/dev/null

hyperfine --style none --warmup 1 --runs 3 --export-json "$work/peers.json" \
  -n mjpeg "ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt rgb24 -s 640x480 -r 15 -i $work/frames.rgb -c:v mjpeg -q:v 8 $work/peer.mov" \
  -n cinepak "ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt rgb24 -s ${sw}x${sh} -i $work/strips.rgb -c:v cinepak -g 1 $work/peer-vr.mov" \
  >/dev/null

python3 - "$work/ours.json" "$work/peers.json" <<'PY'
import json, sys
ours = {b["name"]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
peers = {r["command"]: r["mean"] for r in json.load(open(sys.argv[2]))["results"]}
fps = ours["BM_MovieFromFrames/real_time"]["frames/s"]
peer_fps = 100 / peers["mjpeg"]
print(f"100 frames to a movie     ours {fps:8.1f} frames/s   ffmpeg mjpeg {peer_fps:8.1f} frames/s   ratio {fps / peer_fps:6.2f}")
peer_mps = 9.6 / peers["cinepak"]
for threads in (1, 4):
    mps = ours[f"BM_VRMovie/{threads}/real_time"]["MP/s"]
    print(f"VR movie, {threads} thread(s)     ours {mps:8.2f} MP/s       ffmpeg cinepak {peer_mps:8.2f} MP/s   ratio {mps / peer_mps:6.2f}")
PY
