#!/usr/bin/env bash
# Reads the tour as a screen reader does, through the desktop's accessibility bus: a private session bus,
# the viewer on a virtual display, and the bus's Python client asking for the home page's headings and
# links and pressing one. Fails, saying why, when the bus or its client cannot be had: a screen reader
# test that cannot run is no pass.
# usage: screen_reader.sh TOUR_EXECUTABLE
set -u
tour=$1
here=$(dirname "$0")
for tool in xvfb-run dbus-run-session xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "FAILED: $tool is not installed (make deps installs it)"
    exit 1
  fi
done
# The desktop's Python, whichever python3 comes first on the PATH: the bus's client is its package.
python=/usr/bin/python3
if ! "$python" -c 'import pyatspi' 2>/dev/null; then
  echo "FAILED: the accessibility bus's Python client (python3-pyatspi) is missing (make deps installs it)"
  exit 1
fi
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0
unset AT_SPI_BUS_ADDRESS DBUS_SESSION_BUS_ADDRESS
exec bash "$here/virtual_display.sh" 1024x768x24 dbus-run-session -- "$python" "$here/screen_reader.py" "$tour"
