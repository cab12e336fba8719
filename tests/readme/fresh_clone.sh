#!/usr/bin/env bash
# The README's two commands on fresh clones, as a new user would run them: the run command, then
# the test command, and on a second clone the other way round. The run command runs where
# GoogleTest and tmux cannot be seen (a private mount namespace hides them), so it needs no
# more than the README says; zep is left at once with Esc. Run by hand (it builds twice):
#   tests/readme/fresh_clone.sh [source-repository]
set -euo pipefail
src=$(cd "${1:-$(dirname "$0")/../..}" && pwd)
scratch=$(mktemp -d /tmp/zep-fresh-XXXXXX)
trap 'rm -rf "$scratch"' EXIT

section() { sed -n "/^## $1/,/^## /p" "$src/README.md" | sed -n 's/^    \(cmake .*\)$/\1/p' | head -1; }
run_cmd=$(section 'Build and start')
test_cmd=$(section 'Tests')
[ -n "$run_cmd" ] && [ -n "$test_cmd" ] || { echo "no commands found in README.md"; exit 1; }
printf 'key Esc\n' >"$scratch/keys"

# The run command without GoogleTest and tmux on the machine.
hidden_run() {
  local dir=$1
  unshare -m bash -c '
    set -e
    empty=$(mktemp -d)
    for p in /usr/include/gtest /usr/include/gmock /usr/src/googletest /usr/lib/x86_64-linux-gnu/cmake/GTest \
             /usr/lib/x86_64-linux-gnu/cmake/GMock /usr/share/cmake-*/Modules/FindGTest.cmake; do
      [ -d "$p" ] && mount --bind "$empty" "$p"
      [ -f "$p" ] && mount --bind /dev/null "$p"
    done
    for f in /usr/lib/x86_64-linux-gnu/libgtest* /usr/lib/x86_64-linux-gnu/libgmock* /usr/bin/tmux; do
      [ -e "$f" ] && mount --bind /dev/null "$f"
    done
    cd "$1"
    ZEP_SCREEN=headless ZEP_KEYS="$2" bash -c "$3" </dev/null
  ' _ "$dir" "$scratch/keys" "$run_cmd"
}
tests() { (cd "$1" && bash -c "$test_cmd"); }

git clone -q "$src" "$scratch/a"
echo "== clone a: run, then tests"
hidden_run "$scratch/a"
tests "$scratch/a"
git clone -q "$src" "$scratch/b"
echo "== clone b: tests, then run"
tests "$scratch/b"
hidden_run "$scratch/b"
echo "fresh clones: both orders passed"
