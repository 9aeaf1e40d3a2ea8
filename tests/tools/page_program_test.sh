#!/usr/bin/env bash
# vqx and the program it hands the page commands to: the package commands start without Qt's
# libraries, and a page command without its program fails with a message instead of running on.
set -u
vqx=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# What the dynamic loader would load for vqx, its libraries' own libraries included.
loaded=$(LD_TRACE_LOADED_OBJECTS=1 "$vqx")
if grep -q 'libQt' <<<"$loaded"; then
  fail "vqx loads Qt: $(grep libQt <<<"$loaded" | tr '\n' ' ')"
fi

# vqx alone, without vqx-pages beside it or in the installation's helper folder.
mkdir -p "$work/bin"
cp "$vqx" "$work/bin/vqx"
out=$("$work/bin/vqx" text nothing.vqx 2>&1); rc=$?
[ $rc -eq 1 ] || fail "a page command without the page program: exit $rc, expected 1: $out"
grep -q 'vqx text: The page program vqx-pages is missing' <<<"$out" || fail "no clear message: $out"
out=$("$work/bin/vqx" list nothing.vqx 2>&1); rc=$?
[ $rc -eq 1 ] || fail "a package command alone: exit $rc, expected 1 (no such file): $out"
grep -q 'vqx-pages' <<<"$out" && fail "a package command asked for the page program: $out"

exit $((failures > 0))
