#!/usr/bin/env bash
# Start-up of the viewer to its first painted screen, as a whole process on a virtual display: a document
# of 20,000 members (10,000 pages, 10,000 pictures) against one of 10 members with the same home page,
# run in turn (A B A B ...) so that the ratio and the difference show what the size of a package costs.
# usage: bench/startup.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=${1:-build/release}
runs=${2:-15}
work=$(mktemp -d)
xvfb=
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT

python3 - "$work" <<'PY'
import os, sys
work = sys.argv[1]
gif = bytes.fromhex("47494638396101000100800000ffffff00000021f90401000000002c00000000010001000002024401003b")
home = ("<html><head><title>Start-up</title></head><body><h1>Start-up</h1>"
        + "".join("<p>Paragraph %d of the home page, with <a href=\"p%05d.html\">a link</a>.</p>" % (i, i)
                  for i in range(40)) + "</body></html>")
for name, count in (("large", 10000), ("small", 5)):
    folder = os.path.join(work, name)
    os.makedirs(os.path.join(folder, "pics"))
    with open(os.path.join(folder, "index.html"), "w") as f:
        f.write(home)
    for i in range(count - (1 if name == "small" else 0)):
        with open(os.path.join(folder, "p%05d.html" % i), "w") as f:
            f.write("<html><head><title>Page %d</title></head><body><p>Page %d.</p></body></html>" % (i, i))
    for i in range(count):
        with open(os.path.join(folder, "pics", "i%05d.gif" % i), "wb") as f:
            f.write(gif)
PY
"$build/tools/vqx/vqx" pack "$work/large" -o "$work/large.vqx" >/dev/null
"$build/tools/vqx/vqx" pack "$work/small" -o "$work/small.vqx" >/dev/null
members() { "$build/tools/vqx/vqx" info "$1" | awk '$1 == "Members" { print $2 }'; }
echo "large: $(members "$work/large.vqx") members, $(stat -c %s "$work/large.vqx") bytes;" \
     "small: $(members "$work/small.vqx") members"

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1
export DISPLAY=$display QT_QPA_PLATFORM=xcb VQXVIEW_EXIT_AFTER_FIRST_PAINT=1
farm-bench -n "$runs" --warmup 2 --vs "$build/app/vqxview $work/small.vqx" -- "$build/app/vqxview" "$work/large.vqx"
