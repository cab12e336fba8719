#!/usr/bin/env bash
# The speed table in one run: each program beside a standard tool moving the same bytes, with
# the time of each (the median of RUNS runs, warm page cache), the ratio and the peak memory of
# ours. Scratch files go to a fresh directory under $BENCH_DIR (default /tmp), removed at the end.
#
# Usage: bench/run.sh [BUILD_DIR]      (default: build)
#   SIZES="256 1024"   MiB of data per row (default 256)
#   RECORDS="512 32256" record lengths of the raw tape rows (default both; 32256 is the largest
#                      record lorvan takes)
#   RUNS=5             runs per time (default 5; 1 for a quick look)
#   OPEN_MIB=2048      size of the image opened for the first-read row (0: skip the row)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "${1:-$here/../build}/programs" && pwd)
sizes=${SIZES:-256}
records=${RECORDS:-512 32256}
runs=${RUNS:-5}
open_mib=${OPEN_MIB:-2048}
work=$(mktemp -d "${BENCH_DIR:-/tmp}/zep-run-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# make_input FILE MiB text|binary: text lines of 20 to 99 printable characters ended by CR LF,
# or random bytes.
make_input() {
  python3 - "$1" "$2" "$3" <<'PY'
import os, random, sys
path, mib, kind = sys.argv[1], int(sys.argv[2]), sys.argv[3]
rng = random.Random(7)
if kind == "text":
    lines, size = [], 0
    while size < (1 << 20):
        line = bytes(rng.randrange(32, 127) for _ in range(rng.randrange(20, 100))) + b"\r\n"
        lines.append(line)
        size += len(line)
    chunk = b"".join(lines)
else:
    chunk = os.urandom(1 << 20)
with open(path, "wb") as f:
    for _ in range(mib):
        f.write(chunk)
PY
}

# make_tape FILE MiB RECORD [LEAD]: a tape image of records of RECORD random bytes, ended by two
# tape marks; with LEAD, one short record and a tape mark come first (a first file to read).
make_tape() {
  python3 - "$@" <<'PY'
import os, struct, sys
path, mib, record = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
lead = len(sys.argv) > 4
word = struct.pack("<I", record)
per_chunk = max(1, (1 << 20) // record)
chunk = b"".join(word + os.urandom(record) + word for _ in range(per_chunk))
count = (mib << 20) // record
with open(path, "wb") as f:
    if lead:
        f.write(struct.pack("<I", 80) + bytes(80) + struct.pack("<I", 80) + bytes(4))
    while count > 0:
        n = min(count, per_chunk)
        f.write(chunk if n == per_chunk else chunk[: n * (record + 8)])
        count -= n
    f.write(bytes(8))
PY
}

# measure CODE COMMAND...: runs COMMAND RUNS times (it must end with CODE); sets SECONDS_MED to
# the median wall time and PEAK_MIB to the largest resident size seen.
measure() {
  local code=$1
  shift
  local times=() peak=0
  for ((i = 0; i < runs; i++)); do
    [[ -n ${BEFORE_EACH:-} ]] && eval "$BEFORE_EACH"
    local t0 t1 rc=0
    t0=$(date +%s%N)
    /usr/bin/time -f %M -o "$work/rss" "$@" </dev/null >/dev/null 2>"$work/err" || rc=$?
    t1=$(date +%s%N)
    if [[ $rc != "$code" ]]; then
      echo "failed (exit $rc): $*" >&2
      tail -n 5 "$work/err" >&2
      exit 1
    fi
    times+=($(((t1 - t0) / 1000)))
    local rss
    rss=$(tail -n 1 "$work/rss")
    ((rss > peak)) && peak=$rss
  done
  SECONDS_MED=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "%.3f", a[int((NR+1)/2)]/1e6}')
  PEAK_MIB=$(awk -v k="$peak" 'BEGIN {printf "%.1f", k/1024}')
}

row() {  # work, size, peer name, peer seconds, our seconds, our peak MiB, goal
  awk -v w="$1" -v s="$2" -v p="$3" -v a="$4" -v b="$5" -v m="$6" -v g="$7" 'BEGIN {
    printf "| %-36s | %6s | %-10s | %8.3f | %8.3f | %5.2fx | %7s | %6s |\n", w, s, p, a, b, b / a, m, g }'
}

printf 'median of %s runs; peak memory is ours (resident, MiB)\n\n' "$runs"
echo "| work                                 |   data | peer       | peer s   | ours s   | ratio  | peak MiB | goal   |"
echo "|---|---|---|---|---|---|---|---|"

