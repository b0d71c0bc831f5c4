#!/usr/bin/env bash
# The same job run from the desktop program's window and by `vesk`, in alternating (paired)
# rounds on one tree: wall times, their ratio, and the GUI thread's tick times during the
# window's runs. The job lists the identical files of FOLDER and its subfolders as one set of
# folders and deletes nothing. Runs offscreen with a private home and XDG folders.
#   bench/ui/window-vs-console.sh BUILD-FOLDER FOLDER [ROUNDS]      (BUILD-FOLDER built with
#   -DVESK_BENCH=ON; e.g. build-bench and /work/benchwork/dupes/seed1-scale1/small)
set -euo pipefail
build=$1
folder=$2
rounds=${3:-5}
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/runtime" && chmod 700 "$home/runtime"
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data \
    XDG_RUNTIME_DIR=$home/runtime QT_QPA_PLATFORM=offscreen
# One run first, not counted, so that both start from a warm cache.
"$build/vesk" -r "$folder" >/dev/null
window=()
console=()
ticks=()
for ((round = 1; round <= rounds; round++)); do
    out=$("$build/bench/vesk_WindowRunBench" "$folder" 1 2>/dev/null)
    window+=("$(sed -n 's/^round 1: wall \([0-9.]*\) s.*/\1/p' <<<"$out")")
    ticks+=("$(sed -n 's/.*median tick \([0-9.]*\) ms.*/\1/p' <<<"$out")")
    console+=("$(python3 -c '
import subprocess, sys, time
start = time.monotonic()
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, check=True)
print(f"{time.monotonic() - start:.3f}")' "$build/vesk" -r "$folder")")
    echo "round $round: window ${window[-1]} s, vesk ${console[-1]} s, median tick ${ticks[-1]} ms"
done
python3 - "${window[*]}" "${console[*]}" "${ticks[*]}" <<'PY'
import statistics, sys
w = [float(x) for x in sys.argv[1].split()]
c = [float(x) for x in sys.argv[2].split()]
t = [float(x) for x in sys.argv[3].split()]
print(f"median: window {statistics.median(w):.3f} s, vesk {statistics.median(c):.3f} s, "
      f"ratio {statistics.median(w) / statistics.median(c):.2f}; "
      f"paired ratios {', '.join(f'{a / b:.2f}' for a, b in zip(w, c))}; "
      f"median tick {statistics.median(t):.3f} ms")
PY
