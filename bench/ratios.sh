#!/usr/bin/env bash
# The start and conversion ratios, each a median of paired runs in turns on tmpfs:
# kelvo-convert --help against a C "hello world"; a report of one item, one of 9,999
# references and a batch of 1,000 reports of 200 against the floor (bench/floor.c), the
# batch also against the floor making the same safe system calls as kelvo-convert; two
# revisions of 9,999 references compared against converting one; and, under Xvfb, the
# window against bare Qt windows. Needs a build with -DKELVO_BENCH=ON in build-bench/.
# Each figure is the first command's time over the second's, the median of RUNS pairs.
# Usage: bench/ratios.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-41}
bin=$PWD/build-bench
[ -x "$bin/bench/pair_bench" ] || { echo "ratios.sh: no $bin/bench/pair_bench: build the benchmarks first (README, \"Checking it\")" >&2; exit 2; }
base=/dev/shm
[ -d "$base" ] || base=${TMPDIR:-/tmp}
work=$(mktemp -d "$base/kelvo-ratios.XXXXXX")
trap 'rm -rf "$work"' EXIT
pair() { "$bin/bench/pair_bench" "$runs" "$@"; }
sizes() { echo "$(stat -c %s "$1All.csv") $(stat -c %s "$1Cnt.csv")"; }

mkdir "$work/one" "$work/big" "$work/batch" "$work/compare"
"$bin/bench/bench_report" 1 > "$work/one/r.BOM"
"$bin/bench/bench_report" 9999 > "$work/big/r.BOM"
"$bin/bench/bench_report" 9999 > "$work/compare/old.BOM"
"$bin/bench/bench_report" 9999 parts > "$work/compare/new.BOM"
"$bin/bench/bench_report" 9999 references > "$work/compare/renamed.BOM"
"$bin/bench/bench_report" 200 > "$work/batch/r0.BOM"
for i in $(seq 1 999); do cp "$work/batch/r0.BOM" "$work/batch/r$i.BOM"; done
batch=$(cd "$work/batch" && ls r*.BOM)
for folder in one big batch; do (cd "$work/$folder" && "$bin/cli/kelvo-convert" r*.BOM >/dev/null); done

echo "kelvo-convert --help against a C hello world:"
pair "$work" "$bin/cli/kelvo-convert" --help -- "$bin/bench/kelvo_hello"
echo "kelvo-convert, a report of one item to both lists, against the floor:"
pair "$work/one" "$bin/cli/kelvo-convert" r.BOM -- "$bin/bench/kelvo_floor" $(sizes "$work/one/r") r.BOM
echo "kelvo-convert, a report of 9,999 references to both lists, against the floor:"
pair "$work/big" "$bin/cli/kelvo-convert" r.BOM -- "$bin/bench/kelvo_floor" $(sizes "$work/big/r") r.BOM
echo "kelvo-convert, 1,000 reports of 200 references in one call, against the floor:"
# shellcheck disable=SC2086
pair "$work/batch" "$bin/cli/kelvo-convert" $batch -- "$bin/bench/kelvo_floor" $(sizes "$work/batch/r0") $batch
echo "kelvo-convert, the same batch, against the floor making kelvo-convert's safe calls (bench/floor.c --safe):"
# shellcheck disable=SC2086
pair "$work/batch" "$bin/cli/kelvo-convert" $batch -- "$bin/bench/kelvo_floor" --safe $(sizes "$work/batch/r0") $batch
echo "the floor making the safe calls against the floor:"
# shellcheck disable=SC2086
pair "$work/batch" "$bin/bench/kelvo_floor" --safe $(sizes "$work/batch/r0") $batch -- "$bin/bench/kelvo_floor" $(sizes "$work/batch/r0") $batch
echo "kelvo-convert --compare of two revisions of 9,999 references, every part changed, against converting one:"
pair "$work/compare" "$bin/cli/kelvo-convert" --compare old.BOM new.BOM -- "$bin/cli/kelvo-convert" old.BOM
echo "kelvo-convert --compare of two revisions of 9,999 references, every reference renamed, against converting one:"
pair "$work/compare" "$bin/cli/kelvo-convert" --compare old.BOM renamed.BOM -- "$bin/cli/kelvo-convert" old.BOM
if [ -x "$bin/bench/window_bench" ] && command -v xvfb-run >/dev/null; then
    echo "the window, from start to mapped, against a bare Qt main window (menu bar, label, button), then against a bare widget:"
    home=$(mktemp -d "$work/home.XXXXXX")
    HOME=$home QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" \
        "$bin/bench/window_bench" "$runs" "$bin/app/kelvo" "$bin/bench/bare_main_window" 2>/dev/null
    HOME=$home QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" \
        "$bin/bench/window_bench" "$runs" "$bin/app/kelvo" "$bin/bench/bare_window" 2>/dev/null
else
    echo "the window: not measured (it needs build-bench configured without -DKELVO_BUILD_GUI=OFF, and xvfb-run)"
fi
