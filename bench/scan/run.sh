#!/usr/bin/env bash
# Scan benchmark: times the scan of a million-file tree against the directory walk itself
# (find printing every size) and reports the list's memory per file.
#
# usage: bench/scan/run.sh [FILES] [SIZES]      (needs hyperfine: apt-get install hyperfine)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
files=${1:-1000000}
sizes=${2:-200000}
work=${VESK_BENCH_WORK:-$top/bench/work}
tree=$work/scan-$files-$sizes
build=$top/build-bench

cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVESK_BENCH=ON -DVESK_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target vesk_scan_tree >/dev/null

if [ ! -d "$tree" ]; then
    mkdir -p "$tree"
    python3 "$top/bench/scan/make_tree.py" "$tree" --files "$files" --sizes "$sizes" --seed 1
fi

echo "== scan figures"
"$build/bench/vesk_scan_tree" "$tree"

echo "== wall time (warm cache)"
hyperfine --warmup 2 --runs 7 -N \
    --command-name "find (walk floor)" "find $tree -type f -printf '%s\\n'" \
    --command-name "vesk scan" "$build/bench/vesk_scan_tree $tree" \
    --export-markdown "$work/scan-hyperfine.md" >/dev/null
cat "$work/scan-hyperfine.md"

echo "== peak memory"
/usr/bin/time -f "find: %M KiB max RSS, %e s" find "$tree" -type f -printf '%s\n' >/dev/null
/usr/bin/time -f "vesk scan: %M KiB max RSS, %e s" "$build/bench/vesk_scan_tree" "$tree" >/dev/null
