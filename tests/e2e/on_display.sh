#!/usr/bin/env bash
# Runs the window tests whose names begin with OnScreen on a virtual display, where what the display
# server holds can differ from what the toolkit drew offscreen (child windows moved while painting).
# usage: on_display.sh E2E_TEST_EXECUTABLE
set -u
tests=$1
if ! command -v xvfb-run >/dev/null; then
  echo "skipped: xvfb-run is not installed (make deps installs it)"
  exit 77
fi
QT_QPA_PLATFORM=xcb ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" \
  bash "$(dirname "$0")/virtual_display.sh" 1280x1024x24 "$tests" --gtest_filter='*.OnScreen*'
