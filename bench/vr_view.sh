#!/usr/bin/env bash
# A 640 x 480 view of a 4096 x 800 VR cylinder: our viewer's frame time at
# rest (bilinear) and while dragging (nearest), beside nona rendering the
# same view bilinearly. nona's time includes reading the cylinder and
# writing the view, ours is the rendering alone. Prints milliseconds a frame
# and the ratio (above 1: we are faster).
set -euo pipefail
bin="${VP_BENCH_BIN:?set VP_BENCH_BIN to the folder of the benchmark binaries}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

read -r L H W V hfov pan tilt < <("$bin/vr_view" --write-panorama "$work/cylinder.ppm")
# Our pan p looks at column L (1 - p / 360); the benchmark's pan is 180,
# the cylinder's middle, where nona looks with no yaw. A picture pitched
# down is seen as by a view turned up.
test "${pan%.*}" = 180
cat > "$work/view.pto" <<PTO
p f0 w$W h$V v$hfov n"TIFF" E0 R0
m i5
i w$L h$H f1 v360 y0 p-$tilt r0 n"$work/cylinder.ppm"
PTO
"$bin/vr_view" --benchmark_format=json --benchmark_out="$work/ours.json" \
  --benchmark_out_format=json >/dev/null
hyperfine --style none --warmup 1 --runs 5 --export-json "$work/peer.json" \
  -n nona "nona -m TIFF -o $work/nona $work/view.pto" >/dev/null

python3 - "$work/ours.json" "$work/peer.json" <<'PY'
import json, sys
ours = {b["name"]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
nona_ms = json.load(open(sys.argv[2]))["results"][0]["mean"] * 1000
for name, label in (("BM_VRView/1/real_time", "at rest (bilinear)"),
                    ("BM_VRView/0/real_time", "dragging (nearest)")):
    ms = ours[name]["real_time"]
    print(f"VR view 640x480 {label:20s} ours {ms:7.2f} ms   nona {nona_ms:7.1f} ms   ratio {nona_ms / ms:7.1f}")
PY
