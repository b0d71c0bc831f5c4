#!/usr/bin/env bash
# Builds VeskWin and runs every test: a release build, then the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, then a clang build of the core library
# that checks the thread-safety annotations.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
jobs=$(nproc)

echo "== release build and tests"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVESK_WERROR=ON
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

echo "== sanitizer build and tests"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DVESK_SANITIZE=ON -DVESK_WERROR=ON
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j"$jobs"

echo "== clang thread-safety check of the core"
cmake -S . -B build-clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
    -DCMAKE_BUILD_TYPE=Debug -DVESK_WERROR=ON -DVESK_TESTS=OFF
cmake --build build-clang -j"$jobs" --target vesk_core

echo "== thread sanitizer: the engine tests, whose pairing runs helper threads"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DVESK_WERROR=ON \
    -DCMAKE_CXX_FLAGS="-fsanitize=thread -O1" -DCMAKE_C_FLAGS="-fsanitize=thread -O1" \
    -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread
cmake --build build-tsan -j"$jobs" --target vesk_engine_tests
# Run outside CTest, so the test environment is set here: never the real home folder.
tsan_home=$(mktemp -d)
trap 'rm -rf "$tsan_home"' EXIT
mkdir -p "$tsan_home/config" "$tsan_home/data" "$tsan_home/tmp"
HOME=$tsan_home XDG_CONFIG_HOME=$tsan_home/config XDG_DATA_HOME=$tsan_home/data \
    TMPDIR=$tsan_home/tmp VESK_FIXTURES="$top/../shared/fixtures" TSAN_OPTIONS=halt_on_error=1 \
    build-tsan/tests/vesk_engine_tests
