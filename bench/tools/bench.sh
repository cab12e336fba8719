#!/usr/bin/env bash
# Speed of the file tools beside standard tools on the same 256 MiB files (warm page cache).
# Usage: bench/tools/bench.sh [BUILD_DIR]   (default: build). Scratch files go to $BENCH_DIR
# (default: a fresh directory under /tmp), removed at the end. Each time is the best of 3 runs.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "${1:-$here/../../build}/bin" && pwd)
work=$(mktemp -d "${BENCH_DIR:-/tmp}/zep-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

size_mib=256
python3 - "$size_mib" <<'PY'
import os, sys
mib = int(sys.argv[1])
# Binary data for the checksums; CP866 text (Cyrillic, digits, punctuation, line ends) that
# iconv's KOI-7 can take; ASCII text for the EBCDIC converters.
cyr = bytes(range(0x80, 0xB0)) + bytes(range(0xE0, 0xF0))
text_cp866 = cyr.replace(b"\x9a", b"") * 3 + b"0123456789 ,.;:!?()-" * 2 + b"  \r\n"
text_ascii = bytes(range(0x20, 0x7B)) + b"\r\n"
def make(name, alphabet):
    chunk = os.urandom(1 << 20)
    if alphabet:
        chunk = chunk.translate(bytes(alphabet[i % len(alphabet)] for i in range(256)))
    with open(name, "wb") as f:
        for _ in range(mib):
            f.write(chunk)
make("data.bin", None)
make("text866.txt", text_cp866)
make("ascii.txt", text_ascii)
PY
"$bin/pashen" text866.txt text.k7 >/dev/null
iconv -f CP866 -t IBM1025 ascii.txt >ebcdic.dat

best() {  # best wall time of 3 runs of a command, in seconds
  local b=""
  for _ in 1 2 3; do
    local t0 t1
    t0=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || true
    t1=$(date +%s.%N)
    b=$(echo "$t0 $t1 ${b:-inf}" | awk '{d=$2-$1; if ($3=="inf" || d<$3) print d; else print $3}')
  done
  echo "$b"
}
row() {  # name, ours, theirs, their name
  awk -v n="$1" -v a="$2" -v b="$3" -v o="$4" 'BEGIN{printf "%-8s %7.3f s   %-34s %7.3f s   ratio %5.2f\n", n, a, o, b, a/b}'
}

cat data.bin text866.txt ascii.txt text.k7 ebcdic.dat >/dev/null  # warm the cache
echo "files of $size_mib MiB; time of ours, then of the standard tool; ratio < 1: ours is faster"
k=$(best "$bin/kirbet" data.bin)
row kirbet "$k" "$(best cksum data.bin)" "cksum"
row kirbet "$k" "$(best sh -c 'cat data.bin >/dev/null')" "cat >/dev/null"
row pashen "$(best "$bin/pashen" text866.txt out.cnv)" "$(best sh -c 'iconv -f CP866 -t KOI-7 text866.txt >out.k7')" "iconv -f CP866 -t KOI-7"
row vostra "$(best "$bin/vostra" text.k7 out.cnv)" "$(best sh -c 'iconv -f KOI-7 -t CP866 text.k7 >out.866')" "iconv -f KOI-7 -t CP866"
# The in-place tools write a new copy and sync it before renaming it over the file; they work
# on copies, so that the inputs of iconv stay as they were. A byte map costs the same on any data.
cp ascii.txt t.txt
cp ebcdic.dat n.dat
t=$(best "$bin/teblo" t.txt)
row teblo "$t" "$(best sh -c 'iconv -f CP866 -t IBM1025 ascii.txt >out.e')" "iconv -f CP866 -t IBM1025"
row teblo "$t" "$(best sh -c 'cp ascii.txt copy.txt && sync copy.txt')" "cp + sync"
row nyrob "$(best "$bin/nyrob" n.dat)" "$(best sh -c 'iconv -f IBM1025 -t CP866 ebcdic.dat >out.a')" "iconv -f IBM1025 -t CP866"
