#!/usr/bin/env bash
# Whole picture downloads (1, 5, 10 MB) through the camera commands from the
# in-process camera simulator: payload throughput as a fraction of the line's
# ceiling and processor time per megabyte. There is no peer tool for the
# camera protocol; the ceiling of the line is the measure.
set -euo pipefail
bin="${VP_BENCH_BIN:?set VP_BENCH_BIN to the folder of the benchmark binaries}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$bin/camlib_download" --benchmark_format=json --benchmark_out="$work/ours.json" --benchmark_out_format=json >/dev/null

python3 - "$work/ours.json" <<'PY'
import json, sys
names = {"BM_Download115200": "serial 115200 baud",
         "BM_Download230400": "serial 230400 baud",
         "BM_DownloadUsb": "USB model 1 MB/s"}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    name, size = b["name"].split("/")[:2]
    print(f"{names.get(name, name):<20} {size:>3} MB   line fraction {b['line_fraction']:6.3f}   "
          f"{b['line_s']:8.1f} s on the line   cpu {b['cpu_ms_per_MB']:7.2f} ms/MB")
PY
