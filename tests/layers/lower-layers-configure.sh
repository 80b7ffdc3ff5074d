#!/usr/bin/env bash
# The lower layers configure alone, as the README says: CMake runs over the source tree with
# VL_DIRS set to each subset below, into a fresh folder, and must finish generating. A test or
# folder that links a library only a left-out folder looks up fails here.
set -uo pipefail
repo="$(cd "$(dirname "$0")/../.." && pwd)"

subsets=(
  "base/portability;pdf"
  "base/portability;platform/foundation;base"
)

failed=0
for dirs in "${subsets[@]}"; do
  build="$(mktemp -d)"
  if cmake -S "$repo" -B "$build" -G Ninja -DVL_DIRS="$dirs" >"$build.log" 2>&1; then
    echo "ok: VL_DIRS=\"$dirs\" configures"
  else
    echo "FAIL: VL_DIRS=\"$dirs\" does not configure:"
    cat "$build.log"
    failed=$((failed + 1))
  fi
  rm -rf "$build" "$build.log"
done
exit "$failed"
