#!/usr/bin/env bash
# Checks, under Xvfb and the openbox window manager, that a message box and the About box
# are dialogs of the main window: transient for it, modal, with a Motif hint that offers
# no minimise or maximise; and that minimising a box (openbox offers it to every dialog,
# whatever the hint) takes the main window with it, so that nothing is left looking frozen.
# Needs Xvfb, openbox, xdotool and xprop.
# Usage: tests/desktop/boxes_check.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
for tool in Xvfb openbox xdotool xprop; do
    command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 2; }
done
display=:$((90 + RANDOM % 100))
work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
Xvfb "$display" -screen 0 1024x768x24 >/dev/null 2>&1 & pids+=($!)
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 & pids+=($!)
sleep 1
cp "$build/app/kelvo" "$work/kelvo"
wait_for() { for _ in $(seq 100); do xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 && return; sleep 0.1; done; }
failed=0
check() { if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; failed=1; fi; }

# One dialog: transient for the main window, a dialog, modal, Motif functions without
# minimise (8) or maximise (16).
dialog_checks() {
    local name=$1 window=$2 main=$3 props functions
    props=$(xprop -id "$window" WM_TRANSIENT_FOR _NET_WM_WINDOW_TYPE _NET_WM_STATE _MOTIF_WM_HINTS _NET_WM_ALLOWED_ACTIONS)
    echo "$props" | sed "s/^/  $name: /"
    check "$name is transient for the main window" "grep -q 'window id # $(printf '0x%x' "$main")\$' <<<\"\$props\""
    check "$name is a dialog" "grep -q '_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_DIALOG' <<<\"\$props\""
    check "$name is modal" "grep -q '_NET_WM_STATE_MODAL' <<<\"\$props\""
    functions=$(sed -n 's/^_MOTIF_WM_HINTS.* = 0x[0-9a-f]*, \(0x[0-9a-f]*\),.*/\1/p' <<<"$props")
    check "$name asks for neither minimise nor maximise" "(( (functions & 0x18) == 0 && functions != 0 ))"
    check "$name cannot be maximised" "! grep -q MAXIMIZE <<<\"\$props\""
}

(cd "$work" && ./kelvo missing.BOM >/dev/null 2>&1) & kelvo=$!
pids+=($kelvo)
main=$(wait_for '^Kelvo/B$')
box=$(wait_for '^Kelvo$')
sleep 1
check "the main window cannot be maximised" "! xprop -id $main _NET_WM_ALLOWED_ACTIONS | grep -q MAXIMIZE"
dialog_checks "the message box" "$box" "$main"
xdotool windowminimize "$box"
sleep 0.5
check "minimising the box minimises the main window too" "xprop -id $main WM_STATE | grep -q Iconic"
xdotool windowactivate "$box" 2>/dev/null || true
sleep 0.5
check "bringing the box back brings the main window back" "xprop -id $main WM_STATE | grep -q Normal"
xdotool key Return
sleep 0.5
xdotool key alt+h
sleep 0.5
xdotool key a
about=$(wait_for '^about Kelvo/B$')
sleep 0.5
dialog_checks "the About box" "$about" "$main"
xdotool key space
sleep 0.5
check "Space closes the About box" "[ -z \"\$(xdotool search --onlyvisible --name '^about Kelvo/B\$' 2>/dev/null)\" ]"
exit $failed
