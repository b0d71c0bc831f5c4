#!/usr/bin/env bash
# Archive benchmark in one command: builds vesk (Release, build-bench/), makes the trees (kept
# when already made with the same settings) and runs vesk in each archive mode against the floor
# of extracting every member once.
#
# usage: bench/archives/bench.sh [--seed N] [--members N] [RUN.PY OPTIONS...]
#
#   VESK_BENCH_WORK  where the trees go (default bench/work, ignored by git); they land in
#                    $VESK_BENCH_WORK/archives/seedN (or seedN-membersM for other counts)
#   VESK             a vesk binary to use instead of building one
# The report (markdown) goes to standard output and to $VESK_BENCH_WORK/archives/report-....md.
# Needs bsdtar (apt-get install libarchive-tools), GNU time and Python 3.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
seed=1
members=10000
run_args=()
while [ $# -gt 0 ]; do
    case "$1" in
    --seed) seed=$2; shift 2 ;;
    --members) members=$2; shift 2 ;;
    *) run_args+=("$1"); shift ;;
    esac
done
work=${VESK_BENCH_WORK:-$top/bench/work}/archives
name=seed$seed
if [ "$members" != 10000 ]; then
    name=$name-members$members
fi

if [ -z "${VESK:-}" ]; then
    cmake -S "$top" -B "$top/build-bench" -DCMAKE_BUILD_TYPE=Release -DVESK_TESTS=OFF >/dev/null
    cmake --build "$top/build-bench" -j2 --target vesk >/dev/null
    VESK=$top/build-bench/vesk
fi

mkdir -p "$work"
python3 "$here/make_tree.py" "$work/$name" --seed "$seed" --members "$members" >&2
exec python3 "$here/run.py" "$work/$name" --vesk "$VESK" --out "$work/report-$name.md" \
    "${run_args[@]}"
