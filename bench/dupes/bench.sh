#!/usr/bin/env bash
# Duplicate-finder benchmark in one command: builds vesk (Release, build-bench/), makes the
# generated trees (kept when already made with the same seed and scale) and runs every tool on
# them and on /usr/share and /usr/lib.
#
# usage: bench/dupes/bench.sh [--scale S] [--seed N] [--trees T,...] [RUN.PY OPTIONS...]
#
#   --trees takes generated trees by name and folders of the machine by absolute path, e.g.
#   --trees same1k,same3k,/usr/share; --pin adds the one-core runs (see run.py).
#
#   VESK_BENCH_WORK  where the trees and outputs go (default bench/work, ignored by git);
#                    the trees land in $VESK_BENCH_WORK/dupes/seedN-scaleS
#   VESK             a vesk binary to use instead of building one
# The report goes to standard output and to $VESK_BENCH_WORK/dupes/report-seedN-scaleS.md.
# Needs jdupes, rmlint, fdupes, rdfind, duff, time (GNU) and for --pin taskset: apt-get install
# jdupes rmlint fdupes rdfind duff time util-linux.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
scale=1
seed=1
only=mixed,small,samesize,big,same1k,same3k,same10k,million
run_args=()
while [ $# -gt 0 ]; do
    case "$1" in
    --scale) scale=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --trees)
        # make_trees.py makes the named trees; folders of the machine (absolute paths) are not made.
        only=$(tr ',' '\n' <<<"$2" | grep -v '^/' | paste -sd, -) || true
        run_args+=("$1" "$2")
        shift 2
        ;;
    *) run_args+=("$1"); shift ;;
    esac
done
work=${VESK_BENCH_WORK:-$top/bench/work}/dupes
trees=$work/seed$seed-scale$scale

if [ -z "${VESK:-}" ]; then
    cmake -S "$top" -B "$top/build-bench" -DCMAKE_BUILD_TYPE=Release -DVESK_TESTS=OFF >/dev/null
    cmake --build "$top/build-bench" -j2 --target vesk >/dev/null
    VESK=$top/build-bench/vesk
fi

mkdir -p "$trees"
if [ -n "$only" ]; then
    python3 "$here/make_trees.py" "$trees" --seed "$seed" --scale "$scale" --only "$only" >&2
fi
exec python3 "$here/run.py" "$trees" --vesk "$VESK" --work "$trees-out" \
    --out "$work/report-seed$seed-scale$scale.md" "${run_args[@]}"
