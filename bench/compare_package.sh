#!/usr/bin/env bash
# vqx list, verify and extract of a package of many small members, against lhasa listing, testing and
# extracting an LHA archive of the same files: whole process against whole process, run in pairs
# (A B A B ...), and the median of the pair ratios reported, so that the machine's drift moves both sides
# alike. Extraction runs twice: into empty folders, and over the files the runs before left (vqx extract
# --force, lhasa -xf), where a tool that renames over each file makes the file system write it out first.
#
# usage: bench/compare_package.sh [BUILD] [DATA]   BUILD: a release build with tools/vqx built;
#        DATA: where the inputs are made (default BUILD/bench/data). MEMBERS (default 20000) and
#        PAIRS (default 11) in the environment change the size and the number of runs.
set -euo pipefail
build=$(cd "${1:-build/release}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
data=${2:-$build/bench/data}
members=${MEMBERS:-20000}
pairs=${PAIRS:-11}
vqx=$build/tools/vqx/vqx
for tool in lhasa jlha python3; do
  command -v "$tool" >/dev/null || { echo "compare_package.sh: $tool is missing (make deps)"; exit 1; }
done
[ -x "$vqx" ] || { echo "compare_package.sh: $vqx is not built"; exit 1; }

# The same files in both: small pages of 200 to 2,000 bytes, as a document of many pages has them.
work=$data/many_members
if [ ! -f "$work/many.lzh" ] || [ "$(cat "$work/count" 2>/dev/null)" != "$members" ]; then
  rm -rf "$work" && mkdir -p "$work/src"
  python3 - "$work/src" "$members" <<'PY'
import os, random, sys
folder, count = sys.argv[1], int(sys.argv[2])
random.seed(9)
words = "the viewer shows pages images and sounds of a document each member compressed".split()
for i in range(count):
    text = " ".join(random.choice(words) for _ in range(random.randint(30, 300)))
    with open(os.path.join(folder, "p%05d.htm" % i), "w") as f:
        f.write("<html><body><p>%s</p></body></html>\n" % text)
PY
  # The pages link nowhere, so the check in pack warns of each one: only its failure matters here.
  "$vqx" pack "$work/src" -o "$work/many.vqx" --HomePage p00000.htm >/dev/null 2>"$work/pack.log" || { cat "$work/pack.log"; exit 1; }
  (cd "$work/src" && jlha ao5q ../many.lzh ./*.htm >/dev/null)
  echo "$members" > "$work/count"
fi

# Each side's median wall time and the median of the pair ratios, from bench/paired.py.
paired() {
  python3 "$root/bench/paired.py" --runs "$pairs" ${3:+--prepare "$3"} -- "$1" "$2" | python3 -c '
import json, sys
r = json.load(sys.stdin)
print("%8.1f ms %8.1f ms %8.2fx" % (r["a_wall"] * 1e3, r["b_wall"] * 1e3, r["ratio_wall"]))'
}

echo "== $members members: vqx against lhasa, whole processes, median of $pairs paired runs"
printf '%-30s %11s %11s %9s\n' "work" "vqx" "lhasa" "vqx/lhasa"
printf '%-30s %s\n' "list (vqx list, lhasa -l)" "$(paired "$vqx list $work/many.vqx" "lhasa -l $work/many.lzh")"
printf '%-30s %s\n' "verify (vqx verify, lhasa -t)" "$(paired "$vqx verify $work/many.vqx" "lhasa -tq $work/many.lzh")"
out_vqx=$work/out_vqx out_lhasa=$work/out_lhasa
printf '%-30s %s\n' "extract into empty folders" \
  "$(paired "$vqx extract $work/many.vqx -C $out_vqx" "lhasa -xqw=$out_lhasa $work/many.lzh" "rm -rf $out_vqx $out_lhasa")"
printf '%-30s %s\n' "extract over existing files" \
  "$(paired "$vqx extract $work/many.vqx -C $out_vqx --force" "lhasa -xfqw=$out_lhasa $work/many.lzh")"
