#!/usr/bin/env bash
# Usage: with-own-xvfb.sh program [arguments...]
# Runs one program under an X server of its own (Xvfb, 1600x1200, 24 bits), on the xcb platform, and
# exits with the program's status. Each test that needs a display gets its own server, so CTest runs
# them side by side like the others and no test sees another's windows, clipboard or focus.
# Xvfb picks the display number itself (-displayfd) and reports it once it listens: two servers
# started at the same moment never race for one number, and the program never starts before its
# server is ready.
set -uo pipefail

if [ $# -eq 0 ]; then
    echo "usage: $0 program [arguments...]" >&2
    exit 2
fi

dir=$(mktemp -d "${TMPDIR:-/tmp}/vl-xvfb.XXXXXX") || exit 1
xvfb_pid=
cleanup()
{
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
    fi
    rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

mkfifo "$dir/display" || exit 1
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset \
    3>"$dir/display" >"$dir/server.log" 2>&1 &
xvfb_pid=$!

display=
read -r -t 30 display <"$dir/display"
if [ -z "$display" ]; then
    echo "$0: Xvfb did not start:" >&2
    cat "$dir/server.log" >&2
    exit 1
fi

DISPLAY=":$display" QT_QPA_PLATFORM=xcb "$@"