capacity=ZEP_TAPE_CAPACITY=64G
for mib in $sizes; do
  size="${mib}M"
  # The raw tape: R reads the tape into an image file, W writes that file to a new tape.
  for rec in $records; do
    make_tape tape.tap "$mib" "$rec"
    cat tape.tap >/dev/null
    measure 0 cp tape.tap copy.tap
    cp_tape=$SECONDS_MED
    rm -f copy.tap
    BEFORE_EACH='rm -f image.mt' measure 0 env ZEP_TAPE=tape.tap $capacity "$bin/lorvan" R image.mt
    row "lorvan R, $rec-byte records" "$size" cp "$cp_tape" "$SECONDS_MED" "$PEAK_MIB" "<= 1.3x"
    measure 0 cp image.mt copy.mt
    cp_image=$SECONDS_MED
    rm -f copy.mt
    BEFORE_EACH='rm -f written.tap' measure 0 env ZEP_TAPE=written.tap $capacity "$bin/lorvan" W image.mt
    row "lorvan W, $rec-byte records" "$size" cp "$cp_image" "$SECONDS_MED" "$PEAK_MIB" "<= 1.3x"
    # W ends the tape with two more marks than R read
    if ! cmp -s -n "$(stat -c %s tape.tap)" tape.tap written.tap; then
      echo "lorvan W did not give back the tape lorvan R read" >&2
      exit 1
    fi
    rm -f tape.tap written.tap image.mt
  done

  # solvard, headless from key scripts: initialise the tape, copy the file to it, copy it back.
  printf 'key Down\nkey Down\nkey Down\nkey Enter\nkey Tab\nkey Enter\nkey Esc\n' >init.keys
  printf 'key Down\nkey Down\nkey Enter\ntext *\nkey Enter\nkey Tab\nkey Tab\nkey Enter\nkey Esc\nkey Esc\n' >to.keys
  printf 'key Down\nkey Enter\nkey Tab\nkey Tab\nkey Tab\nkey Enter\nkey Esc\nkey Esc\n' >from.keys
  solvard=("$bin/solvard" 0 6 6 6 0)
  env_s=(env ZEP_SCREEN=headless "ZEP_TAPE=$work/f11.tap" $capacity ZEP_DUMP=/dev/null)
  for kind in text binary; do
    name=$([[ $kind == text ]] && echo text.txt || echo data.bin)
    upper=$(tr a-z A-Z <<<"$name")
    rm -rf src out
    mkdir src out
    make_input "src/$name" "$mib" "$kind"
    cat "src/$name" >/dev/null
    measure 0 cp "src/$name" copy.bin
    cp_file=$SECONDS_MED
    rm -f copy.bin
    (cd src && BEFORE_EACH='rm -f ../f11.tap; "${env_s[@]}" ZEP_KEYS=../init.keys "${solvard[@]}" </dev/null >/dev/null 2>&1 || true' \
      measure 1 "${env_s[@]}" ZEP_KEYS=../to.keys "${solvard[@]}"
      row "solvard PC -> tape, $kind" "$size" cp "$cp_file" "$SECONDS_MED" "$PEAK_MIB" "<= 1.5x")
    (cd out && BEFORE_EACH='rm -f "$upper"' measure 1 "${env_s[@]}" ZEP_KEYS=../from.keys "${solvard[@]}"
      row "solvard tape -> PC, $kind" "$size" cp "$cp_file" "$SECONDS_MED" "$PEAK_MIB" "<= 1.5x")
    if ! cmp -s "src/$name" "out/$upper"; then
      echo "solvard did not bring $name back whole" >&2
      exit 1
    fi
    rm -rf src out f11.tap
  done

  make_input data.bin "$mib" binary
  cat data.bin >/dev/null
  measure 0 cksum data.bin
  peer=$SECONDS_MED
  measure 0 "$bin/kirbet" data.bin
  row "kirbet" "$size" cksum "$peer" "$SECONDS_MED" "$PEAK_MIB" "<= 1.0x"
  rm -f data.bin
done

# Opening a large image and reading its first record: the time does not grow with the image.
if ((open_mib > 0)); then
  make_tape big.tap "$open_mib" 4096 lead
  measure 0 env ZEP_TAPE=big.tap $capacity "$bin/lorvan" A first.mt 1
  awk -v s="$SECONDS_MED" -v m="$PEAK_MIB" -v n="$open_mib" 'BEGIN {
    printf "| %-36s | %5sM | %-10s | %8s | %8.3f | %6s | %7s | %6s |\n", "open, then the first read (lorvan A)", n, "-", "-", s, "-", m, "< 50 ms" }'
  rm -f big.tap
fi
