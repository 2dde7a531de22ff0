#!/bin/bash
# What "vorrel --paste" costs when a copy runs: the small client's whole process, from its
# start to its end, paired in one run with dbus-send making the same call (farm-bench, A
# and B in turn). Both reach the same running program, whose capture dialog stays open, so
# both are answered as soon as it has brought that dialog forward.
#
#   bench/client-bench.sh [runs]       (default 30 pairs)
#
# Runs on a virtual X server of its own (Xvfb) with openbox, with settings, data and a
# session bus of its own. Builds vorrel in build-bench/ (Release), or uses the build folder
# named in VORREL_BENCH_BUILD. Prints the libraries the client loads, then farm-bench's
# figures; quote the medians and the load average printed with them.
set -euo pipefail

[ -n "${VORREL_BENCH_BUS:-}" ] || exec env VORREL_BENCH_BUS=1 dbus-run-session -- "$0" "$@"

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=${1:-30}
build=${VORREL_BENCH_BUILD:-$repo/build-bench}
if [ -z "${VORREL_BENCH_BUILD:-}" ]; then
    cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_CXX_FLAGS_RELEASE=-O2 -DVORREL_TESTS=OFF >/dev/null
fi
cmake --build "$build" --parallel 2 --target vorrel >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/client-bench.XXXXXX")
cleanup() {
    local pid
    for pid in $(jobs -p); do kill "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/config/Calder Fenn" "$work/data" "$work/runtime"
chmod 700 "$work/runtime"
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/runtime
data="$XDG_DATA_HOME/Calder Fenn/URL Vorrel 95/DATA"
mkdir -p "$data/REMOVED"
printf 'http://old.example/,Old entry\r\n' >"$data/NEWS.URL"
printf '[URL%%20Vorrel%%2095]\nFile%%20Name=%s/NEWS.URL\nData%%20Directory=%s/\n' \
    "$data" "$data" >"$XDG_CONFIG_HOME/Calder Fenn/URL Vorrel 95.ini"

Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1280x1024x24 3>"$work/display" \
    >/dev/null 2>&1 &
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")" QT_QPA_PLATFORM=xcb
openbox --sm-disable >/dev/null 2>&1 &
sleep 1
printf '%s\n' 'http://example.com/bench' | xclip -selection clipboard -i

client="$build/src/shell/vorrel"
echo "libraries the client loads: $(ldd "$client" | wc -l)"
"$client" >/dev/null 2>&1 &
until xwininfo -name 'NEWS' >/dev/null 2>&1; do sleep 0.1; done
# The capture dialog the first paste opens stays open for the whole run.
"$client" --paste
until xwininfo -name 'URL Vorrel' >/dev/null 2>&1; do sleep 0.1; done
sleep 1

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
farm-bench -n "$runs" --warmup 3 \
    --vs 'dbus-send --session --print-reply --dest=org.vorrel.Vorrel95 / org.vorrel.Vorrel95.Paste' \
    -- "$client" --paste
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
