#!/usr/bin/env bash
# The pages made to be slow against their peers, from one run of bench_hostile: for each kind, the
# median times of both sides and the median of the per-repetition ratios (hostile / peer).
#
# usage: bench/compare_hostile.sh [BUILD [OUT_DIR]]   (a release build; the results go to OUT_DIR,
#        by default BUILD/bench/data)
#        PAIRS=N (default 5), MIN_TIME=seconds per row and repetition (default 0.2)
set -euo pipefail
build=${1:-build/release}
out=${2:-$build/bench/data}
bin="$build/bench/bench_hostile"
[ -x "$bin" ] || { echo "compare_hostile: $bin is not built" >&2; exit 1; }
mkdir -p "$out"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
json="$out/compare_hostile.json"
VQX_BENCH_PAIRS=${PAIRS:-5} "$bin" --benchmark_format=json --benchmark_min_time="${MIN_TIME:-0.2}" >"$json"
python3 - "$json" <<'PY'
import json, statistics, sys
from collections import defaultdict

scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
times = defaultdict(dict)  # (kind, side) -> {rep: ms}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    kind, side, rep = b["name"].split("/")
    times[(kind, side)][int(rep.split(":")[1])] = b["cpu_time"] * scale[b["time_unit"]]
peers = {"table": ("wide", "plain"), "animation": ("late", "start")}
print(f"{'kind':<10} {'hostile ms':>11} {'peer ms':>9} {'ratio':>7}")
for kind, (hostile, peer) in peers.items():
    a, b = times[(kind, hostile)], times[(kind, peer)]
    ratio = statistics.median(a[r] / b[r] for r in a if r in b)
    print(f"{kind:<10} {statistics.median(a.values()):>11.2f} {statistics.median(b.values()):>9.2f} {ratio:>7.2f}")
PY
