#!/usr/bin/env bash
# Runs a command on a virtual display of its own, one at a time on this machine: two xvfb-run -a started at
# the same moment, by the tests of two builds, can choose the same display number, and one of them then
# finds no display. ctest's resource lock keeps one build's tests in turn; this lock keeps every build's.
# usage: virtual_display.sh WIDTHxHEIGHTxDEPTH COMMAND [ARGUMENTS...]
screen=$1
shift
exec flock "${TMPDIR:-/tmp}/vqx-virtual-display.lock" xvfb-run -a -s "-screen 0 $screen" "$@"
