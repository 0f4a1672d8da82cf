#!/usr/bin/env bash
# Builds and runs the cleaning benchmarks on the host build, comparing with du,
# BleachBit and rm on the same trees. Arguments go to the benchmark:
#   bench/run.sh [measureFiles=200000] [cleanFiles=20000] [repeats=3] [sameNameFiles=16000]
# BleachBit is optional (apt-get install bleachbit); without it that row is left out.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset host >/dev/null
cmake --build --preset host --target rgw_bench_clean
exec build/host/bench/rgw_bench_clean "$@"
