#!/usr/bin/env bash
# vqx text and vqx dump laid out in vqx from the metrics vqx-pages kept give what vqx-pages gives, and
# whatever the kept metrics cannot answer goes to vqx-pages.
#
# Copies of vqx and vqx-pages in a folder of their own show which program answered: vqx believes only
# what its own vqx-pages kept, and while that copy may not be run, a command vqx hands on fails to
# start it.
#   kept_metrics_pages_test.sh VQX VQX_PAGES PAGES_FOLDER TOUR.vqx   (SCRATCH: a folder of the run's own)
set -u
vqx=$1 pages=$2 folder=$3 tour=$4
work=${SCRATCH:?}
mkdir -p "$work/alone"
cp "$vqx" "$work/alone/vqx"
cp "$pages" "$work/alone/vqx-pages"
chmod -x "$work/alone/vqx-pages"
alone=$work/alone/vqx
# The copy of vqx-pages measures and keeps what it measured, as vqx would have it do.
record() {
  chmod +x "$work/alone/vqx-pages"
  "$work/alone/vqx-pages" "$@" >/dev/null 2>&1
  chmod -x "$work/alone/vqx-pages"
}
export XDG_CACHE_HOME=$work/cache
kept=$XDG_CACHE_HOME/vqx/page-metrics
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# what ARGS...: "answered" when vqx alone answered as vqx-pages does (its output in $work/alone.out),
# "handed" when it would have handed the command on; anything else fails.
answered_by_vqx() {
  XDG_CACHE_HOME=$work/elsewhere "$pages" "$@" >"$work/pages.out" 2>"$work/pages.err"
  local expected=$?
  "$alone" "$@" >"$work/alone.out" 2>"$work/alone.err"
  local got=$?
  if grep -q 'Cannot start the page program' "$work/alone.err"; then
    [ -s "$work/alone.out" ] && fail "$*: wrote output and then handed the command on"
    echo handed
  elif [ $got -eq $expected ] && cmp -s "$work/pages.out" "$work/alone.out" && cmp -s "$work/pages.err" "$work/alone.err"; then
    echo answered
  else
    fail "$*: vqx gives other output than vqx-pages (exit $got, expected $expected)"
    diff "$work/pages.out" "$work/alone.out" | head -5
    echo wrong
  fi
}
expect() {  # expect answered|handed WHAT ARGS...
  local want=$1 what=$2
  shift 2
  local got
  got=$(answered_by_vqx "$@")
  [ "${got##*$'\n'}" = "$want" ] || fail "$what: $want expected, got: $got"
}

mapfile -t list < <(find "$folder" -name '*.htm' -o -name '*.html' | sort)
[ ${#list[@]} -gt 0 ] || { echo "no pages under $folder"; exit 1; }

# Nothing kept yet: vqx hands over.
expect handed "nothing kept" text "${list[0]}"

# Every test page measured at one width, then laid out at another: line breaks elsewhere ask of the
# same characters in other strings, which the kept advances must answer as Qt does.
for page in "${list[@]}"; do
  record text "$page" --width 800
  record dump "$page" --width 800
done
[ -s "$kept" ] || fail "vqx-pages kept no metrics"
# Three pages hold characters whose room depends on their neighbours (C1 controls; joiners and direction
# marks; a soft hyphen), which are never kept: vqx-pages answers them.
for page in "${list[@]}"; do
  name=${page#"$folder"/}
  case "$name" in
    lynx-test/c1.html | lynx-test/spaces.html | tidy-legacy-cases/case-433012@1.html) want=handed ;;
    *) want=answered ;;
  esac
  for command in text dump; do
    expect $want "$command of $name, measured at another width" "$command" "$page" --width 333
  done
done

# The tour: the same output whichever program answers (its pictures, read by Qt, known by their size).
answered=0 asked=0
for member in $("$vqx" list "$tour" | awk '{print $NF}' | grep -i '\.html$'); do
  record text "$tour" "$member"
  record dump "$tour" "$member"
  for command in text dump; do
    got=$(answered_by_vqx "$command" "$tour" "$member")
    asked=$((asked + 1))
    [ "$got" = answered ] && answered=$((answered + 1))
  done
done
[ $answered -eq $asked ] || fail "vqx answered $answered of $asked commands on the tour's pages, each measured before"

# Misses of each kind.
cp "$(dirname "$0")/../../examples/tour/images/map.png" "$work/map.png"
printf '<p>A map <img src="map.png"> of the tour.</p>\n' >"$work/picture.html"
record dump "$work/picture.html"
expect answered "a picture whose size was kept" dump "$work/picture.html"
printf 'other bytes' >>"$work/map.png"
expect handed "a picture never read" dump "$work/picture.html"
printf '<p>plain words</p>\n' >"$work/plain.html"
record text "$work/plain.html"
expect answered "a page measured" text "$work/plain.html"
printf '<p>plain words \xa4</p>\n' >"$work/character.html"
expect handed "a character never measured" text "$work/character.html"
printf '<p>plain wo&shy;rds</p>\n' >"$work/shy.html"
record text "$work/shy.html"
expect handed "a soft hyphen, even measured" text "$work/shy.html"
printf '<p><font face="Courier New" size=7>plain words</font></p>\n' >"$work/font.html"
expect handed "a font never measured" text "$work/font.html"
expect handed "another font size" dump "$work/plain.html" --font-size 31

# The font setup changed: a variable that steers fontconfig.
FONTCONFIG_FILE=/etc/fonts/fonts.conf expect handed "another font setup" text "$work/plain.html"
FONTCONFIG_FILE=/etc/fonts/fonts.conf record text "$work/plain.html"
FONTCONFIG_FILE=/etc/fonts/fonts.conf expect answered "measured again under the new setup" text "$work/plain.html"
expect handed "the old setup, no longer kept" text "$work/plain.html"

# Facts another vqx-pages kept (another build's) are not believed.
"$pages" text "$work/plain.html" >/dev/null 2>&1
expect handed "kept by another vqx-pages" text "$work/plain.html"

# A damaged or foreign file: not believed, and rewritten by the next run of vqx-pages.
record text "$work/plain.html"
expect answered "kept again" text "$work/plain.html"
middle=$(($(stat -c %s "$kept") / 2))
byte=$(od -An -tu1 -j $middle -N1 "$kept")
printf "\\$(printf %03o $((byte ^ 1)))" | dd of="$kept" bs=1 seek=$middle conv=notrunc status=none
expect handed "a byte of the file changed" text "$work/plain.html"
record text "$work/plain.html"
expect answered "the damaged file rewritten" text "$work/plain.html"
head -c 4000 /dev/urandom >"$kept"
expect handed "a foreign file" text "$work/plain.html"

# Two writers at once leave one good file.
chmod +x "$work/alone/vqx-pages"
for round in 1 2 3; do
  "$work/alone/vqx-pages" text "$work/plain.html" >/dev/null 2>&1 &
  "$work/alone/vqx-pages" dump "$work/font.html" >/dev/null 2>&1 &
  wait
done
chmod -x "$work/alone/vqx-pages"
[ "$(ls -A "$(dirname "$kept")" | grep -c writing)" -eq 0 ] || fail "a half-written file was left beside the kept one"
expect answered "after two writers at once" text "$work/plain.html"

[ $failures -eq 0 ] && echo "kept metrics: vqx answered as vqx-pages, the tour's pages included ($answered commands)"
exit $((failures > 0))
