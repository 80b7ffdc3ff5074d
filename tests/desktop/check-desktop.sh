#!/usr/bin/env bash
# The desktop entry validates, and once scripts/install-desktop has run into a fresh home the
# desktop's own tools name our entry for the URL scheme and our types for our files.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/share" XDG_CONFIG_HOME="$home/config"
unset XDG_CURRENT_DESKTOP # the generic xdg-mime path, which reads the user's MIME database
failures=0
expect() { # why, expected, actual
  if [ "$2" != "$3" ]; then echo "FAIL: $1: expected '$2', got '$3'"; failures=$((failures + 1)); fi
}

out="$(desktop-file-validate "$root/desktop/vellorance.desktop" 2>&1)" || { echo "$out"; exit 1; }
expect "the entry validates without hints" "" "$out"

"$root/scripts/install-desktop" >/dev/null
for scheme in revuvivudivud revuvivudivudmigrate; do
  expect "our entry handles $scheme: links" vellorance.desktop "$(xdg-mime query default "x-scheme-handler/$scheme")"
done
# name | type: every extension we register, and one the database knew already.
while IFS='|' read -r name type; do
  : >"$home/$name"
  expect "$name is recognised by its extension" "$type" "$(xdg-mime query filetype "$home/$name")"
done <<'CASES'
a notebook.vellorances|application/x-vellorance-notebook
B.VELLORANCES|application/x-vellorance-notebook
books.vellorapkg|application/x-vellorance-package
all.vellorabackup|application/x-vellorance-backup
map.mmap|application/vnd.mindjet.mindmanager
CASES
exit $((failures > 0))
