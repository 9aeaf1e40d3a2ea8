#!/usr/bin/env bash
# The tour program on a virtual display in each reading colour scheme, chosen as the reader's setting:
# the page's paper beside the chapter boxes is white as written, near black in Dark and High Contrast,
# and warm and light in Sepia.
# usage: tour_colours_screenshot.sh TOUR_EXECUTABLE [OUT_DIR]  (OUT_DIR keeps the pictures)
set -u
tour=$1
here=$(dirname "$0")
source "$here/../support/scratch_folder.sh" tour_colours
out=${2:-$scratch}
failed=0
for scheme in as-written dark sepia high-contrast; do
  export TOUR_SETTINGS=$scratch/$scheme.ini
  printf '[View]\nColours=%s\n' "$scheme" >"$TOUR_SETTINGS"
  shot=$out/tour-$scheme.png
  # A machine under load may show the window a moment late: once more before it counts as failed.
  bash "$here/tour_screenshot.sh" "$tour" "$shot" || bash "$here/tour_screenshot.sh" "$tour" "$shot"
  status=$?
  [ "$status" -eq 77 ] && exit 77
  [ "$status" -ne 0 ] && { failed=1; continue; }
  # The window is centred on the 1024x768 screen; this patch lies right of the chapter boxes.
  paper=$(convert "$shot" -crop 60x30+680+460 -format '%[fx:mean.r] %[fx:mean.g] %[fx:mean.b]' info:)
  echo "$scheme: paper $paper"
  if ! echo "$paper" | awk -v s="$scheme" '{
        light = ($1 + $2 + $3) / 3
        if (s == "as-written") ok = light > 0.99
        else if (s == "sepia") ok = light > 0.75 && light < 0.99 && $1 > $3 + 0.05
        else ok = light < 0.15
        exit ok ? 0 : 1 }'; then
    echo "the paper of $scheme is not as the scheme shows it"
    failed=1
  fi
done
exit $failed
