#!/usr/bin/env bash
# Installs the Debian packages the build needs (only those missing), then configures build/ and builds it.
# Safe to run again: a machine that has everything goes straight to the build.
set -euo pipefail
cd "$(dirname "$0")/.."

Packages=(
	build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
	libsdl2-dev libepoxy-dev libgl1-mesa-dri libegl-mesa0 libegl1
	libfreetype-dev libharfbuzz-dev fonts-roboto-unhinted fonts-dejavu-core
	libsdl2-mixer-dev nlohmann-json3-dev zlib1g-dev libpng-dev
	googletest libgtest-dev libgmock-dev libbenchmark-dev locales
)

Missing=()
for Package in "${Packages[@]}"; do
	if ! dpkg-query -W -f='${Status}' "$Package" 2>/dev/null | grep -q "install ok installed"; then
		Missing+=("$Package")
	fi
done
if [ ${#Missing[@]} -gt 0 ]; then
	echo "setup: installing ${Missing[*]}"
	Sudo=""
	if [ "$(id -u)" -ne 0 ]; then
		Sudo="sudo"
	fi
	$Sudo apt-get update -qq
	DEBIAN_FRONTEND=noninteractive $Sudo apt-get install -y -qq --no-install-recommends "${Missing[@]}" >/dev/null
fi

# A decimal-comma locale lets the tests prove that number formatting ignores the process locale.
if ! locale -a 2>/dev/null | grep -qi '^es_ES\.utf-\?8$' && [ "$(id -u)" -eq 0 ]; then
	localedef -i es_ES -f UTF-8 es_ES.UTF-8 >/dev/null 2>&1 || true
fi

ExtraFlags=()
if [ "${CI:-}" = "true" ]; then
	ExtraFlags+=(-DKV_WARNINGS_AS_ERRORS=ON)
fi

Jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${ExtraFlags[@]}" >/dev/null
cmake --build build -j "$Jobs"
