#!/usr/bin/env bash
# scripts/check-layers against small trees made here, each with the real layers table of
# docs/design.md and one file that breaks (or keeps) a rule. Every case says why it must pass or fail.
set -uo pipefail
repo="$(cd "$(dirname "$0")/../.." && pwd)"
check="$repo/scripts/check-layers"

passed=0
failed=0

# case WHY EXPECT(pass|fail) FILE CONTENT [MESSAGE]: a fresh tree plus FILE; MESSAGE must be printed.
# The tree has the real README.md; a case whose FILE is README.md replaces it instead. With `also`
# set (also=dir/Header.h case_ ...), the tree holds that header too, for FILE to include.
case_() {
  local why="$1" expect="$2" file="$3" content="$4" message="${5:-}"
  local tree
  tree="$(mktemp -d)"
  mkdir -p "$tree/docs" "$tree/base" "$tree/platform/uikit" "$tree/platform/foundation" "$tree/app" \
    "$tree/model" "$tree/pdf" "$tree/tests/support"
  cp "$repo/docs/design.md" "$tree/docs/design.md"
  cp "$repo/README.md" "$tree/README.md"
  if [ "$file" = README.md ]; then : >"$tree/README.md"; fi
  echo '#pragma once' >"$tree/base/Helper.h"
  echo '#pragma once' >"$tree/platform/uikit/View.h"
  echo '#pragma once' >"$tree/platform/foundation/Clock.h"
  echo '#pragma once' >"$tree/app/Shell.h"
  printf '#include "base/Helper.h"\n#include "platform/foundation/Clock.h"\n#include <QString>\n' >"$tree/model/Note.cpp"
  printf 'add_library(vl_base STATIC Helper.cpp)\n' >"$tree/base/CMakeLists.txt"
  printf 'add_library(vl_model STATIC Note.cpp)\ntarget_link_libraries(vl_model PUBLIC vl_base Qt6::Core)\n' \
    >"$tree/model/CMakeLists.txt"
  if [ -n "${also:-}" ]; then
    mkdir -p "$tree/$(dirname "$also")"
    echo '#pragma once' >"$tree/$also"
  fi
  mkdir -p "$tree/$(dirname "$file")"
  printf '%b' "$content" >>"$tree/$file"
  local out rc
  out="$("$check" --root "$tree" 2>&1)"
  rc=$?
  rm -rf "$tree"
  local ok=1
  if [ "$expect" = pass ] && [ $rc -ne 0 ]; then ok=0; fi
  if [ "$expect" = fail ] && [ $rc -ne 1 ]; then ok=0; fi
  if [ -n "$message" ] && ! grep -qF -- "$message" <<<"$out"; then ok=0; fi
  if [ $ok -eq 1 ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $why (expected $expect, exit $rc)"
    echo "$out" | sed 's/^/    /'
  fi
}

case_ "a tree that keeps every rule passes" pass \
  base/Other.cpp '#include "base/Helper.h"\n#include <QString>\n'
case_ "the model includes no views" fail \
  model/Tree.cpp '#include "platform/uikit/View.h"\n' "model/Tree.cpp:1: includes platform/uikit/View.h"
case_ "the engine includes no views" fail \
  pdf/Engine.cpp '#include <cstdio>\n#include "platform/uikit/View.h"\n' "pdf/Engine.cpp:2:"
case_ "MuPDF headers stay in pdf/ and platform/pdfkit" fail \
  model/Render.cpp '#include <mupdf/fitz.h>\n' "model/Render.cpp:1: includes mupdf/fitz.h"
case_ "the engine may include MuPDF" pass \
  pdf/Engine.cpp '#include <mupdf/fitz.h>\n'
case_ "a test helper may not include MuPDF either" fail \
  tests/support/Pdf.cpp '#include "mupdf/fitz.h"\n' "tests/support/Pdf.cpp:1"
case_ "nothing includes app/" fail \
  base/Theme.cpp '#include "app/Shell.h"\n' "base/Theme.cpp:1: includes app/Shell.h"
case_ "nor does a test of a lower folder" fail \
  tests/model/ShellTest.cpp '#include "app/Shell.h"\n' "tests/model/ShellTest.cpp:1"
case_ "an include may not go up: foundation sits under base" fail \
  platform/foundation/Defaults.cpp '#include "base/Helper.h"\n' "platform/foundation/Defaults.cpp:1"
also=mindmap/MindMapView.h case_ "a pane includes the panes below it: the notebook pane shows the mind map" pass \
  notebook/NotebookPane.cpp '#include "mindmap/MindMapView.h"\n'
also=notebook/NotebookPane.h case_ "a pane never includes one above it: the mind map sits under the notebook pane" fail \
  mindmap/MindMapView.cpp '#include "notebook/NotebookPane.h"\n' \
  "mindmap/MindMapView.cpp:1: includes notebook/NotebookPane.h: mindmap may not use notebook"
also=notes/NoteEditView.h case_ "a note's comment pieces ask the card editor through their own interfaces" fail \
  notes/comments/NoteArrow.cpp '#include "notes/NoteEditView.h"\n' \
  "notes/comments/NoteArrow.cpp:1: includes notes/NoteEditView.h: notes/comments may not use notes"
case_ "the portability layer includes no Qt" fail \
  base/portability/Strings.cpp '#include <QString>\n' "(QtCore)"
case_ "base stays on QtCore" fail \
  base/Tint.cpp '#include <QImage>\n' "base/Tint.cpp:1: includes QImage (QtGui)"
case_ "a module-qualified Qt include counts for its module" fail \
  model/Window.cpp '#include <QtWidgets/QWidget>\n' "(QtWidgets)"
case_ "a folder without a row in the table is refused" fail \
  atlas/Page.cpp '#include "base/Helper.h"\n' "folder atlas has no row"
case_ "a link against the layers is refused" fail \
  base/CMakeLists.txt 'add_library(vl_base STATIC X.cpp)\ntarget_link_libraries(vl_base PUBLIC\n    vl_platform_uikit)\n' \
  "base/CMakeLists.txt: links vl_platform_uikit"
case_ "linking a Qt module the row does not name is refused" fail \
  platform/foundation/CMakeLists.txt 'target_link_libraries(vl_platform_foundation PUBLIC Qt6::Gui) # not Core\n' \
  "links Qt6::Gui"
case_ "a commented-out link does not count" pass \
  platform/foundation/CMakeLists.txt '# target_link_libraries(vl_platform_foundation PUBLIC vl_model)\n'
# The fixture tree's source folders: base, platform/uikit, platform/foundation, app, model.
case_ "a README whose folder list names every source folder passes" pass \
  README.md '# T\n\n## Folders\n\n- `base/` and `platform/uikit/`, `platform/foundation/`\n- `app/` `model/`\n\n## Next\n'
case_ "a source folder the README's folder list leaves out is refused" fail \
  README.md '# T\n\n## Folders\n\n- `base/` `platform/uikit/` `platform/foundation/` `app/`\n' \
  "model: source folder not named as \`model/\` in the folder list"
case_ "a folder named outside the folder list does not count" fail \
  README.md '# T\n\nSee `model/`.\n\n## Folders\n\n- `base/` `platform/uikit/` `platform/foundation/` `app/`\n\n## Later\n\n`model/`\n' \
  "model: source folder not named"
case_ "a new source folder must join the README's folder list" fail \
  atlas/Page.cpp '#include "base/Helper.h"\n' "atlas: source folder not named"

echo "check-layers fixtures: $passed passed, $failed failed"
[ $failed -eq 0 ]
