#!/usr/bin/env bash
# Takes the README's pictures of the running program, framed by the openbox window
# manager under Xvfb: the main window and the About box. Needs Xvfb, openbox, xdotool,
# xprop and ImageMagick's import. Usage: tests/desktop/screenshots.sh [BUILD_DIR] [OUT_DIR]
set -euo pipefail
build=${1:-build} out=${2:-docs}
for tool in Xvfb openbox xdotool xprop xwininfo import; do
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
"$work/kelvo" 2>/dev/null & pids+=($!)

# The window's frame on the screen: its client area grown by the frame's extents.
shoot() {
    local window=$1 file=$2
    local info X Y WIDTH HEIGHT left right top bottom
    info=$(xwininfo -id "$window")
    X=$(awk '/Absolute upper-left X/ { print $NF }' <<<"$info")
    Y=$(awk '/Absolute upper-left Y/ { print $NF }' <<<"$info")
    WIDTH=$(awk '/Width:/ { print $NF }' <<<"$info")
    HEIGHT=$(awk '/Height:/ { print $NF }' <<<"$info")
    read -r left right top bottom <<<"$(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')"
    import -window root -crop "$((WIDTH + left + right))x$((HEIGHT + top + bottom))+$((X - left))+$((Y - top))" "$file"
}
wait_for() { for _ in $(seq 100); do xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 && return; sleep 0.1; done; }

main=$(wait_for '^Kelvo/B$')
sleep 1.5
shoot "$main" "$out/kelvo-main-window.png"
xdotool key --window "$main" alt+h
sleep 0.5
xdotool key a
about=$(wait_for '^about Kelvo/B$')
sleep 1
shoot "$about" "$out/kelvo-about.png"
echo "saved $out/kelvo-main-window.png and $out/kelvo-about.png"
