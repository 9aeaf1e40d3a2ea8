#!/usr/bin/env bash
# Parse + layout of one page of accented Latin text stored in Windows-1252 and in UTF-8, and of pages in
# Greek, Cyrillic and Chinese (bench_text_scripts, whole processes of REPS parses and layouts each), paired
# A B A B ... by bench/paired.py, which prints medians of the times and of the pair ratios:
#   - with OTHER_BUILD (a release build of another commit with bench_text_scripts built): that build
#     against this one on the Windows-1252 page;
#   - in this build: the UTF-8 page against the Windows-1252 one, and each other script against it.
# The process's start (the toolkit, the fonts) is in every time: REPS makes it small beside the work;
# "startup" is what a run of no repetitions takes.
#
# usage: bench/compare_scripts.sh [BUILD [OTHER_BUILD]]   RUNS=N pairs (default 9), REPS (default 200)
set -euo pipefail
build=${1:-build/release}
other=${2:-}
bin="$build/bench/bench_text_scripts"
[ -x "$bin" ] || { echo "compare_scripts: $bin is not built" >&2; exit 1; }
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
runs=${RUNS:-9}
reps=${REPS:-200}
here=$(dirname "$0")
pair() { # label, command A, command B
    echo "$1: $(python3 "$here/paired.py" --runs "$runs" -- "$2" "$3")"
}
echo "load: $(uptime)"
echo "startup: $(python3 "$here/paired.py" --runs 3 -- "$bin latin-1252 0" "$bin latin-1252 0")"
if [ -n "$other" ]; then
    [ -x "$other/bench/bench_text_scripts" ] || { echo "compare_scripts: $other/bench/bench_text_scripts is not built" >&2; exit 1; }
    pair "other build / this build, Windows-1252 page" "$other/bench/bench_text_scripts latin-1252 $reps" "$bin latin-1252 $reps"
fi
for page in latin-utf8 greek cyrillic chinese; do
    pair "$page / latin-1252" "$bin $page $reps" "$bin latin-1252 $reps"
done
echo "load: $(uptime)"
