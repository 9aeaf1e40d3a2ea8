#!/usr/bin/env bash
# The Debian package as dpkg sees it, without installing anything: its control fields, that it carries
# exactly what make install installs (under /usr) and no maintainer scripts, and that the programs
# unpacked from it run: the viewer still ends in the four zero bytes of a viewer without a document,
# and vqx finds its page program where the package put it.
# usage: package_test.sh BUILD_DIR VERSION
set -u
build=$1 version=$2
source "$(dirname "$0")/../support/scratch_folder.sh" package
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; exit 1; }
debs=("$scratch"/out/vqx-view_"$version"_*.deb)
[ -f "${debs[0]}" ] || { echo "FAIL: no vqx-view_${version}_ARCH.deb: $(ls "$scratch/out")"; exit 1; }
deb=${debs[0]}
[ "$(basename "$deb")" = "vqx-view_${version}_$(dpkg --print-architecture).deb" ] || fail "named $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = vqx-view ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Section)" = text ] || fail "Section: $(field Section)"
[[ $(field Maintainer) == *\<*@*\>* ]] || fail "Maintainer: $(field Maintainer)"
[ "$(field Description | wc -l)" -gt 3 ] || fail "no long description"
for library in libc6 libqt6widgets6 libqt6printsupport6 libpng16-16; do
  [[ $(field Depends) == *"$library "* ]] || fail "Depends lacks $library: $(field Depends)"
done
# The desktop, MIME and icon caches are the business of the triggers of the packages that own them.
scripts=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's#^\./##' | grep -vxE '|control|md5sums')
[ -z "$scripts" ] || fail "maintainer scripts: $scripts"

# What the package holds, against what an installation under /usr holds.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's#^\./##' | sort >"$scratch/packaged"
DESTDIR="$scratch/installed" cmake --install "$build" --prefix /usr >/dev/null
(cd "$scratch/installed" && find . -not -type d | sed 's#^\./##' | sort) >"$scratch/installed.list"
diff "$scratch/installed.list" "$scratch/packaged" >"$scratch/difference" ||
  fail "the package and make install differ (< installed, > packaged): $(cat "$scratch/difference")"
for file in usr/bin/vqxview usr/bin/vqx usr/libexec/vqx/vqx-pages usr/share/doc/vqx-view/copyright \
            usr/share/doc/vqx-view/changelog.gz usr/share/applications/vqxview.desktop \
            usr/share/thumbnailers/vqx.thumbnailer usr/share/bash-completion/completions/vqx; do
  grep -qx "$file" "$scratch/packaged" || fail "the package lacks $file"
done

root=$scratch/root
dpkg-deb -x "$deb" "$root"
if [ "$(tail -c 4 "$root/usr/bin/vqxview" | od -An -tx1 | tr -d ' \n')" != "00000000" ]; then
  fail "the packaged vqxview does not end in four zero bytes"
fi
[ "$("$root/usr/bin/vqxview" --version)" = "vqxview $version" ] || fail "the packaged vqxview --version"
QT_QPA_PLATFORM=offscreen "$root/usr/bin/vqx" render "$build/examples/tour.vqx" -o "$scratch/home.png" ||
  fail "the packaged vqx render: exit $?"
[ -s "$scratch/home.png" ] || fail "the packaged vqx render drew nothing"

exit $((failures > 0))
