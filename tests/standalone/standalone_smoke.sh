#!/usr/bin/env bash
# Starts a product's standalone program on a private X server, waits for its window, saves a
# picture of it, asks it to close as a window manager would and checks that it quit cleanly and
# wrote its per-user settings file.
#
#   standalone_smoke.sh <program> <window title> <artefacts folder> <window driver>
set -euo pipefail

program=$1
title=$2
artefacts=$3
driver=$4

kStartSeconds=30
kQuitSeconds=30

work=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    if [ -s "$work/app.log" ]; then
        echo "--- program output" >&2
        tail -n 40 "$work/app.log" >&2
    fi
    exit 1
}

[ -x "$program" ] || fail "$program has not been built"

# Xvfb picks a free display number itself and writes it to the given descriptor, so tests running
# side by side never collide. Without -noreset it would forget the atoms created below as soon as
# their client disconnects.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb gave no display number"
export DISPLAY=":$(head -n 1 "$work/display")"
"$driver" atoms || fail "cannot talk to the X server"

# A fresh home: the program starts as on a new machine and its settings land where we look.
export HOME="$work/home"
mkdir -p "$HOME"
unset XDG_CONFIG_HOME

"$program" >"$work/app.log" 2>&1 &
app_pid=$!

window=$("$driver" wait "$title" "$kStartSeconds") || fail "the window did not appear"
mkdir -p "$artefacts"
picture="$artefacts/standalone-$(echo "$title" | tr ' ' '-').png"
"$driver" shot "$window" "$picture" "$kStartSeconds" || fail "could not capture the window"

"$driver" close "$window"
for _ in $(seq $((kQuitSeconds * 10))); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$app_pid" 2>/dev/null; then
    fail "the program did not quit within $kQuitSeconds s of being asked to"
fi
status=0
wait "$app_pid" || status=$?
app_pid=
[ "$status" -eq 0 ] || fail "the program exited with status $status"

settings="$HOME/.config/$title.settings"
[ -f "$settings" ] || fail "no settings file at $settings"
grep -q 'filterState' "$settings" || fail "the settings file holds no saved state"

echo "PASS: $title started, showed its window ($picture), quit cleanly and saved $settings"
