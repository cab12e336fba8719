#!/usr/bin/env bash
# Runs every fuzz target for SECONDS each, starting from the seeds beside this script and those
# the build wrote (BUILD_DIR/fuzz-seeds: the fixture-built tapes and the demo tapes):
#   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DZEP_FUZZ=ON -DZEP_TESTS=OFF
#   cmake --build build-fuzz && tests/fuzz/run.sh 60 build-fuzz
# The corpus grows in a scratch directory; an input that crashes a target is kept in
# build-fuzz/fuzz-crashes/ (and the run fails) to be added to the ordinary tests as a fixture.
set -euo pipefail
seconds=${1:?usage: run.sh SECONDS [BUILD_DIR]}
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${2:-$here/../../build-fuzz}" && pwd)
crashes="$build/fuzz-crashes"
mkdir -p "$crashes"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
names=$(for d in "$here"/seeds/*/ "$build"/fuzz-seeds/*/; do [ -d "$d" ] && basename "$d"; done | sort -u)
[ -n "$names" ] || { echo "no seeds in $here/seeds or $build/fuzz-seeds" >&2; exit 2; }
for name in $names; do
  target="$build/fuzz-bin/fuzz_$name"
  [ -x "$target" ] || { echo "no target $target (build with -DZEP_FUZZ=ON)" >&2; exit 2; }
  mkdir -p "$work/$name"
  for seeds in "$here/seeds/$name" "$build/fuzz-seeds/$name"; do
    if [ -d "$seeds" ]; then cp "$seeds"/* "$work/$name/"; fi
  done
  echo "== $name: $seconds s"
  if ! TMPDIR="$work" "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix="$crashes/$name-" -print_final_stats=0 "$work/$name" 2>"$work/$name.log"; then
    tail -n 40 "$work/$name.log" >&2
    status=1
  else
    grep -E "^Done|^#[0-9]+.*DONE" "$work/$name.log" | tail -n 1 || true
  fi
done
exit $status
