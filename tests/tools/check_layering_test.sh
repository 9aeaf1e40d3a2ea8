#!/usr/bin/env bash
# tools/check_layering.sh over small trees made here: each must pass or fail as stated.
set -u
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# expect pass|fail WHAT FILE=CONTENT...: a fresh tree of those files, then the verdict.
expect() {
  local verdict=$1 what=$2
  shift 2
  rm -rf "$work/tree" && mkdir -p "$work/tree"
  local entry
  for entry in "$@"; do
    mkdir -p "$work/tree/$(dirname "${entry%%=*}")"
    printf '%s\n' "${entry#*=}" > "$work/tree/${entry%%=*}"
  done
  local out rc
  out=$(bash "$script" "$work/tree" 2>&1); rc=$?
  if { [ "$verdict" = pass ] && [ $rc -ne 0 ]; } || { [ "$verdict" = fail ] && [ $rc -eq 0 ]; }; then
    echo "FAIL: $what: expected $verdict, got exit $rc: $out"
    failures=$((failures + 1))
  fi
}

expect pass "arrows that point down" \
  'base/a.h=#pragma once' 'compress/b.cpp=#include "base/a.h"' \
  'html/viewer/qt/w.cpp=#include <QWidget>
#include "html/viewer/page_view.h"
#include "platform/qt/qt_canvas.h"' \
  'html/search/find.h=#include "html/parser/builder.h"' 'html/viewer/v.h=#include "html/search/find.h"' \
  'app/dialogs/d.cpp=#include "app/main_window.h"
#include "html/viewer/qt/w.h"' 'app/main_window.cpp=#include "app/dialogs/d.h"' \
  'tools/vqx/x.cpp=#include "html/viewer/qt/w.h"'
expect fail "an arrow that points back" 'base/a.h=#include "compress/expander.h"'
expect fail "a sub-folder's arrow that points back" 'html/viewer/qt/w.h=#include "app/main_window.h"'
expect fail "the search below the parser" 'html/parser/p.h=#include "html/search/find.h"'
expect fail "Qt in the viewer's logic" 'html/viewer/v.cpp=#include <QString>'
expect fail "a viewer class declared in the layout" \
  'html/viewer/page_view.h=class PageView {
};' 'html/layout/document.h=#pragma once
class PageView;
struct Document { PageView* viewer; };'
expect fail "a struct of the parser declared in the resources" \
  'html/parser/builder.h=struct ParseHandlers : Base {};' 'html/resources/r.h=  struct ParseHandlers;'
expect pass "declarations of classes of the folder itself, of a folder below, and of none" \
  'html/layout/cell.h=class Cell final : public Section {};' 'html/resources/symbols.h=class Attribute {};' \
  'html/layout/document.h=class Cell;
class Attribute;
class QWidget;' 'html/viewer/v.h=class Cell;'
expect fail "a folder nobody placed" 'html/widgets/w.h=#pragma once'
expect fail "a folder nobody placed, deeper" 'platform/qt/extra/e.cpp=#include "platform/qt/q.h"'

[ $failures -eq 0 ] && echo "check_layering: all cases as expected"
exit $((failures > 0))
