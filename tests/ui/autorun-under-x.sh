#!/usr/bin/env bash
# veskwin -a FILE under a real X server (Xvfb): the job of FILE, which deletes without asking,
# runs to its end, writes its log file, and the program exits 0 by itself, saving no settings.
#   autorun-under-x.sh VESKWIN VESK
set -euo pipefail
veskwin=$1
vesk=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/set" "$work/home/config" "$work/runtime"
chmod 700 "$work/runtime"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_DATA_HOME=$work/home/data \
    XDG_RUNTIME_DIR=$work/runtime
unset QT_QPA_PLATFORM
printf 'the same\n' >"$work/set/a.txt"
printf 'the same\n' >"$work/set/b.txt"
"$vesk" --save "$work/job.vsk" --delete --yes -r "$work/set"
sed -i 's/^CheckLog=0/CheckLog=1/' "$work/job.vsk"
grep -q '^CheckLog=1' "$work/job.vsk"

status=0
timeout 120 xvfb-run -a "$veskwin" -a "$work/job.vsk" || status=$?
if [ "$status" != 0 ]; then
    echo "veskwin -a ended with $status"
    exit 1
fi
left=$(find "$work/set" -type f | wc -l)
if [ "$left" != 1 ]; then
    echo "expected one copy left, found $left"
    exit 1
fi
log=$work/home/config/VeskWin/VeskWin.log
grep -q 'Deleted' "$log" || { echo "no deletion in the log"; cat "$log"; exit 1; }
if [ -e "$work/home/config/VeskWin/VeskWin.ini" ]; then
    echo "an automatic run saved the settings"
    exit 1
fi
echo "ok"
