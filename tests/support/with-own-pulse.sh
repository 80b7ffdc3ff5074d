#!/usr/bin/env bash
# Usage: with-own-pulse.sh program [arguments...]
# Runs one program with a PulseAudio sound server of its own and exits with the program's status.
# The server lives in a private runtime folder, has no hardware (the test machines have no sound
# card): its only sink is a null sink, and that sink's monitor is the default source, so a program
# that records gets silence at a steady rate instead of an error, and one that plays plays into
# nothing. Qt Multimedia lists no monitor sources, so the monitor is offered again as a source of
# its own (a remap source), and that is the default. Each program gets its own server, so tests
# that record run side by side. The server is stopped when the program ends, however it ends.
set -uo pipefail

if [ $# -eq 0 ]; then
    echo "usage: $0 program [arguments...]" >&2
    exit 2
fi
if ! command -v pulseaudio >/dev/null || ! command -v pactl >/dev/null; then
    echo "$0: pulseaudio and pactl are needed (scripts/install-deps installs them)" >&2
    exit 1
fi

dir=$(mktemp -d "${TMPDIR:-/tmp}/vl-pulse.XXXXXX") || exit 1
chmod 700 "$dir"
pulse_pid=
cleanup()
{
    if [ -n "$pulse_pid" ]; then
        kill "$pulse_pid" 2>/dev/null
        wait "$pulse_pid" 2>/dev/null
    fi
    rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# No default script (-n): only these modules. The socket needs no cookie, as it sits in a folder
# only this user can enter.
cat >"$dir/server.pa" <<EOF
load-module module-null-sink sink_name=vl_null sink_properties=device.description=Silence
load-module module-native-protocol-unix auth-anonymous=1 socket=$dir/native
load-module module-remap-source master=vl_null.monitor source_name=vl_silence source_properties=device.description=Silence
set-default-sink vl_null
set-default-source vl_silence
EOF

mkdir -p "$dir/home" "$dir/runtime" "$dir/state"
chmod 700 "$dir/runtime"
# The server's own folders (cookie, state, runtime) all live in the private folder, never in the
# user's; --exit-idle-time=-1 keeps it up between two recordings of one program.
HOME="$dir/home" XDG_RUNTIME_DIR="$dir/runtime" XDG_CONFIG_HOME="$dir/home/.config" \
    PULSE_RUNTIME_PATH="$dir/runtime/pulse" PULSE_STATE_PATH="$dir/state" \
    pulseaudio -n -F "$dir/server.pa" --daemonize=no --exit-idle-time=-1 --use-pid-file=false \
    --disallow-module-loading=false --log-target=stderr >"$dir/server.log" 2>&1 &
pulse_pid=$!

export PULSE_SERVER="unix:$dir/native"
ready=
for _ in $(seq 1 100); do
    if pactl info >/dev/null 2>&1; then
        ready=1
        break
    fi
    if ! kill -0 "$pulse_pid" 2>/dev/null; then
        break
    fi
    sleep 0.1
done
if [ -z "$ready" ]; then
    echo "$0: PulseAudio did not start:" >&2
    cat "$dir/server.log" >&2
    exit 1
fi

"$@"
