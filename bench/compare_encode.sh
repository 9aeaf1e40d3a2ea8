#!/usr/bin/env bash
# Our -lh5- writer beside jlha's on the same inputs: compressed sizes (ours must be at most 1% above
# jlha's on text and HTML), and the speed of the two as whole processes, run in turn (A B A B ...):
# `vqx compress` against `jlha c` (a Java program, so its start-up is part of its time), medians of
# the times and of the pair ratios; then our in-process encoding speed.
# Usage: bench/compare_encode.sh [BUILD_DIR [OUT_DIR]]   (OUT_DIR: by default BUILD_DIR/bench/data/encode)
#        RUNS=N pairs (default 5)
set -euo pipefail
build=${1:-build/release}
work=${2:-$build/bench/data/encode}
root=$(cd "$(dirname "$0")/.." && pwd)
bench="$build/bench/bench_encode"
vqx=$(cd "$(dirname "$build/tools/vqx/vqx")" && pwd)/vqx
for tool in "$bench" "$vqx"; do
  [ -x "$tool" ] || { echo "compare_encode: $tool is missing; build the release preset first" >&2; exit 1; }
done
for tool in jlha lhasa; do
  command -v "$tool" >/dev/null || { echo "compare_encode: $tool is missing; run make deps" >&2; exit 1; }
done

mkdir -p "$work"
work=$(cd "$work" && pwd)
"$bench" --write-inputs "$work"

status=0
echo "== -lh5- encoding: sizes against jlha's; whole-process seconds (median of ${RUNS:-5} pairs) and vqx/jlha (median of the pair ratios)"
printf '%-11s %11s %11s %11s %9s %9s %9s %10s\n' input bytes jlha ours "ours/jlha" "jlha s" "vqx s" "vqx/jlha"
for input in text.txt pages.html binary.bin; do
  size=$(stat -c %s "$work/$input")
  (cd "$work" && jlha co5q "$input.lzh" "$input" >/dev/null)
  # The packed size of the one member, as lhasa lists it.
  theirs=$(lhasa v "$work/$input.lzh" | awk 'NR == 3 { print $2 }')
  "$vqx" compress "$work/$input" -o "$work/$input.item" >/dev/null
  ours=$(( $(stat -c %s "$work/$input.item") - 21 ))
  verdict=$(awk -v o="$ours" -v t="$theirs" -v k="$input" 'BEGIN {
    r = 100 * (o - t) / t; s = sprintf("%+.2f%%", r);
    if (k != "binary.bin" && r > 1.0) s = s " (over 1%)";
    print s }')
  case "$verdict" in *over*) status=1 ;; esac
  speed=$(python3 "$root/bench/paired.py" --runs "${RUNS:-5}" -- \
    "sh -c 'cd $work && exec $vqx compress $input -o $input.item'" "sh -c 'cd $work && exec jlha co5q $input.lzh $input'")
  speed=$(python3 -c 'import json, sys; r = json.loads(sys.argv[1]); print("%9.2f %9.2f %10.2f" % (r["b_wall"], r["a_wall"], r["ratio_wall"]))' "$speed")
  printf '%-11s %11d %11d %11d %9s %s\n' "$input" "$size" "$theirs" "$ours" "$verdict" "$speed"
done

echo
echo "Encoding speed in one process (bench_encode over each 50 MB input):"
"$bench" --benchmark_min_time=0.2 2>/dev/null | awk '/^Encode\// {
  for (i = 1; i <= NF; ++i) if ($i ~ /^bytes_per_second=/) { sub("bytes_per_second=", "", $i); speed = $i }
  printf "  %-8s %s\n", substr($1, 8, index(substr($1, 8), "/") - 1), speed }'
exit $status
