#!/usr/bin/env bash
# Parse + layout (and freeing the document, timed apart), relayout and drawing one 800x600 screen (at the top and in the middle of the page),
# ours against Qt's rich-text document (QTextDocument::setHtml, setTextWidth, drawContents), in one run
# of bench_layout on the same bytes. Every row runs PAIRS times, ours and Qt's in turn (A B A B ...), and
# the tables give medians of the times and of the per-repetition ratios; the scaling targets are also
# medians of ratios between pages measured side by side in each repetition (the screens excepted: they
# are drawn page by page, and compared by their medians). Times are the CPU time of the one thread that
# does the work on either side, so that other load on a shared machine does not count.
#
# usage: bench/compare_layout.sh [BUILD [OUT_DIR]]   (a release build; the results go to OUT_DIR,
#        by default BUILD/bench/data)
#        PAIRS=N (default 5), MIN_TIME=seconds per row and repetition (default 0.2)
set -euo pipefail
build=${1:-build/release}
out=${2:-$build/bench/data}
bin="$build/bench/bench_layout"
[ -x "$bin" ] || { echo "compare_layout: $bin is not built" >&2; exit 1; }
mkdir -p "$out"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
json="$out/compare_layout.json"
VQX_BENCH_PAIRS=${PAIRS:-5} "$bin" --benchmark_format=json --benchmark_min_time="${MIN_TIME:-0.2}" >"$json"
python3 - "$json" <<'PY'
import json, statistics, sys
from collections import defaultdict

scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
# (kind, side, page) -> {rep: ms}; page -> bytes. Freeing a parsed document is its own kind, "free",
# and parse + layout + free their sum.
times = defaultdict(dict)
size = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    kind, side, page, rep = b["name"].split("/")
    r = int(rep.split(":")[1])
    times[(kind, side, page)][r] = b["cpu_time"] * scale[b["time_unit"]]
    if "free_ms" in b:
        times[("free", side, page)][r] = b["free_ms"]
        times[("parse+layout+free", side, page)][r] = times[(kind, side, page)][r] + b["free_ms"]
    if "bytes_per_second" in b:
        size[page] = b["bytes_per_second"] * b["cpu_time"] * scale[b["time_unit"]] / 1e3
pages = list(dict.fromkeys(page for _, _, page in times))
med = statistics.median

def t(kind, side, page):
    return med(times[(kind, side, page)].values())

def paired(a, b, f):
    """Median over the repetitions of f(a's time, b's time)."""
    ta, tb = times[a], times[b]
    return med(f(ta[r], tb[r]) for r in ta if r in tb)

def mb(page):
    return size[page] / 1e6

ok = True
def verdict(good):
    global ok
    ok = ok and good
    return "meets" if good else "MISSES"

print("== parse + layout at 800 px, then freeing the document, ms (median); Qt/ours = median of the paired ratios")
print(f"{'page':26} {'MB':>7} {'ours':>9} {'ours/MB':>8} {'Qt':>9} {'Qt/ours':>8} {'free ours':>10} {'free Qt':>9} {'with free':>10}")
for page in pages:
    if ("parse+layout", "ours", page) not in times:
        continue
    ours = t("parse+layout", "ours", page)
    row = f"{page:26} {mb(page):7.2f} {ours:9.2f} {ours / mb(page):8.2f}"
    if ("parse+layout", "qt", page) in times:
        ratio = paired(("parse+layout", "qt", page), ("parse+layout", "ours", page), lambda q, o: q / o)
        whole = paired(("parse+layout+free", "qt", page), ("parse+layout+free", "ours", page), lambda q, o: q / o)
        row += f" {t('parse+layout', 'qt', page):9.1f} {ratio:8.2f} {t('free', 'ours', page):10.2f} {t('free', 'qt', page):9.1f} {whole:10.2f}"
    print(row)

print("\n== relayout of a parsed page at 800 px, ms (median)")
for page in pages:
    if ("layout", "ours", page) in times:
        ours = t("layout", "ours", page)
        print(f"{page:26} {ours:9.2f} ms  {ours / mb(page):8.2f} ms/MB")

print("\n== one 800x600 screen, us (median); Qt/ours = median of the paired ratios")
print(f"{'page':26} {'top ours':>9} {'top Qt':>9} {'Qt/ours':>8} {'mid ours':>9} {'mid Qt':>9} {'Qt/ours':>8}")
for page in pages:
    if ("draw top", "ours", page) not in times:
        continue
    row = f"{page:26}"
    for kind in ("draw top", "draw middle"):
        if (kind, "qt", page) not in times:
            row += f" {t(kind, 'ours', page) * 1e3:9.0f} {'-':>9} {'-':>8}"
            continue
        ratio = paired((kind, "qt", page), (kind, "ours", page), lambda q, o: q / o)
        row += f" {t(kind, 'ours', page) * 1e3:9.0f} {t(kind, 'qt', page) * 1e3:9.0f} {ratio:8.2f}"
    print(row)

print("\n== targets")
def per_mb_ratio(kind, big, small):
    return paired((kind, "ours", big), (kind, "ours", small), lambda a, b: (a / mb(big)) / (b / mb(small)))
for kind in ("parse+layout", "parse+layout+free", "layout"):
    r = per_mb_ratio(kind, "generated 16 MB", "generated 1 MB")
    print(f"{kind} cost per MB, 16 MB / 1 MB: {r:.2f} ({verdict(r <= 1.2)} at most 1.2)")
for kind in ("parse+layout", "layout"):
    r = paired((kind, "ours", "80000 short lists"), (kind, "ours", "10000 short lists"), lambda a, b: (a / 80000) / (b / 10000))
    print(f"{kind} cost per list, 80,000 / 10,000 short lists: {r:.2f} ({verdict(r <= 1.3)} at most 1.3)")
for page in ("100000 nested lists", "100000 nested quotations"):
    ms = t("parse+layout", "ours", page)
    print(f"parse + layout of {page}: {ms:.0f} ms ({verdict(ms < 1000)} under 1 s)")
for kind in ("draw top", "draw middle"):
    r = t(kind, "ours", "generated 16 MB") / t(kind, "ours", "generated 100 KB")
    print(f"{kind}, 16 MB / 100 KB (medians): {r:.2f} ({verdict(r <= 1.2)} at most 1.2)")
    slowest = min(paired((kind, "qt", p), (kind, "ours", p), lambda q, o: q / o)
                  for p in pages if (kind, "ours", p) in times and (kind, "qt", p) in times)
    print(f"{kind}, Qt/ours at the closest page: {slowest:.2f} ({verdict(slowest > 1.0)} above 1)")
for kind in ("parse+layout", "parse+layout+free"):
    worst = min(paired((kind, "qt", p), (kind, "ours", p), lambda q, o: q / o) for p in pages if p.startswith("generated"))
    print(f"{kind}, Qt/ours at the closest generated page: {worst:.2f} ({verdict(worst >= 10)} at least 10)")
PY
