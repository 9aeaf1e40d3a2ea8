#!/usr/bin/env bash
# Runs every benchmark binary of a release build, then the side-by-side comparisons with peers.
set -euo pipefail
build=${1:-build/release}
here=$(cd "$(dirname "$0")" && pwd)
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  # Not a Google Benchmark: it works on a document that compare_search.sh makes, below.
  [ "$(basename "$b")" = bench_search ] && continue
  # Paired with its peers by compare_hostile.sh, below.
  [ "$(basename "$b")" = bench_hostile ] && continue
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.2
done
# The viewer again on a page of paragraphs a few screens tall each.
if [ -x "$build/bench/bench_viewer" ]; then
  echo "== bench_viewer long"
  "$build/bench/bench_viewer" long
fi
if [ -f "$here/compare.sh" ]; then bash "$here/compare.sh" "$build"; fi
if [ -f "$here/compare_images.sh" ]; then bash "$here/compare_images.sh" "$build"; fi
if [ -f "$here/compare_package.sh" ]; then bash "$here/compare_package.sh" "$build"; fi
if [ -f "$here/compare_search.sh" ]; then bash "$here/compare_search.sh" "$build"; fi
if [ -f "$here/compare_pages.sh" ]; then bash "$here/compare_pages.sh" "$build"; fi
if [ -f "$here/compare_hostile.sh" ]; then bash "$here/compare_hostile.sh" "$build"; fi
