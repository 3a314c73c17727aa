#!/usr/bin/env bash
# kelvo-convert against cp on the same 9,999-reference report, whole processes, side by
# side. Needs a build with -DKELVO_BENCH=ON in build-bench/ and hyperfine.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v hyperfine >/dev/null || scripts/install-deps hyperfine
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build-bench/bench/convert_bench --write-report="$work/bench.BOM"
hyperfine --warmup 5 --min-runs 50 -N \
    "build-bench/cli/kelvo-convert $work/bench.BOM" \
    "cp $work/bench.BOM $work/copy.BOM"
