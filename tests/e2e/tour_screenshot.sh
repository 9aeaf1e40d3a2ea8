#!/usr/bin/env bash
# Starts the tour program on a virtual display, waits for its window to show the home page's title, and
# takes a screenshot of the screen; fails when the title does not come or the window is blank.
# usage: [TOUR_SETTINGS=vqxview.ini] tour_screenshot.sh TOUR_EXECUTABLE [OUT.png]  (without OUT.png the picture
#        is not kept)
set -u
tour=$1
shot=${2:-}
for tool in xvfb-run xwininfo import convert; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed (make deps installs it)"
    exit 77
  fi
done

run_on_display() {
  local tour=$1 shot=$2
  QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0 "$tour" &
  local pid=$!
  local found=""
  for _ in $(seq 1 100); do
    if xwininfo -root -tree 2>/dev/null | grep -q '"A Tour of VQX View"'; then
      found=yes
      break
    fi
    sleep 0.2
  done
  sleep 1  # the first paint follows the title
  import -window root "$shot"
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  if [ -z "$found" ]; then
    echo "no window captioned \"A Tour of VQX View\" appeared; windows:"
    xwininfo -root -tree | grep '"' | head -20
    return 1
  fi
}
# Called again by itself on the virtual display.
if [ "${3:-}" = "--on-display" ]; then
  run_on_display "$tour" "$shot"
  exit
fi
source "$(dirname "$0")/../support/scratch_folder.sh" tour_screenshot
[ -n "$shot" ] || shot=$scratch/tour.png
# The program keeps the reader's place and choices when it closes: in this run's folder, not the user's.
export XDG_STATE_HOME=$scratch/state XDG_CONFIG_HOME=$scratch/config XDG_CACHE_HOME=$scratch/cache
# TOUR_SETTINGS names a settings file for the program to start with, copied there.
if [ -n "${TOUR_SETTINGS:-}" ]; then
  mkdir -p "$XDG_CONFIG_HOME/vqxview"
  cp "$TOUR_SETTINGS" "$XDG_CONFIG_HOME/vqxview/vqxview.ini"
fi

bash "$(dirname "$0")/virtual_display.sh" 1024x768x24 bash "$0" "$tour" "$shot" --on-display || exit 1

# A blank screen or window has a handful of colours; the tour's page has text, links and pictures.
colours=$(convert "$shot" -format '%k' info:)
echo "screenshot $shot: $colours colours"
if [ "$colours" -lt 50 ]; then
  echo "the window looks blank"
  exit 1
fi
