#!/bin/bash
# How soon the browser extension's key shows the capture dialog: from the key pressed in
# Chromium to the dialog's window mapped, with the program running. Paired in the same
# run with "vorrel --paste" from its command to its dialog mapped; the ratio is what to
# read.
#
#   bench/extension-bench.sh [runs]       (default 10 pairs)
#
# Runs Debian's chromium (headful, on a virtual X server of its own with openbox) with a
# profile of its own and the unpacked extension, a page from the tests' HTTP server on
# 127.0.0.1, and the program with settings, data and a session bus of its own. Builds in
# build-bench/ (Release), or uses the build folder named in VORREL_BENCH_BUILD (which must
# hold localhttpserver: configure it with VORREL_TESTS=ON).
set -euo pipefail

[ -n "${VORREL_BENCH_BUS:-}" ] || exec env VORREL_BENCH_BUS=1 dbus-run-session -- "$0" "$@"

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=${1:-10}
build=${VORREL_BENCH_BUILD:-$repo/build-bench}
if [ -z "${VORREL_BENCH_BUILD:-}" ]; then
    cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_CXX_FLAGS_RELEASE=-O2 -DVORREL_TESTS=ON >/dev/null
fi
cmake --build "$build" --parallel 2 --target vorrel localhttpserver >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/extension-bench.XXXXXX")
cleanup() {
    local pid
    for pid in $(jobs -p); do kill "$pid" 2>/dev/null; done
    sleep 0.5
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/config/Calder Fenn" "$work/config/chromium" "$work/data" "$work/runtime" "$work/home"
chmod 700 "$work/runtime"
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/runtime
export HOME=$work/home
data="$XDG_DATA_HOME/Calder Fenn/URL Vorrel 95/DATA"
mkdir -p "$data/REMOVED"
printf 'http://old.example/,Old entry\r\n' >"$data/NEWS.URL"
printf '[URL%%20Vorrel%%2095]\nFile%%20Name=%s/NEWS.URL\nData%%20Directory=%s/\n' \
    "$data" "$data" >"$XDG_CONFIG_HOME/Calder Fenn/URL Vorrel 95.ini"
client="$build/src/shell/vorrel"
"$client" --register-browsers >/dev/null

Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1280x1024x24 3>"$work/display" \
    >/dev/null 2>&1 &
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")" QT_QPA_PLATFORM=xcb
openbox --sm-disable >/dev/null 2>&1 &
sleep 1

"$build/tests/tools/localhttpserver" >"$work/http.log" 2>&1 &
until [ -s "$work/http.log" ]; do sleep 0.1; done
port=$(head -n1 "$work/http.log")
chromium --no-sandbox --disable-gpu --no-first-run --no-default-browser-check \
    --disable-background-networking --disable-component-update --disable-sync \
    --disable-features=DisableLoadExtensionCommandLineSwitch --password-store=basic \
    --user-data-dir="$XDG_CONFIG_HOME/chromium" --load-extension="$repo/browser-extension" \
    --window-size=1000,700 --window-position=0,0 "http://127.0.0.1:$port/browser" \
    >"$work/chromium.log" 2>&1 &
until xdotool search --name 'Vorrel - Chromium' >/dev/null 2>&1; do sleep 0.2; done
"$client" >/dev/null 2>&1 &
until xwininfo -name 'NEWS' >/dev/null 2>&1; do sleep 0.1; done
sleep 3
printf '%s\n' 'http://example.com/bench' | xclip -selection clipboard -i

cat >"$work/mapped.sh" <<'SH'
# mapped.sh TITLE: returns once a window of that title is viewable.
until xwininfo -name "$1" 2>/dev/null | grep -q 'IsViewable'; do :; done
SH
# Between runs, untimed: the dialog cancelled, then Chromium has the focus again.
cat >"$work/settle.sh" <<'SH'
while xwininfo -name 'URL Vorrel' >/dev/null 2>&1; do
    id=$(xdotool search --name '^URL Vorrel$' 2>/dev/null | head -n1)
    [ -n "$id" ] && timeout 2 xdotool windowactivate --sync "$id" key Escape >/dev/null 2>&1
    sleep 0.05
done
sleep 0.3
id=$(xdotool search --name 'Vorrel - Chromium' 2>/dev/null | head -n1)
timeout 5 xdotool windowactivate --sync "$id" >/dev/null 2>&1
sleep 0.3
SH
cat >"$work/key.sh" <<SH
xdotool key --clearmodifiers alt+shift+u
sh "$work/mapped.sh" 'URL Vorrel'
SH
cat >"$work/paste.sh" <<SH
"$client" --paste
sh "$work/mapped.sh" 'URL Vorrel'
SH
sh "$work/settle.sh"

elapsed_us() { # script -> wall microseconds it took; then settles, untimed
    local start took
    start=$(date +%s%N)
    timeout 60 sh "$1" >/dev/null 2>&1
    took=$((($(date +%s%N) - start) / 1000))
    sh "$work/settle.sh" >/dev/null 2>&1
    echo "$took"
}
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END{print (NR%2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2)}'; }

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
as=() bs=() ratios=()
for _ in $(seq "$runs"); do
    a=$(elapsed_us "$work/key.sh")
    b=$(elapsed_us "$work/paste.sh")
    as+=("$a") bs+=("$b")
    ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN{printf "%.3f", a/b}')")
done
printf 'extension key %7.1f ms   vorrel --paste %7.1f ms   ratio %s (min %s, max %s), %s pairs\n' \
    "$(awk -v m="$(median "${as[@]}")" 'BEGIN{print m/1000}')" \
    "$(awk -v m="$(median "${bs[@]}")" 'BEGIN{print m/1000}')" \
    "$(median "${ratios[@]}")" "$(printf '%s\n' "${ratios[@]}" | sort -g | head -n1)" \
    "$(printf '%s\n' "${ratios[@]}" | sort -g | tail -n1)" "$runs"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "page requests: $(tail -n +2 "$work/http.log" | grep -c -x /browser)"
