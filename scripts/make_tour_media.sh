#!/usr/bin/env bash
# Draws the pictures and makes the sound of the tour document (examples/tour). Their results are
# committed, so that the build needs neither ImageMagick nor sox; run this again after changing it.
set -euo pipefail
tour_exe=${TOUR:+$(realpath "$TOUR")}
cd "$(dirname "$0")/../examples/tour"
IM=/usr/bin/convert
font=DejaVu-Sans
bold=DejaVu-Sans-Bold

# How a package holds a document: pages, pictures and sounds go in, one file comes out.
$IM -size 460x150 xc:white -font $font -pointsize 13 \
  -fill '#dfe8f7' -stroke '#2a4a8a' -draw 'roundrectangle 10,20 120,55 6,6' \
  -draw 'roundrectangle 10,62 120,97 6,6' -draw 'roundrectangle 10,104 120,139 6,6' \
  -fill '#fff4d6' -stroke '#8a5a00' -draw 'roundrectangle 300,30 450,130 10,10' \
  -stroke '#444444' -strokewidth 2 -draw 'line 125,37 295,70' -draw 'line 125,80 295,80' -draw 'line 125,121 295,90' \
  -fill '#444444' -draw 'polygon 295,74 285,68 287,80' \
  -stroke none -fill black \
  -annotate +22+43 'pages' -annotate +22+85 'pictures' -annotate +22+127 'sounds' \
  -font $bold -annotate +330+75 'manual.vqx' -font $font -annotate +322+97 'one packed file' \
  -annotate +160+30 'vqx pack' \
  images/package.png

# A photograph stands for any JPEG picture: a sunset over hills.
$IM -size 320x180 gradient:'#ffb347-#6a3093' \
  -fill '#2d1b3d' -draw 'ellipse 80,200 160,60 0,360' -draw 'ellipse 260,210 180,80 0,360' \
  -fill '#ffe08a' -draw 'circle 230,80 230,105' -quality 85 images/sunset.jpg

# An animated GIF: a dot that goes round, eight frames, for ever.
frames=()
for i in 0 1 2 3 4 5 6 7; do
  angle=$(( i * 45 ))
  x=$(python3 -c "import math;print(round(24+16*math.cos(math.radians($angle))))")
  y=$(python3 -c "import math;print(round(24+16*math.sin(math.radians($angle))))")
  $IM -size 48x48 xc:white -fill none -stroke '#c8d2e6' -strokewidth 3 -draw 'circle 24,24 24,8' \
    -stroke none -fill '#2a4a8a' -draw "circle $x,$y $((x+5)),$y" "/tmp/tour_frame_$i.gif"
  frames+=("/tmp/tour_frame_$i.gif")
done
$IM -delay 12 -loop 0 "${frames[@]}" images/turning.gif
rm -f "${frames[@]}"

# The image map of the home page: four places to go, each label centred in its box (offsets from the
# picture's centre to each box's centre).
$IM -size 400x90 xc:white -font $bold -pointsize 15 \
  -fill '#3b7dd8' -draw 'roundrectangle 2,2 97,87 8,8' \
  -fill '#3aa655' -draw 'roundrectangle 102,2 197,87 8,8' \
  -fill '#d8693b' -draw 'roundrectangle 202,2 297,87 8,8' \
  -fill '#8a4fbf' -draw 'roundrectangle 302,2 397,87 8,8' \
  -fill white -gravity center \
  -annotate -150+0 'Reading' -annotate -50+0 'Menus' -annotate +50+0 'Keys' -annotate +150+0 'vqx tool' \
  images/map.png

# The document's own logo at the right of the toolbar.
$IM -size 44x44 xc:'#fff4d6' -fill '#2a4a8a' -draw 'polygon 8,36 22,6 36,36' \
  -fill '#fff4d6' -draw 'polygon 15,30 22,15 29,30' -fill '#8a5a00' -draw 'rectangle 6,38 38,40' \
  -type TrueColor BMP3:logo.bmp

# A short chime in two notes for the background sound.
sox -n -r 22050 -c 1 -b 16 sounds/chime.wav synth 0.35 sine 880 synth 0.35 sine 1320 : synth 0.6 sine 1175 \
  fade q 0.01 0.6 0.3 vol 0.5 2>/dev/null || \
  sox -n -r 22050 -c 1 -b 16 sounds/chime.wav synth 0.8 sine 880 fade q 0.01 0.8 0.4 vol 0.5

# A screenshot of the viewer showing this tour with its View menu open, for the menus page. It needs a
# built tour: TOUR=build/release/tour scripts/make_tour_media.sh
if [ -n "$tour_exe" ]; then
  xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    "$0" & pid=$!; sleep 4
    xdotool mousemove 239 102 click 1; sleep 1; xdotool mousemove 260 145; sleep 1
    import -window root /tmp/tour_window.png; kill $pid' "$tour_exe"
  $IM /tmp/tour_window.png -crop 740x580+142+94 +repage -resize 480x -colors 128 PNG8:images/window.png
  rm -f /tmp/tour_window.png
fi
