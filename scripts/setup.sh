#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Idempotent: when
# every package is present it only checks and returns.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  libsqlite3-dev sqlite3
  libgtest-dev libgmock-dev
  mdbtools-dev mdbtools  # libmdb for glfdb-jet-read; mdb-export for tests and bench
  locales
  clang-format  # scripts/format.sh --check, run by the test command
  clang  # the fuzz tests (scripts/fuzz.sh); libFuzzer's runtime follows below
  qt6-base-dev libgl-dev qt6-qpa-plugins libxkbcommon-dev fonts-dejavu-core
)
install_missing() {
  local missing=()
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -gt 0 ]; then
    local SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    echo "Installing: ${missing[*]}"
    $SUDO apt-get update -q
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
}
install_missing "${packages[@]}"
# libFuzzer's runtime (and the sanitizers' for clang) comes in the package
# of the clang version that the clang package chose.
clang_major="$(clang --version | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -n1)"
install_missing "libclang-rt-${clang_major}-dev"
# The number tests run under a comma-decimal locale.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "Generating the locale de_DE.UTF-8"
  $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8 || true
fi
