#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build.
#   run.sh BUILD_DIR regress RUNS    each target over its seeds, then RUNS
#                                    inputs from a fixed random seed
#   run.sh BUILD_DIR fuzz SECONDS    each target for SECONDS, new inputs
#                                    kept in BUILD_DIR/fuzz/found/TARGET
# Crashes are written to BUILD_DIR/fuzz/crashes. Fails when a target fails.
set -euo pipefail
build=$(cd "$1" && pwd)
mode=$2
amount=$3
source=$(cd "$(dirname "$0")/.." && pwd)
seeds=$build/fuzz/seeds
crashes=$build/fuzz/crashes
env=$build/fuzz/env
mkdir -p "$crashes" "$env"/{home,config,cache,data,tmp}

export HOME=$env/home XDG_CONFIG_HOME=$env/config XDG_CACHE_HOME=$env/cache XDG_DATA_HOME=$env/data TMPDIR=$env/tmp
export QT_QPA_PLATFORM=offscreen NIMBRA_NETWORK=off
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS=suppressions=$source/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

status=0
for target in "$seeds"/fuzz_*; do
  name=$(basename "$target")
  common=(-timeout=25 -rss_limit_mb=2048 -artifact_prefix="$crashes/$name-" -print_final_stats=0)
  if [ "$mode" = regress ]; then
    args=(-runs="$amount" -seed=1 "$target")
  else
    mkdir -p "$build/fuzz/found/$name"
    args=(-max_total_time="$amount" "$build/fuzz/found/$name" "$target")
  fi
  echo "== $name"
  if ! "$build/bin/$name" "${common[@]}" "${args[@]}" 2>"$build/fuzz/$name.log"; then
    tail -n 60 "$build/fuzz/$name.log"
    status=1
  fi
  grep -E "^(#[0-9]+\s+(DONE|INITED)|Done [0-9]+ runs)" "$build/fuzz/$name.log" | tail -n 2 || true
done
exit $status
