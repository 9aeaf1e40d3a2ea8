#!/usr/bin/env bash
# Parse + layout of the generated 1 MB page at 800 pixels, and drawing one 800x600 screen of it: ours
# against Qt's rich-text document (QTextDocument::setHtml, setTextWidth, drawContents) in the same run
# of bench_layout, on the same bytes. Prints each pair and the ratio (Qt's time / ours).
set -euo pipefail
build=${1:-build/release}
bin="$build/bench/bench_layout"
[ -x "$bin" ] || { echo "compare_layout: $bin is not built" >&2; exit 1; }
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
json=$(mktemp)
trap 'rm -f "$json"' EXIT
"$bin" --benchmark_format=json --benchmark_min_time=0.5 >"$json"
python3 - "$json" <<'PY'
import json, sys
runs = {b["name"]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
def ms(name):
    b = runs[name]
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
    return b["real_time"] * scale
for ours, qt, what, target in [("BM_ParseAndLayout", "BM_QtParseAndLayout", "parse + layout, 1 MB page, 800 px", 3.0),
                               ("BM_DrawScreen", "BM_QtDrawScreen", "draw one 800x600 screen", 1.0)]:
    a, b = ms(ours), ms(qt)
    verdict = "meets" if b / a >= target else "misses"
    print(f"{what}: ours {a:.3f} ms, Qt {b:.3f} ms, Qt/ours = {b / a:.2f} ({verdict} the target of {target:g}x)")
PY
