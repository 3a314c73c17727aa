#!/usr/bin/env bash
# Takes the README's pictures of the running program, framed by the openbox window
# manager under Xvfb: the main window, the About box, and under a dark GTK theme the
# About box, the File menu and a message box
# (Adwaita:dark through Qt's gtk3 platform theme, qt6-gtk-platformtheme). Needs Xvfb,
# openbox, xdotool, xprop and ImageMagick's import.
# Usage: tests/desktop/screenshots.sh [BUILD_DIR] [OUT_DIR]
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

# The windows' frames on the screen: the smallest rectangle holding each window's client
# area grown by its frame's extents.
shoot() {
    local file=$1 window info X Y WIDTH HEIGHT left right top bottom
    local x0=100000 y0=100000 x1=0 y1=0
    shift
    for window in "$@"; do
        info=$(xwininfo -id "$window")
        X=$(awk '/Absolute upper-left X/ { print $NF }' <<<"$info")
        Y=$(awk '/Absolute upper-left Y/ { print $NF }' <<<"$info")
        WIDTH=$(awk '/Width:/ { print $NF }' <<<"$info")
        HEIGHT=$(awk '/Height:/ { print $NF }' <<<"$info")
        read -r left right top bottom <<<"$(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')"
        x0=$((X - left < x0 ? X - left : x0)) y0=$((Y - top < y0 ? Y - top : y0))
        x1=$((X + WIDTH + right > x1 ? X + WIDTH + right : x1))
        y1=$((Y + HEIGHT + bottom > y1 ? Y + HEIGHT + bottom : y1))
    done
    import -window root -crop "$((x1 - x0))x$((y1 - y0))+$x0+$y0" "$file"
}
wait_for() { for _ in $(seq 100); do xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 && return; sleep 0.1; done; }

# Starts Kelvo with the environment given, opens Help / About and takes the pictures:
# shots main-window-file about-file [both-file].
shots() {
    local main about
    env "$@" "$work/kelvo" 2>/dev/null & kelvo=$!
    pids+=($kelvo)
    main=$(wait_for '^Kelvo/B$')
    sleep 1.5
    [ -n "$main_file" ] && shoot "$main_file" "$main"
    xdotool key --window "$main" alt+h
    sleep 0.5
    xdotool key a
    about=$(wait_for '^about Kelvo/B$')
    sleep 1
    [ -n "$about_file" ] && shoot "$about_file" "$about"
    [ -n "$both_file" ] && shoot "$both_file" "$main" "$about"
    kill "$kelvo"
    wait "$kelvo" 2>/dev/null || true
}

main_file=$out/kelvo-main-window.png about_file=$out/kelvo-about.png both_file=
shots QT_QPA_PLATFORMTHEME=
main_file= about_file= both_file=$out/kelvo-about-dark.png
shots QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark

# Under the dark theme: the File menu open, and the box for two lists that cannot be
# written (read-only files) over the window.
dark=(QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark)
env "${dark[@]}" "$work/kelvo" 2>/dev/null & kelvo=$!
pids+=($kelvo)
main=$(wait_for '^Kelvo/B$')
sleep 1.5
xdotool key --window "$main" alt+f
sleep 0.7
# The menu has no frame of its own: the picture takes the window and the menu's area.
info=$(xwininfo -id "$main")
X=$(awk '/Absolute upper-left X/ { print $NF }' <<<"$info")
Y=$(awk '/Absolute upper-left Y/ { print $NF }' <<<"$info")
read -r left right top bottom <<<"$(xprop -id "$main" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')"
import -window root -crop "280x260+$((X - left))+$((Y - top))" "$out/kelvo-menu-dark.png"
xdotool key Escape
kill "$kelvo"; wait "$kelvo" 2>/dev/null || true
mkdir -p "$work/pcb"
cp examples/amp.BOM "$work/pcb/amp.BOM" 2>/dev/null || printf 'AMP\r\n1\t2\tR1,R2\t10k\r\n' >"$work/pcb/amp.BOM"
printf 'old\r\n' >"$work/pcb/ampAll.csv"
printf 'old\r\n' >"$work/pcb/ampCnt.csv"
chmod 0444 "$work/pcb/ampAll.csv" "$work/pcb/ampCnt.csv"
env "${dark[@]}" "$work/kelvo" "$work/pcb/amp.BOM" 2>/dev/null & kelvo=$!
pids+=($kelvo)
main=$(wait_for '^Kelvo/B$')
box=$(wait_for '^Kelvo$')
sleep 1.5
shoot "$out/kelvo-box-dark.png" "$main" "$box"
kill "$kelvo"; wait "$kelvo" 2>/dev/null || true
echo "saved $out/kelvo-main-window.png, $out/kelvo-about.png, $out/kelvo-about-dark.png," \
     "$out/kelvo-menu-dark.png and $out/kelvo-box-dark.png"
