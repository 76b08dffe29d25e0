#!/usr/bin/env bash
# The JPEG document file beside djpeg/cjpeg and vipsthumbnail on the same files:
#   decode + encode of a 24-megapixel picture, ratio to djpeg + cjpeg;
#   reduced pictures of 40 large files without thumbnails, ratio to vipsthumbnail;
#   embedded thumbnails, files per second.
set -euo pipefail
bin="${VP_BENCH_BIN:?run through scripts/bench}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Test pictures: smooth colour with texture, as photos have.
/usr/bin/python3 - "$work" <<'PY'
import sys
import numpy as np
from PIL import Image, ImageFilter
out = sys.argv[1]
rng = np.random.default_rng(1)
def picture(w, h, seed):
    r = np.random.default_rng(seed)
    small = r.integers(0, 256, (h // 64 + 1, w // 64 + 1, 3), dtype=np.uint8)
    base = Image.fromarray(small).resize((w, h), Image.BICUBIC)
    noise = r.integers(-12, 13, (h, w, 3))
    return Image.fromarray(np.clip(np.asarray(base, dtype=np.int16) + noise, 0, 255).astype(np.uint8))
picture(6000, 4000, 7).save(f"{out}/big.ppm")
for i in range(4):
    picture(4000, 3000, 100 + i).save(f"{out}/src{i}.ppm")
PY
cjpeg -quality 90 -outfile "$work/big.jpg" "$work/big.ppm"
mkdir "$work/folder"
for i in $(seq 0 39); do
  cjpeg -quality 90 -outfile "$work/folder/p$i.jpg" "$work/src$((i % 4)).ppm"
done

best() {  # best of three wall times of a command, in seconds
  local b=""
  for _ in 1 2 3; do
    local s e
    s=$(date +%s.%N); "$@" >/dev/null 2>&1; e=$(date +%s.%N)
    b=$(awk -v s="$s" -v e="$e" -v b="$b" 'BEGIN { t = e - s; if (b == "" || t < b) print t; else print b }')
  done
  echo "$b"
}
calc() { awk "BEGIN { printf \"%.3f\", $1 }"; }

codec=$("$bin/bench_jpeg_files" codec "$work/big.jpg" "$work/out.jpg")
ours_decode=$(echo "$codec" | awk '/^decode/ { print $2 }')
ours_encode=$(echo "$codec" | awk '/^encode/ { print $2 }')
djpeg_s=$(best djpeg -outfile "$work/peer.ppm" "$work/big.jpg")
cjpeg_s=$(best cjpeg -quality 90 -outfile "$work/peer.jpg" "$work/big.ppm")
echo "24 MP decode: ours ${ours_decode}s, djpeg ${djpeg_s}s, ratio $(calc "$ours_decode / $djpeg_s")"
echo "24 MP encode: ours ${ours_encode}s, cjpeg ${cjpeg_s}s, ratio $(calc "$ours_encode / $cjpeg_s")"
echo "24 MP decode + encode: ratio $(calc "($ours_decode + $ours_encode) / ($djpeg_s + $cjpeg_s)") (aim: 1.3 or less)"

read -r _ ours_reduce < <("$bin/bench_jpeg_files" reduce "$work"/folder/*.jpg | grep reduce)
mkdir "$work/vips"
vips_s=$(best vipsthumbnail --size 160x160 -o "$work/vips/%s.jpg" "$work"/folder/*.jpg)
echo "40 reduced pictures: ours ${ours_reduce}s, vipsthumbnail ${vips_s}s, ratio $(calc "$ours_reduce / $vips_s") (aim: 1.0 or less)"

# The same pictures with an embedded thumbnail.
mkdir "$work/thumbs"
/usr/bin/python3 - "$work" <<'PY'
import sys, struct
out = sys.argv[1]
# A small JFXX thumbnail stream: the 160 x 120 vips thumbnail of the same picture.
small = open(f"{out}/vips/p0.jpg", "rb").read()
payload = b"JFXX\x00\x10" + small
segment = b"\xff\xe0" + struct.pack(">H", len(payload) + 2) + payload
for i in range(40):
    data = open(f"{out}/folder/p{i}.jpg", "rb").read()
    open(f"{out}/thumbs/t{i}.jpg", "wb").write(data[:20] + segment + data[20:])
PY
read -r _ ours_thumbs < <("$bin/bench_jpeg_files" thumbs "$work"/thumbs/*.jpg | grep thumbs)
echo "40 embedded thumbnails: ${ours_thumbs}s, $(calc "40 / $ours_thumbs") files per second"
