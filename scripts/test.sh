#!/usr/bin/env bash
# Every test: the source format, the unit suites and automation checks of build/, then the same unit suites built
# with the address and undefined-behaviour sanitizers, then each fuzz target for a short bounded run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --no-build

echo "== format (clang-format --dry-run --Werror over Engine/ Source/ Tests/ Tools/)"
find Engine Source Tests Tools -type f \( -name '*.cpp' -o -name '*.h' \) -print0 \
	| xargs -0 clang-format --dry-run --Werror

bash scripts/setup.sh

Jobs=$(nproc)
ExtraFlags=()
if [ "${CI:-}" = "true" ]; then
	ExtraFlags+=(-DKV_WARNINGS_AS_ERRORS=ON)
fi
export SDL_AUDIODRIVER=dummy

echo "== unit tests, automation checks and benchmarks (build/)"
ctest --test-dir build --output-on-failure -j "$Jobs" -LE slow
if [ "${KV_SLOW_CHECKS:-}" = "1" ]; then
	echo "== slow automation checks (build/, KV_SLOW_CHECKS=1)"
	ctest --test-dir build --output-on-failure -j "$Jobs" -L slow
fi

echo "== unit tests under address and undefined-behaviour sanitizers (build-asan/)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKV_SANITIZE=ON -DKV_BENCHMARKS=OFF \
	"${ExtraFlags[@]}" >/dev/null
cmake --build build-asan -j "$Jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	ctest --test-dir build-asan --output-on-failure -j "$Jobs" -L unit

echo "== fuzz targets, bounded runs (build-fuzz/)"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_FUZZ=ON \
	-DKV_BENCHMARKS=OFF >/dev/null
cmake --build build-fuzz -j "$Jobs" --target KVFuzzTargets
ctest --test-dir build-fuzz --output-on-failure -j "$Jobs" -L fuzz
