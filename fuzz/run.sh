#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build for the given number of seconds, each on a working copy of
# its seed corpus (new findings stay out of the committed corpus unless somebody adds them on purpose).
set -euo pipefail
# Each target runs from inside its working copy, so the build is named from the root.
build=$(cd "${1:-build/fuzz}" && pwd)
seconds=${2:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
status=0
# The targets that lay pages out load Qt, whose system libraries keep caches to the end of the process.
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
for corpus in "$root"/fuzz/corpus/*/; do
  name=$(basename "$corpus")
  binary=$(find "$build/fuzz" -maxdepth 1 -type f -name "$name" -perm -u+x | head -n 1)
  [ -n "$binary" ] || { echo "no fuzz binary for $name"; status=1; continue; }
  work="$root/fuzz/corpus-work/$name"
  mkdir -p "$work"
  cp -n "$corpus"/* "$work"/ 2>/dev/null || true
  # Pages need room to nest deeply, to run past a section's character limit and to fill a block of words;
  # compressed data, to span several blocks.
  case "$name" in
    lexer|parse_layout|parse_print|page_forms|page_limits|page_text|lh5_round_trip|index_image) limits=(-max_len=131072) ;;
    *) limits=() ;;
  esac
  echo "== $name for ${seconds}s"
  (cd "$work" && "$binary" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
     ${limits[@]+"${limits[@]}"} .) || status=1
done
exit $status
