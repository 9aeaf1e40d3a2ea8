#!/usr/bin/env bash
# The search of a whole document against the tools a reader would otherwise use, in the same run:
#   the first query, whole process: vqx search PKG WORD with no index kept yet (every page read and
#     indexed, the index written to the cache, the query answered) against grep -ril WORD over the same
#     pages as files; then both held to two processors
#   a later query, whole process: vqx search with the index kept, against a query on a saved SQLite FTS5
#     index of the same pages' text (python3's sqlite3, the same matching rules) and against rg -il
#   w3m -dump of every page piped to grep (the text a reader sees, page by page)
# and, in one process, later queries on the built index and on the kept one (bench_search query).
# usage: compare_search.sh [BUILD [OUT_DIR]]   data goes to OUT_DIR (default BUILD/bench/data/search);
# the cache used is OUT_DIR/cache, never the user's.
set -euo pipefail
build=${1:-build/release}
out=${2:-$build/bench/data/search}
here=$(cd "$(dirname "$0")" && pwd)
vqx=$(cd "$(dirname "$build/tools/vqx/vqx")" && pwd)/vqx
mkdir -p "$out"
out=$(cd "$out" && pwd)
[ -f "$out/doc.vqx" ] || "$build/bench/bench_search" make "$out"
# The system's interpreter, which make deps installs: a version manager's shim in front of it would only
# slow the peer down.
python=$(command -v /usr/bin/python3 || command -v python3)
if [ ! -f "$out/pages.db" ]; then
  "$build/bench/bench_search" texts "$out/doc.vqx" "$out/texts"
  "$python" "$here/fts5_search.py" build "$out/pages.db" "$out/texts"
fi
word=${WORD:-quidan}
runs=${RUNS:-7}
cache=$out/cache
export XDG_CACHE_HOME=$cache

echo "== first query, whole process, the index written: vqx search against grep -ril ($runs pairs)"
# Each run of vqx starts with no index kept: both sides go through a shell that removes a folder (ours
# the index the run before wrote, which costs our side a little more).
python3 "$here/paired.py" --runs "$runs" -- \
  "sh -c 'rm -rf $cache/vqx; exec $vqx search $out/doc.vqx $word --limit 20'" \
  "sh -c 'rm -rf $cache/none; exec grep -ril $word $out/pages'"

# The same on a machine of two processors, as a container or taskset may hold a process to: both sides
# on the first two this one may use.
two=$("$python" -c 'import os; print(",".join(map(str, sorted(os.sched_getaffinity(0))[:2])))')
echo "== first query held to processors $two: vqx search against grep -ril on the same ($runs pairs)"
python3 "$here/paired.py" --runs "$runs" -- \
  "taskset -c $two sh -c 'rm -rf $cache/vqx; exec $vqx search $out/doc.vqx $word --limit 20'" \
  "taskset -c $two sh -c 'rm -rf $cache/none; exec grep -ril $word $out/pages'"

"$vqx" search "$out/doc.vqx" "$word" --limit 20 >/dev/null
echo "== later query, whole process: vqx search on the kept index against SQLite FTS5 ($runs pairs)"
python3 "$here/paired.py" --runs "$runs" -- \
  "$vqx search $out/doc.vqx $word --limit 20" "$python $here/fts5_search.py query $out/pages.db $word --limit 20"
echo "== later query, whole process: vqx search on the kept index against rg -il ($runs pairs)"
python3 "$here/paired.py" --runs "$runs" -- "$vqx search $out/doc.vqx $word --limit 20" "rg -il $word $out/pages"

echo "== w3m -dump of every page piped to grep, once"
start=$EPOCHREALTIME
found=0
for page in "$out"/pages/*.HTM; do
  if w3m -dump -T text/html "$page" | grep -qi -- "$word"; then found=$((found + 1)); fi
done
end=$EPOCHREALTIME
awk -v a="$start" -v b="$end" -v n="$found" 'BEGIN { printf "{\"w3m_grep_wall\": %.2f, \"pages_found\": %d}\n", b - a, n }'

echo "== later queries in one process, on the built index and on the kept one"
"$build/bench/bench_search" query "$out/doc.vqx"
