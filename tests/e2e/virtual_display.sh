#!/usr/bin/env bash
# Runs a command on a virtual display of its own, one at a time on this machine: two xvfb-run -a started at
# the same moment, by the tests of two builds, can choose the same display number, and one of them then
# finds no display. ctest's resource lock keeps one build's tests in turn; this lock keeps every build's;
# and the search for a free number starts at a number of this run's own, away from the :99 that every
# other xvfb-run -a on the machine tries first.
# usage: virtual_display.sh WIDTHxHEIGHTxDEPTH COMMAND [ARGUMENTS...]
screen=$1
shift
exec flock "${TMPDIR:-/tmp}/vqx-virtual-display.lock" \
  xvfb-run -n $((1000 + RANDOM % 8000)) -a -s "-screen 0 $screen" "$@"
