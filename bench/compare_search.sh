#!/usr/bin/env bash
# The search of a whole document against the tools a reader would otherwise use, in the same run:
#   vqx search PKG WORD (whole process: opening, every page read and indexed, the query answered)
#   grep -ril WORD DIR  (whole process, over the same pages as files)
#   w3m -dump of every page piped to grep (the text a reader sees, page by page)
# and, in one process, later queries on the built index (bench_search query).
# usage: compare_search.sh [BUILD [OUT_DIR]]   data goes to OUT_DIR (default BUILD/bench/data/search)
set -euo pipefail
build=${1:-build/release}
out=${2:-$build/bench/data/search}
here=$(cd "$(dirname "$0")" && pwd)
vqx=$build/tools/vqx/vqx
mkdir -p "$out"
[ -f "$out/doc.vqx" ] || "$build/bench/bench_search" make "$out"
word=${WORD:-quidan}
runs=${RUNS:-7}

echo "== first query, whole process: vqx search against grep -ril ($runs pairs)"
python3 "$here/paired.py" --runs "$runs" -- "$vqx search $out/doc.vqx $word --limit 20" "grep -ril $word $out/pages"

echo "== w3m -dump of every page piped to grep, once"
start=$EPOCHREALTIME
found=0
for page in "$out"/pages/*.HTM; do
  if w3m -dump -T text/html "$page" | grep -qi -- "$word"; then found=$((found + 1)); fi
done
end=$EPOCHREALTIME
awk -v a="$start" -v b="$end" -v n="$found" 'BEGIN { printf "{\"w3m_grep_wall\": %.2f, \"pages_found\": %d}\n", b - a, n }'

echo "== later queries on the built index"
"$build/bench/bench_search" query "$out/doc.vqx"
