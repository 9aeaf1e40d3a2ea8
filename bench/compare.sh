#!/usr/bin/env bash
# Side-by-side runs with peers, in one run on the same inputs and the same machine. Each section is a
# function that prints its own table; add a section by writing another function and calling it at the
# end.
#
# usage: bench/compare.sh [BUILD]   (a release build with bench/ and tools/vqx built)
set -euo pipefail
build=$(cd "${1:-build/release}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
data="$build/bench/data"
inputs=(text html binary)

python3 "$root/bench/make_inputs.py" "$data"
for tool in hyperfine lhasa jlha libdeflate-gunzip python3; do
  command -v "$tool" >/dev/null || { echo "compare.sh: $tool is missing (make deps)"; exit 1; }
done

# Mean wall time in seconds of one command over a few runs; its output goes nowhere.
mean_seconds() {
  local json
  json=$(mktemp)
  hyperfine --shell=none --warmup 1 --runs 5 --style none --export-json "$json" "$1" >/dev/null
  python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["results"][0]["mean"])' "$json"
  rm -f "$json"
}

# Megabytes (10^6 bytes) per second.
mbps() {
  awk -v b="$1" -v s="$2" 'BEGIN { printf "%.0f", b / s / 1e6 }'
}

ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1fx", a / b }'
}

# -lh5- decoding, in MB/s of expanded bytes. "ours" is bench_decode (the decoder in-process through
# ExpandData, checksum included); "vqx expand" is the whole tool as a process (reads the item, expands
# it into memory, writes it to /dev/null); lhasa is `lhasa -pq` on the jlha archive of the same stream
# (a process: reads the archive, decodes, checks the CRC, prints to /dev/null); libdeflate-gunzip on
# the same data compressed with gzip -9 is a yardstick of a modern decoder.
decode_section() {
  echo "== -lh5- decoding, MB/s of expanded data"
  printf "%-8s %10s %12s %8s %11s %12s %12s\n" input ours "vqx expand" lhasa ours/lhasa "vqx/lhasa" libdeflate
  for name in "${inputs[@]}"; do
    local bytes ours vqx lha gz
    bytes=$(stat -c %s "$data/$name")
    ours=$("$build/bench/bench_decode" --benchmark_filter="BM_DecodeLh5/$name/" --benchmark_format=json \
           --benchmark_min_time=1 2>/dev/null |
           python3 -c 'import json, sys; print(json.load(sys.stdin)["benchmarks"][0]["bytes_per_second"] / 1e6)')
    ours=$(printf "%.0f" "$ours")
    vqx=$(mbps "$bytes" "$(mean_seconds "$build/tools/vqx/vqx expand $data/$name.item -o /dev/null")")
    lha=$(mbps "$bytes" "$(mean_seconds "lhasa -pq $data/$name.lzh")")
    gz=$(mbps "$bytes" "$(mean_seconds "libdeflate-gunzip -c $data/$name.gz")")
    printf "%-8s %10s %12s %8s %11s %12s %12s\n" "$name" "$ours" "$vqx" "$lha" "$(ratio "$ours" "$lha")" \
      "$(ratio "$vqx" "$lha")" "$gz"
  done
}

decode_section

# Encoding: our sizes against jlha's -lh5- output and our encoding speed.
echo
bash "$root/bench/compare_encode.sh" "$build"

# Parse + layout and drawing one screen, against Qt's rich-text document.
echo
bash "$root/bench/compare_layout.sh" "$build"
