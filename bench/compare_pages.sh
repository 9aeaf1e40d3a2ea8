#!/usr/bin/env bash
# The page commands as whole processes against the text browsers a reader would run instead, in the
# same run, paired (A B A B ...), on a 10 KB page of headings, paragraphs, a list, a table and links:
#   vqx text (laid out in vqx from the metrics kept by an earlier run) against w3m -dump and lynx -dump,
#   vqx dump against w3m -dump
#   vqx render (to a PNG; always vqx-pages, which draws with Qt) against w3m -dump
#   vqx text with nothing kept yet (the cache emptied before every run: vqx hands the page to vqx-pages,
#   which measures with Qt and keeps what it measured) against w3m -dump
#   vqx-pages text (Qt measuring, with its font advances kept), what vqx text costs when it hands over
#   vqx text of the page with one character more at its end, which the kept metrics do not know (the
#   kept file put back before every run): vqx lays the page out, misses, and hands it to vqx-pages
#   1,000 such pages, one process each, vqx text against w3m -dump
# Targets: vqx text at most 1.0x w3m, vqx render at most 1.5x.
# usage: compare_pages.sh [BUILD [OUT_DIR]]   pages and results go to OUT_DIR (default
# BUILD/bench/data/pages); the cache used is OUT_DIR/cache, never the user's. RUNS=N pairs (default 15).
set -euo pipefail
build=${1:-build/release}
out=${2:-$build/bench/data/pages}
here=$(cd "$(dirname "$0")" && pwd)
vqx=$(cd "$(dirname "$build/tools/vqx/vqx")" && pwd)/vqx
runs=${RUNS:-15}
for tool in w3m lynx python3; do
  command -v "$tool" >/dev/null || { echo "compare_pages.sh: $tool is missing (make deps)"; exit 1; }
done
mkdir -p "$out"
out=$(cd "$out" && pwd)
export XDG_CACHE_HOME=$out/cache

python3 - "$out" <<'PY'
import os, random, sys
out = sys.argv[1]
os.makedirs(os.path.join(out, "many"), exist_ok=True)
words = ("the viewer shows a page of the document with its pictures links and tables while the reader "
         "moves from one chapter to the next and back again").split()
def page(seed):
    r = random.Random(seed)
    text = lambda n: " ".join(r.choice(words) for _ in range(n))
    parts = ["<html><head><title>Chapter %d</title></head><body>" % seed, "<h1>Chapter %d</h1>" % seed]
    while sum(map(len, parts)) < 9000:
        kind = r.randrange(6)
        if kind == 0:
            parts.append("<h2>%s</h2>" % text(4).title())
        elif kind == 1:
            parts.append("<ul>" + "".join("<li>%s</li>" % text(6) for _ in range(4)) + "</ul>")
        elif kind == 2:
            parts.append("<table border=1>" + "".join(
                "<tr>" + "".join("<td>%s</td>" % text(2) for _ in range(3)) + "</tr>" for _ in range(3)) + "</table>")
        else:
            parts.append("<p>%s <a href=\"p%d.html\">%s</a> <b>%s</b> <i>%s</i> %s.</p>"
                         % (text(25), r.randrange(1000), text(2), text(3), text(2), text(20)))
    parts.append("</body></html>")
    return "\n".join(parts)
with open(os.path.join(out, "page.html"), "w") as f:
    f.write(page(0))
for i in range(1000):
    path = os.path.join(out, "many", "p%04d.html" % i)
    if not os.path.exists(path):
        with open(path, "w") as f:
            f.write(page(i + 1))
PY
echo "page: $(stat -c %s "$out/page.html") bytes; load: $(uptime | sed 's/.*load average: //')"

# A line of a table: NAME, the two medians and the median of the pair ratios, from paired.py's JSON.
row() {
  python3 -c 'import json, sys
j = json.loads(sys.argv[2])
print("%-40s %8.1f ms %8.1f ms   wall %5.2f   cpu %5.2f" % (sys.argv[1], j["a_wall"] * 1e3, j["b_wall"] * 1e3,
                                                        j["ratio_wall"], j["ratio_cpu"]))' "$1" "$2"
}
paired() { python3 "$here/paired.py" --runs "$runs" "$@"; }

echo "== whole processes, $runs pairs: ours, the peer's, medians of the ratios ours/peer"
page=$out/page.html
"$vqx" text "$page" >/dev/null
row "vqx text / w3m -dump" "$(paired -- "$vqx text $page" "w3m -dump $page")"
row "vqx text / lynx -dump" "$(paired -- "$vqx text $page" "lynx -dump $page")"
row "vqx dump / w3m -dump" "$(paired -- "$vqx dump $page" "w3m -dump $page")"
row "vqx render / w3m -dump" "$(paired -- "$vqx render $page -o $out/page.png" "w3m -dump $page")"
row "vqx text, nothing kept / w3m -dump" \
  "$(paired --prepare "rm -rf $out/cache" -- "$vqx text $page" "w3m -dump $page")"
"$vqx" text "$page" >/dev/null
row "vqx-pages text / w3m -dump" "$(paired -- "${vqx}-pages text $page" "w3m -dump $page")"
cp "$XDG_CACHE_HOME/vqx/page-metrics" "$out/kept-metrics"
sed 's|</body>|<p>One sign more: \xa4</p></body>|' "$page" >"$out/missed.html"
row "vqx text, missed at the end / w3m -dump" "$(paired --prepare "cp $out/kept-metrics $XDG_CACHE_HOME/vqx/page-metrics" \
  -- "$vqx text $out/missed.html" "w3m -dump $out/missed.html")"

echo "== 1,000 pages, one process each: vqx text / w3m -dump (3 pairs)"
row "1,000 x vqx text / 1,000 x w3m -dump" "$(python3 "$here/paired.py" --runs 3 -- \
  "sh -c 'for f in $out/many/*.html; do $vqx text \$f; done'" \
  "sh -c 'for f in $out/many/*.html; do w3m -dump \$f; done'")"
echo "load after: $(uptime | sed 's/.*load average: //')"
