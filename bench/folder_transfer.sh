#!/usr/bin/env bash
# A drop of 1,000 pictures (2 GB) onto another file system through the
# program's folder transfer, against `cp -r` of the same folder in the same
# run, both ways between the memory file system and the disk (aim: 1.2 or
# less). VP_BENCH_DISK names a folder on the disk (default: a new one beside
# the build).
set -euo pipefail
bin="${VP_BENCH_BIN:?run through scripts/bench}"
disk="${VP_BENCH_DISK:-$bin/../folder-transfer}"
mkdir -p "$disk"
trap 'rmdir "$disk" 2>/dev/null || true' EXIT
"$bin/folder_transfer" /dev/shm "$disk" 1000 2048 "${VP_BENCH_RUNS:-5}"
"$bin/folder_transfer" "$disk" /dev/shm 1000 2048 "${VP_BENCH_RUNS:-5}"
