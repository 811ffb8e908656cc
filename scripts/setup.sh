#!/usr/bin/env bash
# Installs the Debian packages the build needs (only those missing), then configures build/ and builds it.
# Safe to run again: a machine that has everything goes straight to the build.
set -euo pipefail
cd "$(dirname "$0")/.."

# With --no-build it only installs (the test script checks the format before it builds).
bBuild=true
if [ "${1:-}" = "--no-build" ]; then
	bBuild=false
fi

Packages=(
	build-essential cmake ninja-build pkg-config clang clang-format
	libsdl2-dev libepoxy-dev libgl1-mesa-dri libegl-mesa0 libegl1
	libfreetype-dev libharfbuzz-dev fonts-roboto-unhinted fonts-dejavu-core
	libsdl2-mixer-dev nlohmann-json3-dev zlib1g-dev libpng-dev
	googletest libgtest-dev libgmock-dev libbenchmark-dev locales
)

# Installs the listed packages that are not installed yet.
InstallMissing()
{
	local Missing=()
	local Package
	for Package in "$@"; do
		if ! dpkg-query -W -f='${Status}' "$Package" 2>/dev/null | grep -q "install ok installed"; then
			Missing+=("$Package")
		fi
	done
	if [ ${#Missing[@]} -eq 0 ]; then
		return
	fi
	echo "setup: installing ${Missing[*]}"
	local Sudo=""
	if [ "$(id -u)" -ne 0 ]; then
		Sudo="sudo"
	fi
	$Sudo apt-get update -qq
	DEBIAN_FRONTEND=noninteractive $Sudo apt-get install -y -qq --no-install-recommends "${Missing[@]}" >/dev/null
}

InstallMissing "${Packages[@]}"
# libFuzzer and the sanitizer runtimes ship per clang version: take the one of the clang just installed.
ClangMajor=$(clang -dumpversion | cut -d. -f1)
InstallMissing "libclang-rt-${ClangMajor}-dev"

# A decimal-comma locale lets the tests prove that number formatting ignores the process locale.
if ! locale -a 2>/dev/null | grep -qi '^es_ES\.utf-\?8$' && [ "$(id -u)" -eq 0 ]; then
	localedef -i es_ES -f UTF-8 es_ES.UTF-8 >/dev/null 2>&1 || true
fi

ExtraFlags=()
if [ "${CI:-}" = "true" ]; then
	ExtraFlags+=(-DKV_WARNINGS_AS_ERRORS=ON)
fi

if [ "$bBuild" != true ]; then
	exit 0
fi

Jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${ExtraFlags[@]}" >/dev/null
cmake --build build -j "$Jobs"
