#!/usr/bin/env bash
# A 5 MB picture read through the camera link from the in-process camera
# simulator: payload throughput as a fraction of the line's ceiling, and
# processor time per megabyte. There is no peer tool for the camera protocol;
# the ceiling of the line is the measure.
set -euo pipefail
bin="${VP_BENCH_BIN:?set VP_BENCH_BIN to the folder of the benchmark binaries}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$bin/camlib_read" --benchmark_format=json --benchmark_out="$work/ours.json" --benchmark_out_format=json >/dev/null

python3 - "$work/ours.json" <<'PY'
import json, sys
names = {"BM_Serial115200": "serial 115200 baud, 2 KB blocks",
         "BM_Serial230400": "serial 230400 baud, 2 KB blocks",
         "BM_Usb32K": "USB model 1 MB/s, 32 KB blocks"}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    name = b["name"].split("/")[0]
    print(f"{names.get(name, name):<34} line fraction {b['line_fraction']:6.3f}   "
          f"{b['line_s_per_read']:7.1f} s on the line   cpu {b['cpu_ms_per_MB']:7.2f} ms/MB "
          f"(library alone {b['host_cpu_ms_per_MB']:5.2f} ms/MB, the rest is the simulator)")
PY
