#!/usr/bin/env bash
# Builds VeskWin and runs every test: a release build, then the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, then a clang build of the core library
# that checks the thread-safety annotations, the thread sanitizer on the engine tests, the
# scan's folder lister and the 7-Zip backend's tests, and a short run of every fuzz target from
# its committed corpus.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
jobs=$(nproc)

echo "== layers: every include points down the stack"
python3 tools/check-layers.py

echo "== release build and tests"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVESK_WERROR=ON
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

echo "== Debian package of the release build, and its menu entry"
(cd build && cpack -G DEB >/dev/null)
desktop-file-validate data/veskwin-app.desktop
dpkg-deb -c build/veskwin_*_amd64.deb | grep './usr/bin/veskwin$' >/dev/null
dpkg-deb -I build/veskwin_*_amd64.deb | grep -E '^ (Package|Version|Depends):'

echo "== sanitizer build and tests"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DVESK_SANITIZE=ON -DVESK_WERROR=ON
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j"$jobs"

echo "== clang thread-safety check of the core"
cmake -S . -B build-clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
    -DCMAKE_BUILD_TYPE=Debug -DVESK_WERROR=ON -DVESK_TESTS=OFF
cmake --build build-clang -j"$jobs" --target vesk_core_libraries

echo "== thread sanitizer: the engine tests, whose pairing runs helper threads, the scan's folder lister, and the 7-Zip backend, whose decoders call back from their own threads"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DVESK_WERROR=ON \
    -DCMAKE_CXX_FLAGS="-fsanitize=thread -O1" -DCMAKE_C_FLAGS="-fsanitize=thread -O1" \
    -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread
cmake --build build-tsan -j"$jobs" --target vesk_engine_tests vesk_files_tests vesk_archive_tests
# Run outside CTest, so the test environment is set here: never the real home folder.
tsan_home=$(mktemp -d)
fuzz_home=""
trap 'rm -rf "$tsan_home" ${fuzz_home:+"$fuzz_home"}' EXIT
mkdir -p "$tsan_home/config" "$tsan_home/data" "$tsan_home/tmp"
HOME=$tsan_home XDG_CONFIG_HOME=$tsan_home/config XDG_DATA_HOME=$tsan_home/data \
    TMPDIR=$tsan_home/tmp VESK_FIXTURES="$top/tests/fixtures" TSAN_OPTIONS=halt_on_error=1 \
    build-tsan/tests/vesk_engine_tests
HOME=$tsan_home XDG_CONFIG_HOME=$tsan_home/config XDG_DATA_HOME=$tsan_home/data \
    TMPDIR=$tsan_home/tmp VESK_FIXTURES="$top/tests/fixtures" TSAN_OPTIONS=halt_on_error=1 \
    build-tsan/tests/vesk_files_tests --gtest_filter='FolderLister*:ScanFolder*Helper*'
HOME=$tsan_home XDG_CONFIG_HOME=$tsan_home/config XDG_DATA_HOME=$tsan_home/data \
    TMPDIR=$tsan_home/tmp VESK_FIXTURES="$top/tests/fixtures" TSAN_OPTIONS=halt_on_error=1 \
    build-tsan/tests/vesk_archive_tests --gtest_filter='SevenZip*:*BackendSafety*SevenZip*'

echo "== fuzzing"
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESK_WERROR=ON -DVESK_TESTS=OFF -DVESK_FUZZ=ON
cmake --build build-fuzz -j"$jobs" --target vesk_fuzzers
# Each target runs a few seconds from a copy of its corpus, so new inputs never land in the
# repository; a crash, a leak, undefined behaviour or a failed check stops the run and fails the
# script, with the input kept in build-fuzz/ and printed by libFuzzer.
fuzz_home=$(mktemp -d)
mkdir -p "$fuzz_home/config" "$fuzz_home/data" "$fuzz_home/tmp"
for corpus in fuzz/corpus/*/; do
    target=$(basename "$corpus")
    rm -rf "$fuzz_home/corpus"
    cp -r "$corpus" "$fuzz_home/corpus"
    echo "-- $target"
    if ! HOME=$fuzz_home XDG_CONFIG_HOME=$fuzz_home/config XDG_DATA_HOME=$fuzz_home/data \
        TMPDIR=$fuzz_home/tmp UBSAN_OPTIONS=print_stacktrace=1 \
        "build-fuzz/fuzz/$target" -max_total_time=7 -timeout=25 -print_final_stats=1 \
        -artifact_prefix="build-fuzz/fuzz/$target-" "$fuzz_home/corpus" \
        >"$fuzz_home/$target.log" 2>&1; then
        tail -n 60 "$fuzz_home/$target.log"
        echo "fuzz target $target failed"
        exit 1
    fi
    grep -E '^(#[0-9]+[[:space:]]+INITED|Done [0-9]+ runs|stat::number_of_executed_units)' \
        "$fuzz_home/$target.log" || true
done
