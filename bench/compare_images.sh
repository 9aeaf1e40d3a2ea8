#!/usr/bin/env bash
# GIF decoding against its peers, in one run on the same file: our decoder and Qt's GIF reader paired
# (an animation, and a still picture as the image loaders read it)
# in-process (images_paired), and the whole process of one full decode against ImageMagick decoding and
# composing the same file (convert -coalesce to nothing), paired by farm-bench when it is there.
#
# usage: bench/compare_images.sh [BUILD]   (a release build with bench/ built)
set -euo pipefail
build=$(cd "${1:-build/release}" && pwd)
data="$build/bench/data"
mkdir -p "$data"
gif="$data/anim_1024x768x20.gif"
command -v convert >/dev/null || { echo "compare_images.sh: ImageMagick's convert is missing (make deps)"; exit 1; }
# 20 frames of 1024 × 768: noise over a gradient, so that every frame carries a full-size raster.
if [ ! -s "$gif" ]; then
  frames=()
  for i in $(seq 1 20); do
    frames+=( \( -seed "$i" -size 1024x768 "plasma:fractal" \) )
  done
  convert -delay 5 -loop 0 -seed 1 "${frames[@]}" -colors 256 "$gif"
fi
# One still picture of the same size, interlaced, as pages of the era stored their large GIFs.
still="$data/still_1024x768_interlaced.gif"
[ -s "$still" ] || convert -seed 2 -size 1024x768 "plasma:fractal" -colors 256 -interlace GIF "$still"
"$build/bench/images_paired" "$gif" 11 "$still"
if command -v farm-bench >/dev/null; then
  echo "Whole process, one full decode, ours (A) against ImageMagick (B):"
  farm-bench -n 7 --timeout 300 --vs "convert $gif -coalesce null:" -- "$build/bench/images_paired" --decode-once "$gif"
fi
