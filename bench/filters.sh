#!/usr/bin/env bash
# Pixel filters over a 24-megapixel RGB picture: ours (through the filtered
# view and a block copy, bench/filters_bench.cpp) beside vips and ImageMagick
# on the same picture, one thread each and the tools at their default thread
# count. Prints our time over each peer's (below 1: we are faster). The tools'
# times include loading and saving their native formats (.v, .mpc); their
# plain copies are listed for scale.
set -euo pipefail
bin="${VP_BENCH_BIN:?run through scripts/bench}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$bin/filters_bench" --write-ppm="$work/in.ppm"
vips copy "$work/in.ppm" "$work/in.v"
convert "$work/in.ppm" "$work/in.mpc"
printf '3 3 1 128\n-1 0 0\n0 0 0\n0 0 1\n' > "$work/emboss.mat"

"$bin/filters_bench" --benchmark_format=json --benchmark_out="$work/ours.json" \
  --benchmark_out_format=json --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true >/dev/null

# name | our benchmark | peer command
peers=(
  "copy (vips)|BM_Copy|vips copy $work/in.v $work/out.v"
  "copy (convert)|BM_Copy|convert $work/in.mpc $work/out.mpc"
  "gaussian 7x7 vs vips gaussblur|BM_Gaussian7|vips gaussblur $work/in.v $work/out.v 1.2 --precision integer"
  "gaussian 7x7 vs convert -gaussian-blur|BM_Gaussian7|convert $work/in.mpc -gaussian-blur 3x1.2 $work/out.mpc"
  "sharpen 5x5 vs vips sharpen|BM_Sharpen5|vips sharpen $work/in.v $work/out.v"
  "3x3 emboss vs vips conv|BM_Convolve3|vips conv $work/in.v $work/out.v $work/emboss.mat --precision integer"
  "3x3 emboss vs convert -morphology|BM_Convolve3|convert $work/in.mpc -define convolve:bias=50% -morphology Convolve 3x3:1,0,0,0,0,0,0,0,-1 $work/out.mpc"
  "sobel outline vs vips sobel|BM_Sobel|vips sobel $work/in.v $work/out.v"
  "hsv desaturate vs convert -modulate|BM_Hsv|convert $work/in.mpc -modulate 100,0 $work/out.mpc"
)

for threads in 1 default; do
  cmds=()
  for p in "${peers[@]}"; do cmds+=("${p##*|}"); done
  if [ "$threads" = 1 ]; then
    export VIPS_CONCURRENCY=1 MAGICK_THREAD_LIMIT=1
  else
    unset VIPS_CONCURRENCY MAGICK_THREAD_LIMIT
  fi
  hyperfine --style none --warmup 1 --runs 3 --export-json "$work/peers-$threads.json" \
    "${cmds[@]}" >/dev/null 2>&1
done

python3 - "$work" "${peers[@]}" <<'PY'
import json, sys
work, peers = sys.argv[1], sys.argv[2:]
ours = {}
for b in json.load(open(f"{work}/ours.json"))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        # ms -> s; names carry the benchmark's options after a '/'
        ours[b["run_name"].split("/")[0]] = (b["cpu_time"] / 1000.0, b["real_time"] / 1000.0)
runs = {t: json.load(open(f"{work}/peers-{t}.json"))["results"] for t in ("1", "default")}
print(f"{'24 MP RGB, seconds':42} {'ours cpu':>8} {'peer cpu':>8} {'ratio':>6}"
      f" {'ours wall':>9} {'peer wall':>9} {'ratio':>6}")
for i, p in enumerate(peers):
    name, bench, _ = p.split("|", 2)
    one = runs["1"][i]
    peer_cpu = one["user"] + one["system"]  # means over the runs
    peer_wall = runs["default"][i]["median"]
    cpu, wall = ours[bench]
    print(f"{name:42} {cpu:8.3f} {peer_cpu:8.3f} {cpu/peer_cpu:6.2f}"
          f" {wall:9.3f} {peer_wall:9.3f} {wall/peer_wall:6.2f}")
PY
