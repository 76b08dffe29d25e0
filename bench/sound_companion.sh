#!/usr/bin/env bash
# The sound-clip lookups of every picture in folders of 1,000 and 10,000
# pictures, beside the least a lookup can cost (one listing of the folder and
# one stat per picture); prints our time as a multiple of that floor, for a
# folder left alone and for one that has just changed.
set -euo pipefail
out="$("$VP_BENCH_BIN/sound_companion_bench" --benchmark_format=csv 2>/dev/null)"
echo "$out"
echo "$out" | awk -F, '
  /^"BM_SoundCompanions\// { split($1, a, "/"); ours[a[2] + 0] = $3 }
  /^"BM_SoundCompanionsAfterAChange\// { split($1, a, "/"); changed[a[2] + 0] = $3 }
  /^"BM_ListingAndStatPeer\// { split($1, a, "/"); peer[a[2] + 0] = $3 }
  END {
    for (n = 1000; n <= 10000; n *= 10)
      if (peer[n] > 0)
        printf "%5d pictures: lookups %.1f ms (right after a change %.1f ms), listing and stat %.1f ms, ratio %.2f (%.2f)\n",
               n, ours[n], changed[n], peer[n], ours[n] / peer[n], changed[n] / peer[n]
  }'
