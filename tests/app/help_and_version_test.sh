#!/usr/bin/env bash
# Both programs tell their version, the project's, and their usage without a display; vqx tells each
# command's usage both ways, and the same way.
# usage: help_and_version_test.sh VQXVIEW VQX VERSION
set -u
vqxview=$1 vqx=$2 version=$3
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Without a display the toolkit would end the program before it could answer.
without_display=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
out=$("${without_display[@]}" "$vqxview" --version 2>&1); rc=$?
[ $rc -eq 0 ] && [ "$out" = "vqxview $version" ] || fail "vqxview --version: exit $rc: $out"
out=$("${without_display[@]}" "$vqxview" --help 2>&1); rc=$?
[ $rc -eq 0 ] && grep -q '^Usage: vqxview \[DOCUMENT\]' <<<"$out" || fail "vqxview --help: exit $rc: $out"
out=$("$vqx" --version 2>&1); rc=$?
[ $rc -eq 0 ] && [ "$out" = "vqx $version" ] || fail "vqx --version: exit $rc: $out"

commands=$("$vqx" --help | sed -n 's/^  \([a-z]\+\) .*/\1/p' | grep -v '^vqx$')
[ -n "$commands" ] || fail "vqx --help lists no commands"
for command in $commands; do
  by_help=$("$vqx" help "$command" 2>&1) || fail "vqx help $command: exit $?"
  by_option=$("$vqx" "$command" --help 2>&1) || fail "vqx $command --help: exit $?"
  grep -q "^Usage: vqx $command " <<<"$by_help" || fail "vqx help $command: $by_help"
  [ "$by_help" = "$by_option" ] || fail "vqx help $command and vqx $command --help differ"
done
out=$("$vqx" help nonsense 2>&1); rc=$?
[ $rc -eq 2 ] && grep -q 'unknown command "nonsense"' <<<"$out" || fail "vqx help nonsense: exit $rc: $out"

exit $((failures > 0))
