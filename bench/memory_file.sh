#!/usr/bin/env bash
# A memory file written in 4 KB pieces (2 to 16 MB) beside a std::vector that
# grows the same way; prints the times and our time as a multiple of the
# vector's (1 or below: as quick as the vector).
#
# Each case runs in a process of its own: how much memory the allocator keeps
# from earlier cases decides how many fresh pages a case touches, and touching
# fresh pages costs more than the copying does.
set -euo pipefail
out=""
for mb in 2 4 8 16; do
  for name in BM_MemoryFileWrite BM_VectorWrite; do
    line="$("$VP_BENCH_BIN/memory_file_bench" --benchmark_filter="^$name/$mb\$" \
      --benchmark_format=csv 2>/dev/null | grep "^\"$name/")"
    out+="$line"$'\n'
  done
done
printf '%s' "$out"
printf '%s' "$out" | awk -F, '
  /^"BM_MemoryFileWrite\// { split($1, a, "/"); ours[a[2] + 0] = $3 }
  /^"BM_VectorWrite\// { split($1, a, "/"); peer[a[2] + 0] = $3 }
  END {
    for (mb = 2; mb <= 16; mb *= 2)
      if (peer[mb] > 0)
        printf "%2d MB in 4 KB pieces: memory file %.3f ms, vector %.3f ms, ratio %.2f\n",
               mb, ours[mb], peer[mb], ours[mb] / peer[mb]
  }'
