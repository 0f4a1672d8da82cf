#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan and UBSan) and gives each a
# short bounded run from its seed corpus. Usage: fuzz/run.sh [runs] [target...]
# Every source the chosen targets need is compiled once, on all cores, before
# any target is linked: two targets take the whole core.
# web_message drives the whole page-message path and store reads into a whole App, so they build the core
# with the simulated PC.
# Findings are written to build/fuzz/crashes/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-20000}
shift || true
out=build/fuzz
mkdir -p "$out"
flags=(-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -Isrc)
# The whole core on the simulated PC, less the entry point, the loops and the browser bridge.
core_on_sim=$(
  shopt -s nullglob
  printf '%s\n' src/{common,core,services,persistence,systools,webhost,app,cleaning,games,audio,discord,protection,update}/*.cpp \
    src/platform/*.cpp src/platform/shared/*.cpp src/platform/sim/*.cpp |
    grep -v -x -e src/app/main.cpp -e src/app/run.cpp -e src/webhost/web_bridge.cpp | tr '\n' ' '
)
declare -A sources=(
  [ping]="src/services/outside_text.cpp"
  [public_ip]="src/services/outside_text.cpp"
  [run_value]="src/services/outside_text.cpp"
  [reg_file]="src/platform/sim/reg_file.cpp src/common/text.cpp"
  [manifest]="src/cleaning/manifest.cpp src/common/name_compare.cpp src/common/text.cpp"
  [settings]="src/core/settings.cpp src/common/https_address.cpp src/common/text.cpp"
  [store]="$core_on_sim"
  [web_message]="$core_on_sim"
  [discord_config]="src/discord/discord_config.cpp src/discord/discord_text.cpp src/common/text.cpp"
  [discord_callback]="src/discord/callback.cpp src/common/text.cpp"
  [discord_widget]="src/discord/card_reader.cpp src/discord/discord_text.cpp src/common/text.cpp"
  [vdf]="src/games/vdf.cpp src/common/text.cpp"
  [rtss]="src/games/rtss.cpp"
  [protect_json]="src/protection/protect_json.cpp src/protection/loader_rule.cpp src/common/text.cpp"
  [mix_text]="src/audio/mix_text.cpp src/common/text.cpp"
  [share_code]="src/audio/share_code.cpp src/common/text.cpp"
  [protect_startup]="src/protection/startup_files.cpp src/protection/protect_settings.cpp src/protection/protect_json.cpp src/protection/loader_rule.cpp src/common/text.cpp"
  [program_of]="$core_on_sim"
  [edge_text]="src/games/edge_text.cpp src/services/outside_text.cpp src/common/text.cpp"
  [update_text]="src/update/update_text.cpp src/update/minisign.cpp src/common/https_address.cpp src/common/text.cpp"
  [protect_log]="src/protection/protect_log.cpp src/protection/protect_json.cpp src/protection/protect_common.cpp src/common/text.cpp src/common/name_compare.cpp src/platform/files_common.cpp"
)
# The simulated PC's randomness and hashing come from OpenSSL, the update signature check from libsodium.
declare -A libs=([web_message]="-lcrypto -lsodium" [program_of]="-lcrypto -lsodium" [store]="-lcrypto -lsodium"
  [update_text]="-lsodium")
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(ping public_ip run_value reg_file manifest settings store web_message discord_config discord_callback
  discord_widget vdf rtss protect_json protect_log mix_text share_code protect_startup program_of edge_text update_text)

# src/a/b.cpp -> build/fuzz/obj/src/a/b.o
object_of() { printf '%s/obj/%s.o\n' "$out" "${1%.cpp}"; }
needed=()
for t in "${targets[@]}"; do
  [ -n "${sources[$t]+x}" ] || { echo "fuzz/run.sh: no target $t" >&2; exit 2; }
  # shellcheck disable=SC2206
  needed+=("fuzz/fuzz_$t.cpp" ${sources[$t]})
done
# shellcheck disable=SC2016
printf '%s\n' "${needed[@]}" | sort -u | while read -r src; do printf '%s\0%s\0' "$src" "$(object_of "$src")"; done |
  xargs -0 -n 2 -P "$(nproc)" bash -c \
    'src=${*: -2:1} obj=${*: -1}; mkdir -p "${obj%/*}" && exec clang++ "${@:1:$#-2}" -c "$src" -o "$obj"' _ "${flags[@]}"
for t in "${targets[@]}"; do
  objects=()
  for src in "fuzz/fuzz_$t.cpp" ${sources[$t]}; do objects+=("$(object_of "$src")"); done
  # shellcheck disable=SC2086
  clang++ "${flags[@]}" "${objects[@]}" ${libs[$t]:-} -o "$out/fuzz_$t"
  mkdir -p "$out/crashes/$t" "$out/corpus/$t"
  cp -n fuzz/corpus/"$t"/* "$out/corpus/$t/" 2>/dev/null || true
  echo "fuzz_$t: $runs runs"
  if ! "$out/fuzz_$t" -runs="$runs" -max_len=4096 -artifact_prefix="$out/crashes/$t/" "$out/corpus/$t" \
      >"$out/fuzz_$t.log" 2>&1; then
    tail -n 40 "$out/fuzz_$t.log"
    echo "fuzz_$t found a failure; the input is in $out/crashes/$t/" >&2
    exit 1
  fi
  tail -n 1 "$out/fuzz_$t.log"
done
