#!/usr/bin/env bash
# Formats every C++ source and header of the repository with its
# .clang-format; with --check changes nothing and lists the files that
# differ from their formatted form (exit 1 when there is one).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--check" ]; then
  differ=()
  for f in "${files[@]}"; do
    if ! clang-format --style=file "$f" | cmp -s - "$f"; then differ+=("$f"); fi
  done
  if [ ${#differ[@]} -gt 0 ]; then
    echo "Not formatted (run scripts/format.sh):" >&2
    printf '  %s\n' "${differ[@]}" >&2
    exit 1
  fi
  echo "Formatting: ${#files[@]} files as .clang-format says."
else
  clang-format --style=file -i "${files[@]}"
fi
