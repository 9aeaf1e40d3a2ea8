#!/usr/bin/env bash
# Side-by-side runs with peers, in one run on the same inputs and the same machine. Every comparison is
# paired: ours and the peer run in turn (A B A B ...), and the tables give the medians of the times and
# the median of the pair ratios, so that a drift of the machine's speed moves both sides alike. Whole
# processes are compared with whole processes, work inside one process with work inside one process.
#
# usage: bench/compare.sh [BUILD [OUT_DIR]]   (a release build with bench/ and tools/vqx built; the
#        inputs and results go to OUT_DIR, by default BUILD/bench/data, never elsewhere)
#        RUNS=N pairs per comparison (default 9)
set -euo pipefail
build=$(cd "${1:-build/release}" && pwd)
out=${2:-$build/bench/data}
mkdir -p "$out"
out=$(cd "$out" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${RUNS:-9}
inputs=(text html binary)
vqx="$build/tools/vqx/vqx"

for tool in lhasa jlha libdeflate-gunzip python3; do
  command -v "$tool" >/dev/null || { echo "compare.sh: $tool is missing (make deps)"; exit 1; }
done
python3 "$root/bench/make_inputs.py" "$out"

# One paired measurement as JSON (see bench/paired.py).
paired() {
  python3 "$root/bench/paired.py" --runs "$runs" -- "$1" "$2"
}
# field NAME of a JSON line.
field() {
  python3 -c 'import json, sys; print(json.loads(sys.argv[1])[sys.argv[2]])' "$1" "$2"
}

# -lh5- decoding. Whole processes: `vqx expand NAME.item` (reads the item, expands it, checks it, writes
# it to standard output) against `libdeflate-gunzip -c` on the same data compressed with gzip -9 and
# against `lhasa -pq` on jlha's archive of the same stream; every output goes to /dev/null. The target is
# vqx/libdeflate at most 1.0 on every input. The small input (4 KB) shows what starting a process
# costs each of them.
decode_processes() {
  echo "== -lh5- decoding, whole processes: ms (median of $runs); ratios are medians of the pairs"
  printf "%-8s %8s %11s %11s %8s %9s\n" input vqx libdeflate vqx/libdefl lhasa vqx/lhasa
  local name gz lha
  for name in small "${inputs[@]}"; do
    gz=$(paired "$vqx expand $out/$name.item" "libdeflate-gunzip -c $out/$name.gz")
    lha=$(paired "$vqx expand $out/$name.item" "lhasa -pq $out/$name.lzh")
    python3 - "$name" "$gz" "$lha" <<'PY'
import json, sys
name, gz, lha = sys.argv[1], json.loads(sys.argv[2]), json.loads(sys.argv[3])
if name == "small":
    verdict = "(start-up: no target)"
else:
    verdict = "(%s at most 1.0)" % ("meets" if gz["ratio_wall"] <= 1.0 else "MISSES")
print(f"{name:8} {gz['a_wall'] * 1e3:8.1f} {gz['b_wall'] * 1e3:11.1f} {gz['ratio_wall']:11.2f} "
      f"{lha['b_wall'] * 1e3:8.1f} {lha['ratio_wall']:9.2f}   {verdict}")
PY
  done
}

# -lh5- decoding inside one process: bench_decode's ExpandData into a pre-sized memory stream, checksum
# included, against libdeflate's library decompressing the gzip -9 data into a buffer of the right
# size, CRC included. Each run of bench_decode measures both, one after the other. The target is
# ours/libdeflate at most 1.1 on every input.
decode_in_process() {
  echo "== -lh5- decoding in one process: MB/s of expanded data (median of $runs runs); ratio = median of ours/libdeflate times"
  if ! "$build/bench/bench_decode" --benchmark_list_tests 2>/dev/null | grep -q BM_GunzipLibdeflate; then
    echo "(bench_decode was built without libdeflate's library: ours only)"
  fi
  local name json
  for name in "${inputs[@]}"; do
    json=$(mktemp -p "$out" decode.XXXXXX.json)
    for _ in $(seq "$runs"); do
      VQX_BENCH_DATA="$out" "$build/bench/bench_decode" --benchmark_filter="/$name/" --benchmark_min_time=0.3 \
        --benchmark_format=json 2>/dev/null | python3 -c 'import json, sys; print(json.dumps(json.load(sys.stdin)["benchmarks"]))' >>"$json"
    done
    python3 - "$name" "$json" <<'PY'
import json, statistics, sys
name = sys.argv[1]
rows = [json.loads(line) for line in open(sys.argv[2])]
def find(run, prefix):
    return next((b for b in run if b["name"].startswith(prefix)), None)
ours = [find(r, "BM_DecodeLh5") for r in rows]
theirs = [find(r, "BM_GunzipLibdeflate") for r in rows]
med = statistics.median
line = f"{name:8} ours {med(b['bytes_per_second'] for b in ours) / 1e6:6.0f}"
if all(theirs):
    line += f"   libdeflate {med(b['bytes_per_second'] for b in theirs) / 1e6:6.0f}"
    ratio = med(o['real_time'] / t['real_time'] for o, t in zip(ours, theirs))
    line += f"   ours/libdeflate {ratio:5.2f}   ({'meets' if ratio <= 1.1 else 'MISSES'} at most 1.1)"
print(line)
PY
    rm -f "$json"
  done
}

decode_processes
echo
decode_in_process

# Encoding: our sizes and whole-process speed beside jlha's.
echo
bash "$root/bench/compare_encode.sh" "$build" "$out/encode"

# Parse + layout and drawing one screen, against Qt's rich-text document.
echo
bash "$root/bench/compare_layout.sh" "$build" "$out"
