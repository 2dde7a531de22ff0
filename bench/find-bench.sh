#!/bin/bash
# Times Find Links and the capture dialog's "Already filed" line on generated data:
# FILES subject files (default 1,000) of ENTRIES entries each (default 300), made by
# subjectgen with a seed per file. Builds its own Release tree, without sanitizers, in
# build-bench/.
#
#   bench/find-bench.sh
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
files=${FILES:-1000}
entries=${ENTRIES:-300}
build=$repo/build-bench
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-O2 \
    -DVORREL_TESTS=OFF >/dev/null
cmake --build "$build" --target findbench subjectgen >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/find-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/DATA/REMOVED" "$work/config" "$work/runtime"
chmod 700 "$work/runtime"
for ((i = 0; i < files; i++)); do
    "$build/bench/subjectgen" "$entries" "$work/DATA/$(printf 'SUBJECT%04d' "$i").URL" "$i"
done
XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=offscreen \
    "$build/bench/findbench" "$work/DATA"
