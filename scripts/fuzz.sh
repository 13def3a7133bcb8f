#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/) with clang into a build folder of their
# own, writes their seed corpora, replays the seeds and what earlier runs in
# that folder found, then fuzzes each target for GLF_FUZZ_SECONDS (60 unless
# set), all under AddressSanitizer and UndefinedBehaviorSanitizer. Fails
# when any target crashes, hangs, leaks or breaks an invariant; the input is
# left under BUILD_DIR/fuzz/corpus/<target>/.
#   scripts/fuzz.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build-fuzz}"
start=$SECONDS
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DGLF_FUZZ=ON -DGLF_BUILD_GUI=OFF \
  -DGLF_FUZZ_SECONDS="${GLF_FUZZ_SECONDS:-60}" >/dev/null
cmake --build "$build" -j "$(nproc)" --target glf_fuzz_all
built=$SECONDS
(cd "$build" && ctest --output-on-failure -j "$(nproc)" -L fuzz)
echo "Fuzz tests: build $((built - start)) s, runs $((SECONDS - built)) s"
