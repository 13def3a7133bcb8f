#!/usr/bin/env bash
# Sets everything up and runs every test: the normal build first, then the
# engine's fault and fuzz tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer (skip that second pass with GLF_NO_SANITIZE=1).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
export QT_QPA_PLATFORM=offscreen
"$root/scripts/build.sh" "$root/build"
(cd "$root/build" && ctest --output-on-failure -j "$(nproc)")
if [ "${GLF_NO_SANITIZE:-0}" != "1" ]; then
  "$root/scripts/build.sh" "$root/build-asan" -DGLF_SANITIZE=ON -DGLF_BUILD_GUI=OFF
  (cd "$root/build-asan" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
     ctest --output-on-failure -j "$(nproc)" -L sanitize)
fi
