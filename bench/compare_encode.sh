#!/usr/bin/env bash
# Our -lh5- writer beside jlha's on the same inputs: compressed sizes (ours must be at most 1% above
# jlha's on text and HTML) and our encoding speed. Usage: bench/compare_encode.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build/release}
bench="$build/bench/bench_encode"
vqx="$build/tools/vqx/vqx"
for tool in "$bench" "$vqx"; do
  [ -x "$tool" ] || { echo "compare_encode: $tool is missing; build the release preset first" >&2; exit 1; }
done
for tool in jlha lhasa; do
  command -v "$tool" >/dev/null || { echo "compare_encode: $tool is missing; run make deps" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bench" --write-inputs "$work"

status=0
printf '%-11s %11s %11s %11s %9s\n' input bytes jlha ours "ours/jlha"
for input in text.txt pages.html binary.bin; do
  size=$(stat -c %s "$work/$input")
  (cd "$work" && jlha ao5q "$input.lzh" "$input" >/dev/null)
  # The packed size of the one member, as lhasa lists it.
  theirs=$(lhasa v "$work/$input.lzh" | awk 'NR == 3 { print $2 }')
  "$vqx" compress "$work/$input" -o "$work/$input.item" >/dev/null
  ours=$(( $(stat -c %s "$work/$input.item") - 21 ))
  verdict=$(awk -v o="$ours" -v t="$theirs" -v k="$input" 'BEGIN {
    r = 100 * (o - t) / t; s = sprintf("%+.2f%%", r);
    if (k != "binary.bin" && r > 1.0) s = s " (over 1%)";
    print s }')
  case "$verdict" in *over*) status=1 ;; esac
  printf '%-11s %11d %11d %11d %9s\n' "$input" "$size" "$theirs" "$ours" "$verdict"
done

echo
echo "Encoding speed (one run over each 50 MB input):"
"$bench" --benchmark_min_time=0.2 2>/dev/null | awk '/^Encode\// {
  for (i = 1; i <= NF; ++i) if ($i ~ /^bytes_per_second=/) { sub("bytes_per_second=", "", $i); speed = $i }
  printf "  %-8s %s\n", substr($1, 8, index(substr($1, 8), "/") - 1), speed }'
exit $status
