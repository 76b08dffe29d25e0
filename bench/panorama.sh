#!/usr/bin/env bash
# Four 12-megapixel crops of an enlarged photograph (overlaps of 27 to 33
# percent, rows up to 260 apart) joined by our engine beside the panorama
# peers on the same crops in the same run: cpfind finds the control points,
# their median offsets place the crops (a pure shift, as they were cut),
# nona remaps and enblend blends. Prints each side's time, our offset error
# and the PSNR of both panoramas against the photograph's own region. Then
# the cylindrical projection of one crop beside nona. Also: the longest time
# an automatic join of two crops goes without pumping the dialog's events.
set -euo pipefail
bin="${VP_BENCH_BIN:?set VP_BENCH_BIN to the folder of the benchmark binaries}"
work="$(mktemp -d)"
[ -n "${VP_BENCH_KEEP:-}" ] || trap 'rm -rf "$work"' EXIT
photo="$(find /usr/share/backgrounds/mate/nature -name 'RainDrops.jpg' | head -n 1)"
[ -n "$photo" ] || { echo "panorama.sh: no photograph (mate-backgrounds)"; exit 1; }

# The photograph enlarged 6.5 times (12480 wide), a band of 3400 rows kept.
vips resize "$photo" "$work/big.v" 6.5
vips crop "$work/big.v" "$work/source.v" 0 2200 12480 3400
xs=(40 2940 5640 8440)
ys=(150 0 260 90)
: > "$work/truth.txt"
for i in 0 1 2 3; do
  vips crop "$work/source.v" "$work/c$i.ppm" "${xs[$i]}" "${ys[$i]}" 4000 3000
  vips copy "$work/c$i.ppm" "$work/c$i.tif"
  echo "${xs[$i]} ${ys[$i]}" >> "$work/truth.txt"
done
vips copy "$work/source.v" "$work/source.ppm"

VP_BENCH_DIR="$work" "$bin/panorama_bench" --benchmark_format=json --benchmark_out="$work/ours.json" \
  --benchmark_out_format=json >/dev/null

# The peers: control points, then the crops placed by the median offset of
# each neighbouring pair, remapped (rectilinear onto rectilinear of the same
# focal length, so a centre shift is a pure translation) and blended.
start=$(date +%s.%N)
pto_gen -f 10 -o "$work/p.pto" "$work"/c[0-3].tif >/dev/null 2>&1
cpfind --linearmatch -o "$work/cp.pto" "$work/p.pto" >/dev/null 2>&1
python3 - "$work" <<'PY'
import math, statistics, sys
work = sys.argv[1]
pairs = {}
for line in open(f"{work}/cp.pto"):
    if not line.startswith("c "):
        continue
    v = {w[0]: float(w[1:]) for w in line.split()[1:] if len(w) > 1}
    n, N = int(v["n"]), int(v["N"])
    if N == n + 1:
        pairs.setdefault(n, []).append((v["x"] - v["X"], v["y"] - v["Y"]))
x, y = [0.0], [0.0]
for i in range(3):
    pts = pairs.get(i, [(0.0, 0.0)])
    x.append(x[-1] + statistics.median(p[0] for p in pts))
    y.append(y[-1] + statistics.median(p[1] for p in pts))
w, h = 4000, 3000
left, top = min(x), min(y)
W, H = int(round(max(x) - left)) + w, int(round(max(y) - top)) + h
f = (w / 2) / math.tan(math.radians(5))
v = 2 * math.degrees(math.atan((W / 2) / f))
with open(f"{work}/peer.pto", "w") as o:
    o.write(f'p f0 w{W} h{H} v{v:.9f} n"TIFF_m"\nm i0\n')
    for i in range(4):
        d = W / 2 - (x[i] - left) - w / 2
        e = H / 2 - (y[i] - top) - h / 2
        o.write(f'i w{w} h{h} f0 v10 r0 p0 y0 d{d:.3f} e{e:.3f} n"{work}/c{i}.tif"\n')
with open(f"{work}/peer_place.txt", "w") as o:
    o.write(f"{int(round(top))}\n")
PY
nona -o "$work/peer_" "$work/peer.pto" >/dev/null 2>&1
enblend -o "$work/peer.tif" "$work"/peer_0*.tif >/dev/null 2>&1
peer_time=$(python3 -c "import sys; print(float(sys.argv[2]) - float(sys.argv[1]))" "$start" "$(date +%s.%N)")
vips flatten "$work/peer.tif" "$work/peer.ppm"

# nona's projection of one crop onto the cylinder of our focal length.
python3 - "$work" <<'PY'
import math, sys
work = sys.argv[1]
w, h = 4000, 3000
sensor = 6.64 / math.sqrt(1 + (h / w) ** 2)
fov = 2 * math.degrees(math.atan(sensor / (2 * 5.55)))
f = (w / 2) / math.tan(math.radians(fov / 2))
cw = int(2 * f * math.atan(w / (2 * f)))
with open(f"{work}/cyl.pto", "w") as o:
    o.write(f'p f1 w{cw} h{h} v{math.degrees(cw / f):.9f} n"TIFF"\nm i0\n')
    o.write(f'i w{w} h{h} f0 v{fov:.9f} r0 p0 y0 n"{work}/c0.tif"\n')
PY
hyperfine --style none --runs 3 --export-json "$work/nona.json" \
  "nona -m TIFF -o $work/cyl $work/cyl.pto" >/dev/null

# Scores against the photograph's region: ours keeps the rows every crop
# shares, from the lowest top; the peers' canvas starts at the highest top.
ours_psnr=$("$bin/panorama_bench" --psnr "$work/ours.ppm" "$work/source.ppm" 40 260)
pw=$(vipsheader -f width "$work/peer.ppm")
ow=$(vipsheader -f width "$work/ours.ppm")
vips crop "$work/peer.ppm" "$work/peer_common.ppm" 0 260 "$(( pw < ow ? pw : ow ))" \
  "$(vipsheader -f height "$work/ours.ppm")" || true
peer_psnr=$("$bin/panorama_bench" --psnr "$work/peer_common.ppm" "$work/source.ppm" 40 260 || echo "n/a")

python3 - "$work/ours.json" "$work/nona.json" "$peer_time" "$ours_psnr" "$peer_psnr" <<'PY'
import json, sys
ours = {b["name"].split("/")[0]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
nona = json.load(open(sys.argv[2]))["results"][0]["mean"]
peer_time, ours_psnr, peer_psnr = float(sys.argv[3]), sys.argv[4], sys.argv[5]
s = ours["BM_StitchFourCrops"]
print(f"4 x 12 MP join   ours {s['real_time'] / 1000:7.2f} s  offset error {s['offset_error_px']:.0f} px"
      f"  PSNR {ours_psnr} dB")
print(f"                 cpfind+nona+enblend {peer_time:7.2f} s  PSNR {peer_psnr} dB"
      f"  ratio {peer_time / (s['real_time'] / 1000):5.2f}")
g = ours["BM_JoinEventGap"]
print(f"join of 2 x 12 MP {g['real_time'] / 1000:6.2f} s, longest stretch without handling events"
      f" {g['longest_gap_ms']:.0f} ms")
p = ours["BM_ProjectCylinder"]["real_time"] / 1000
print(f"projection 4000 x 3000   ours {p:6.2f} s   nona {nona:6.2f} s   ratio {nona / p:5.2f}")
PY
