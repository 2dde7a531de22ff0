#!/bin/bash
# The capture dialog's first paint with the page title suggestion on and off (each run a
# whole process, the two alternated), and checking LINKS links (default 300) against a
# local server, with the checking process's peak memory. Builds its own Release tree,
# without sanitizers, in build-bench/.
#
#   bench/web-bench.sh
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
links=${LINKS:-300}
build=$repo/build-bench
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-O2 \
    -DVORREL_TESTS=OFF >/dev/null
cmake --build "$build" --target webbench >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/web-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/config" "$work/runtime"
chmod 700 "$work/runtime"
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=offscreen
for round in 1 2 3 4 5; do
    for mode in on off; do
        /usr/bin/time -f "paint $mode: %e s wall, %M KB peak" "$build/bench/webbench" paint "$mode"
    done
done
/usr/bin/time -f "check: %e s wall, %M KB peak" "$build/bench/webbench" check "$links"
