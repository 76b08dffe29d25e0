#!/usr/bin/env bash
# The 7 x 7 blur over 45 megapixels on the tiled memory, unlimited and held to
# 64 MB, against the same work on a memory picture; prints the ratios. Read as
# JSON: the tiled cases report spill counters the memory picture has not, which
# the CSV reporter cannot put in one table.
set -euo pipefail
bin="${VP_BENCH_BIN:?set VP_BENCH_BIN to the folder of the benchmark binaries}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$bin/tmm_blur" --benchmark_format=json --benchmark_out="$work/ours.json" \
  --benchmark_out_format=json >/dev/null

python3 - "$work/ours.json" <<'PY'
import json, sys
runs = {b["name"].split("/iterations")[0]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
mem = runs["BlurMemory"]["real_time"]
for name, what in (("BlurMemory", "memory picture"),
                   ("BlurTiled/1024", "tiled, nothing spills"),
                   ("BlurTiled/64", "tiled, held to 64 MB")):
    b = runs[name]
    line = f"{what:<22}: {b['real_time']:8.1f} ms, {b['Mpixel/s']:6.1f} Mpixel/s"
    if name != "BlurMemory":
        line += (f", {b['real_time'] / mem:5.2f}x the memory picture"
                 f", {b['evictions']:.0f} evictions, {b['spill_MB']:.0f} MB spilled"
                 f" ({b['spill_MB/s']:.0f} MB/s)")
    print(line)
PY
