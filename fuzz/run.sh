#!/usr/bin/env bash
# Builds the fuzz targets and runs one, or merges what a run found into the
# committed corpus.
#   fuzz/run.sh TARGET [SECONDS]   run TARGET until 10^8 executions or SECONDS (2700)
#   fuzz/run.sh merge TARGET       minimize the run's corpus into fuzz/corpus/TARGET
# TARGET is portfolio_file, load_path, config_files, rates_file, price_file or
# sealed_file. Runs are niced; the working corpus and any crash inputs stay in
# build-fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."

# clang and libFuzzer are needed for fuzzing only, so ./test does not install them.
need=()
command -v clang++ >/dev/null || need+=(clang)
ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 ||
  need+=(libclang-rt-dev)
if [ ${#need[@]} -gt 0 ]; then
  sudo=(); [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${need[@]}"
fi

cmake --preset fuzz >/dev/null
nice -n 19 cmake --build --preset fuzz

mode=run
if [ "${1:-}" = merge ]; then mode=merge; shift; fi
target=${1:?name a target: portfolio_file, load_path or config_files}
work=build-fuzz/corpus/$target
mkdir -p "$work" build-fuzz/seeds build-fuzz/crashes
python3 fuzz/make_seeds.py build-fuzz/seeds
build-fuzz/fuzz/falbrix-sealed-seeds build-fuzz/seeds/sealed_file examples/beispiel.fbq

if [ $mode = merge ]; then
  exec nice -n 19 "build-fuzz/fuzz/fuzz_$target" -merge=1 "fuzz/corpus/$target" "$work" \
    "build-fuzz/seeds/$target"
fi
exec nice -n 19 "build-fuzz/fuzz/fuzz_$target" "$work" "fuzz/corpus/$target" \
  "build-fuzz/seeds/$target" -dict=fuzz/falbrix.dict -max_len=8192 \
  -runs=100000000 -max_total_time="${2:-2700}" -print_final_stats=1 \
  -artifact_prefix="build-fuzz/crashes/$target-"
