#!/usr/bin/env bash
# Fails when a file includes a header of a folder that its own folder may not depend on.
# The arrows point down the list of folders and never back; Qt only in platform/qt, html/viewer/qt, app, tools.
set -u
root=${1:-.}
cd "$root" || exit 1

allowed() {  # folder -> folders it may include
  case "$1" in
    base) echo "base" ;;
    compress) echo "compress base" ;;
    package) echo "package compress base" ;;
    platform) echo "platform base" ;;
    platform/qt) echo "platform/qt platform base" ;;
    platform/testing) echo "platform/testing platform base" ;;
    html/resources) echo "html/resources platform base" ;;
    html/layout) echo "html/layout html/resources platform base" ;;
    html/parser) echo "html/parser html/layout html/resources platform base" ;;
    html/viewer) echo "html/viewer html/parser html/layout html/resources platform base" ;;
    html/viewer/qt) echo "html/viewer/qt html/viewer html/parser html/layout html/resources platform/qt platform base" ;;
    app) echo "app html/viewer/qt html/viewer html/parser html/layout html/resources package compress platform/qt platform base" ;;
    tools/vqx) echo "tools/vqx html/viewer html/viewer/qt package compress html/parser html/layout html/resources platform/qt platform base" ;;
  esac
}
qt_allowed="platform/qt html/viewer/qt app tools/vqx"

status=0
for folder in base compress package platform platform/qt platform/testing html/resources html/layout \
              html/parser html/viewer html/viewer/qt app tools/vqx; do
  [ -d "$folder" ] || continue
  ok=" $(allowed "$folder") "
  # Only the files of this folder itself, not of its sub-folders (platform/qt is not platform).
  while IFS= read -r file; do
    while IFS= read -r inc; do
      dir=${inc%/*}
      [ "$dir" = "$inc" ] && continue            # a header beside the file
      case "$ok" in *" $dir "*) continue ;; esac
      echo "layering: $file includes \"$inc\", but $folder may not depend on $dir"
      status=1
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
    case " $qt_allowed " in *" $folder "*) ;; *)
      if grep -qE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<Q' "$file"; then
        echo "layering: $file includes a Qt header, which only $qt_allowed may do"
        status=1
      fi ;;
    esac
  done < <(find "$folder" -maxdepth 1 -type f \( -name '*.h' -o -name '*.cpp' \))
done
exit $status
