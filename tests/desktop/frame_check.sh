#!/usr/bin/env bash
# Starts Kelvo's window again and again under Xvfb and the openbox window manager, with
# both cores busy, and checks that the outer frame is 280 x 260 every time. Not part of
# the CTest run: it needs Xvfb, openbox, xdotool, xprop and xwininfo (x11-utils).
# Usage: tests/desktop/frame_check.sh [BUILD_DIR] [STARTS] [SCREENSHOT.png]
set -euo pipefail
build=${1:-build} starts=${2:-8} screenshot=${3:-}
kelvo=$(realpath "$build/app/kelvo")
for tool in Xvfb openbox xdotool xprop xwininfo; do
    command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 2; }
done

display=:$((90 + RANDOM % 100))
work=$(mktemp -d)
pids=()
cleanup() {
    kill "${pids[@]}" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
Xvfb "$display" -screen 0 1024x768x24 >/dev/null 2>&1 & pids+=($!)
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 & pids+=($!)
sleep 1
# Both cores busy while the window starts.
for _ in 1 2; do (while :; do :; done) & pids+=($!); done

failed=0
for start in $(seq "$starts"); do
    cp "$kelvo" "$work/kelvo"  # its settings file stays in the temporary folder
    "$work/kelvo" 2>/dev/null & app=$!
    window=""
    for _ in $(seq 100); do
        window=$(xdotool search --onlyvisible --name '^Kelvo/B$' 2>/dev/null | head -1) && [ -n "$window" ] && break
        sleep 0.1
    done
    # A starved program may take a moment to see its frame: look until it fits or 6 s pass.
    for tries in $(seq 30); do
        sleep 0.2
        info=$(xwininfo -id "$window")
        WIDTH=$(awk '/Width:/ { print $NF }' <<<"$info")
        HEIGHT=$(awk '/Height:/ { print $NF }' <<<"$info")
        X=$(awk '/Absolute upper-left X/ { print $NF }' <<<"$info")
        Y=$(awk '/Absolute upper-left Y/ { print $NF }' <<<"$info")
        extents=$(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
        read -r left right top bottom <<<"${extents:-0 0 0 0}"
        outer="$((WIDTH + left + right)) x $((HEIGHT + top + bottom))"
        [ "$outer" = "280 x 260" ] && [ "$tries" -ge 5 ] && break
    done
    echo "start $start: client ${WIDTH} x ${HEIGHT}, frame $left $right $top $bottom, outer $outer" \
        "(looked after $((tries / 5)).$((tries % 5 * 2)) s)"
    [ "$outer" = "280 x 260" ] || failed=1
    if [ -n "$screenshot" ] && [ "$start" = "$starts" ]; then
        import -window root -crop "$((WIDTH + left + right + 40))x$((HEIGHT + top + bottom + 40))+$((X - left - 20))+$((Y - top - 20))" "$screenshot"
    fi
    kill "$app"; wait "$app" 2>/dev/null || true
done
[ "$failed" = 0 ] && echo "every start: 280 x 260" || { echo "FAIL: an outer frame was not 280 x 260"; exit 1; }
