#!/usr/bin/env bash
# The filter dialogs' previews on 24 megapixels: opening and one slider value.
set -euo pipefail
bin="${VP_BENCH_BIN:?set VP_BENCH_BIN to the folder of the benchmark binaries}"
"$bin/filter_dialog_preview" "${VP_BENCH_VALUES:-50}"
