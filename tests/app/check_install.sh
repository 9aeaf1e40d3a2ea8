#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks that every file a desktop expects is in its place,
# that the desktop files are valid where the validators are installed, and that the installed viewer
# still ends in the four zero bytes of a viewer that carries no document.
# usage: check_install.sh BUILD_DIR
set -eu
build=$1
source "$(dirname "$0")/../support/scratch_folder.sh" install
prefix=$scratch/prefix
# What cmake --install runs, with the list of installed files it writes into the build folder sent to
# the scratch folder instead, so that a build that cannot be written can still be checked.
build=$(cd "$build" && pwd)
sed "s|\"$build/\${CMAKE_INSTALL_MANIFEST}\"|\"$scratch/\${CMAKE_INSTALL_MANIFEST}\"|" "$build/cmake_install.cmake" \
  > "$scratch/install.cmake"
grep -q "$scratch/" "$scratch/install.cmake" || { echo "cmake_install.cmake no longer names its manifest as expected"; exit 1; }
cmake -DCMAKE_INSTALL_PREFIX="$prefix" -P "$scratch/install.cmake" >/dev/null

status=0
for file in bin/vqxview bin/vqx share/applications/vqxview.desktop share/mime/packages/vqxview.xml \
            share/metainfo/org.vqxview.VQXView.metainfo.xml share/man/man1/vqxview.1.gz share/man/man1/vqx.1.gz \
            share/icons/hicolor/48x48/apps/vqxview.png share/icons/hicolor/256x256/apps/vqxview.png \
            share/thumbnailers/vqx.thumbnailer share/bash-completion/completions/vqx; do
  if [ ! -s "$prefix/$file" ]; then
    echo "missing: $file"
    status=1
  fi
done
[ -x "$prefix/bin/vqxview" ] || { echo "vqxview is not executable"; status=1; }
if [ "$(tail -c 4 "$prefix/bin/vqxview" | od -An -tx1 | tr -d ' \n')" != "00000000" ]; then
  echo "the installed vqxview does not end in four zero bytes"
  status=1
fi
grep -q '^MimeType=application/x-vqx;' "$prefix/share/applications/vqxview.desktop" || { echo "no MimeType"; status=1; }
grep -q '^MimeType=application/x-vqx;' "$prefix/share/thumbnailers/vqx.thumbnailer" || { echo "no thumbnailer MimeType"; status=1; }
grep -q 'glob pattern="\*.vqx"' "$prefix/share/mime/packages/vqxview.xml" || { echo "no glob"; status=1; }
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/share/applications/vqxview.desktop" || status=1
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$prefix/share/metainfo/org.vqxview.VQXView.metainfo.xml" >/dev/null || status=1
fi
if command -v update-mime-database >/dev/null; then
  XDG_DATA_DIRS="$prefix/share" update-mime-database "$prefix/share/mime" 2>&1 | grep . && status=1
  grep -q 'application/x-vqx' "$prefix/share/mime/globs2" || { echo "the MIME type did not compile"; status=1; }
fi
if command -v man >/dev/null; then
  for page in vqxview vqx; do
    MANWIDTH=80 man -l "$prefix/share/man/man1/$page.1.gz" 2>&1 >/dev/null | grep . && status=1
  done
fi
exit $status
