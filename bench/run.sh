#!/usr/bin/env bash
# Builds and runs the benchmarks on the host build.
#   bench/run.sh [measureFiles=200000] [cleanFiles=20000] [repeats=3] [sameNameFiles=16000]
#       the cleaning benchmarks, compared with du, BleachBit and rm on the same trees
#   bench/run.sh stall [holdMs=3000] [cleanFiles=100000] [scenario name part]
#       the stall benchmark: the real program under hostile conditions, then Exit
# BleachBit is optional (apt-get install bleachbit); without it that row is left out.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset host >/dev/null
if [[ "${1:-}" == stall ]]; then
    shift
    cmake --build --preset host --target rgw_bench_stall
    exec build/host/bench/rgw_bench_stall "$@"
fi
cmake --build --preset host --target rgw_bench_clean
exec build/host/bench/rgw_bench_clean "$@"
