#!/usr/bin/env bash
# Sets everything up and runs every test: the sources' formatting is checked
# against .clang-format first (scripts/format.sh --check), then the normal
# build and its tests, then the engine's fault, salvage and lock tests again
# under AddressSanitizer and UndefinedBehaviorSanitizer (skip that second
# pass with GLF_NO_SANITIZE=1), then the fuzz tests of the parsers of
# untrusted bytes, built with clang under the same sanitizers: the seed
# corpora replayed and a bounded run of each target (scripts/fuzz.sh; skip
# them with GLF_NO_FUZZ=1).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/format.sh" --check
export QT_QPA_PLATFORM=offscreen
"$root/scripts/build.sh" "$root/build"
(cd "$root/build" && ctest --output-on-failure -j "$(nproc)")
if [ "${GLF_NO_SANITIZE:-0}" != "1" ]; then
  "$root/scripts/build.sh" "$root/build-asan" -DGLF_SANITIZE=ON -DGLF_BUILD_GUI=OFF
  (cd "$root/build-asan" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
     ctest --output-on-failure -j "$(nproc)" -L sanitize)
fi
if [ "${GLF_NO_FUZZ:-0}" != "1" ]; then
  "$root/scripts/fuzz.sh" "$root/build-fuzz"
fi
