#!/usr/bin/env bash
# Fails when a file includes a header of a folder that its own folder may not depend on, when a file
# declares a class that only a folder it may not depend on defines (a forward declaration names a type
# above it as surely as an include does), when a folder outside platform/qt, html/viewer/qt, app and
# tools includes a Qt header, and when a folder of code is not in the table below: a new folder must
# first say where it stands among the others.
set -u
root=${1:-.}
cd "$root" || exit 1

# folder -> the folders it may include. The arrows point down the list and never back; a pattern such as
# app/* stands for every sub-folder.
engine="html/parser html/layout html/resources platform base"
allowed() {
  case "$1" in
    base) echo "base" ;;
    compress) echo "compress base" ;;
    package) echo "package compress base" ;;
    platform) echo "platform base" ;;
    platform/qt) echo "platform/qt platform base" ;;
    platform/testing) echo "platform/testing platform base" ;;
    html/resources) echo "html/resources platform base" ;;
    html/layout) echo "html/layout html/resources platform base" ;;
    html/parser) echo "$engine" ;;
    html/search) echo "html/search $engine package compress" ;;
    html/viewer) echo "html/viewer html/search $engine package compress" ;;
    html/viewer/qt) echo "html/viewer/qt html/viewer html/search $engine package compress platform/qt" ;;
    cache) echo "cache html/search $engine package compress" ;;
    app|app/*) echo "app app/* cache html/viewer/qt html/viewer html/search $engine package compress platform/qt" ;;
    tools/vqx) echo "tools/vqx cache html/viewer/qt html/viewer html/search $engine package compress platform/qt" ;;
    *) return 1 ;;
  esac
}
qt_allowed="platform/qt html/viewer/qt app app/* tools/vqx"

# Whether word matches one of the patterns of the list.
matches() {
  local word=$1 pattern
  for pattern in $2; do
    # shellcheck disable=SC2053  # the pattern is meant to match as a pattern
    [[ $word == $pattern ]] && return 0
  done
  return 1
}

folders=$(find base compress package platform html cache app tools -type f \( -name '*.h' -o -name '*.cpp' \) \
             -printf '%h\n' 2>/dev/null | sort -u)

# Every file:name of a class that the code of the folders defines (a body or a base list follows the
# name) or only declares, one a line.
classes() {
  local pattern=$1 folder
  for folder in $folders; do
    find "$folder" -maxdepth 1 -type f \( -name '*.h' -o -name '*.cpp' \) -print0
  done | xargs -0 -r grep -oHE "^[[:space:]]*(class|struct)[[:space:]]+[A-Za-z_][A-Za-z0-9_]*$pattern" |
    sed -E 's/^([^:]*):[[:space:]]*(class|struct)[[:space:]]+([A-Za-z_][A-Za-z0-9_]*).*/\1:\3/' | sort -u
}

# class name -> the folders that define it.
declare -A defined_in
while IFS=: read -r file name; do
  defined_in[$name]+=" ${file%/*}"
done < <(classes '([[:space:]]+final)?[[:space:]]*[:{]')

status=0
while IFS= read -r folder; do
  if ! ok=$(allowed "$folder"); then
    echo "layering: $folder is a folder the layering does not know; add it to tools/check_layering.sh"
    status=1
    continue
  fi
  while IFS= read -r file; do
    while IFS= read -r inc; do
      dir=${inc%/*}
      [ "$dir" = "$inc" ] && continue  # a header beside the file
      matches "$dir" "$ok" && continue
      echo "layering: $file includes \"$inc\", but $folder may not depend on $dir"
      status=1
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
    if ! matches "$folder" "$qt_allowed" && grep -qE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<Q' "$file"; then
      echo "layering: $file includes a Qt header, which only $qt_allowed may do"
      status=1
    fi
  done < <(find "$folder" -maxdepth 1 -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
done <<< "$folders"

# A declaration of a class that only folders this one may not depend on define.
while IFS=: read -r file name; do
  folder=${file%/*}
  owners=${defined_in[$name]:-}
  [ -n "$owners" ] || continue  # a class from outside the tree
  ok=$(allowed "$folder") || continue  # a folder reported above
  ok_owner=""
  for owner in $owners; do
    if [ "$owner" = "$folder" ] || matches "$owner" "$ok"; then ok_owner=yes; fi
  done
  [ -n "$ok_owner" ] && continue
  echo "layering: $file declares class $name, which$owners defines, but $folder may not depend on it"
  status=1
done < <(classes '[[:space:]]*;')
exit $status
