#!/bin/bash
# How soon "vorrel --paste" shows the capture dialog: from the command to the dialog's
# window mapped on the X display, with the program running and with it not running (it is
# then started, without its splash). Each is paired in the same run with a minimal Qt
# program that shows one window (bench/onewindow.cpp), from its start to its window
# mapped; the ratio is what to read.
#
#   bench/paste-bench.sh [runs]       (default 10 pairs each)
#
# Runs on a virtual X server of its own (Xvfb) with openbox, with settings, data and a
# session bus of its own. Builds vorrel and onewindow in build-bench/ (Release), or uses
# the build folder named in VORREL_BENCH_BUILD. Each side is timed by the same clock from
# its command to its window mapped, then ended untimed; pairs run in turn, so that a
# machine whose speed drifts moves both.
set -euo pipefail

# A session bus of its own, for the program and its --paste.
[ -n "${VORREL_BENCH_BUS:-}" ] || exec env VORREL_BENCH_BUS=1 dbus-run-session -- "$0" "$@"

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=${1:-10}
build=${VORREL_BENCH_BUILD:-$repo/build-bench}
if [ -z "${VORREL_BENCH_BUILD:-}" ]; then
    cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_CXX_FLAGS_RELEASE=-O2 -DVORREL_TESTS=OFF >/dev/null
fi
cmake --build "$build" --parallel 2 --target vorrel onewindow >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/paste-bench.XXXXXX")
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

# The measuring commands: each side is timed from its command to its window mapped (the
# same polling on both sides); ending it afterwards is not timed.
cat >"$work/mapped.sh" <<'SH'
# mapped.sh TITLE: returns once a window of that title is viewable.
until xwininfo -name "$1" 2>/dev/null | grep -q 'IsViewable'; do :; done
SH
cat >"$work/gone.sh" <<'SH'
# gone.sh PID: returns once that process has ended.
while kill -0 "$1" 2>/dev/null; do sleep 0.02; done
SH
cat >"$work/yardstick.sh" <<SH
"$build/bench/onewindow" & echo \$! >"$work/pid"
sh "$work/mapped.sh" 'One window'
SH
cat >"$work/yardstick-end.sh" <<SH
kill \$(cat "$work/pid"); sh "$work/gone.sh" \$(cat "$work/pid")
SH
cat >"$work/paste-running.sh" <<SH
"$build/src/shell/vorrel" --paste
sh "$work/mapped.sh" 'URL Vorrel'
SH
# Cancelled (Esc, once the dialog has the focus), so that the next paste opens a new one.
# A window manager that does not hand over the focus at once is asked again.
cat >"$work/paste-running-end.sh" <<SH
while xwininfo -name 'URL Vorrel' >/dev/null 2>&1; do
    id=\$(xdotool search --name '^URL Vorrel\$' 2>/dev/null | head -n1)
    [ -n "\$id" ] && timeout 2 xdotool windowactivate --sync "\$id" key Escape >/dev/null 2>&1
    sleep 0.05
done
SH
cat >"$work/paste-cold.sh" <<SH
"$build/src/shell/vorrel" --paste & echo \$! >"$work/pid"
sh "$work/mapped.sh" 'URL Vorrel'
SH
cat >"$work/paste-cold-end.sh" <<SH
kill -TERM \$(cat "$work/pid"); sh "$work/gone.sh" \$(cat "$work/pid")
SH

printf '%s\n' 'http://example.com/bench' | xclip -selection clipboard -i

# Paired series: A and B in turn; the medians of each and of the pairwise ratios.
elapsed_us() { # script, ending script -> wall microseconds the first took
    local start took
    start=$(date +%s%N)
    sh "$1" >/dev/null 2>&1
    took=$((($(date +%s%N) - start) / 1000))
    sh "$2" >/dev/null 2>&1
    echo "$took"
}

median() { printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END{print (NR%2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2)}'; }

paired() { # name, A script, B script
    local i a b ratios=() as=() bs=()
    for i in $(seq "$runs"); do
        a=$(elapsed_us "$2" "${2%.sh}-end.sh")
        b=$(elapsed_us "$3" "${3%.sh}-end.sh")
        as+=("$a")
        bs+=("$b")
        ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN{printf "%.3f", a/b}')")
    done
    printf '%-30s %7.1f ms   minimal Qt window %7.1f ms   ratio %s (min %s, max %s)\n' "$1" \
        "$(awk -v m="$(median "${as[@]}")" 'BEGIN{print m/1000}')" \
        "$(awk -v m="$(median "${bs[@]}")" 'BEGIN{print m/1000}')" \
        "$(median "${ratios[@]}")" "$(printf '%s\n' "${ratios[@]}" | sort -g | head -n1)" \
        "$(printf '%s\n' "${ratios[@]}" | sort -g | tail -n1)"
}

echo "runs: $runs pairs each; medians"
paired "--paste, program not running" "$work/paste-cold.sh" "$work/yardstick.sh"
"$build/src/shell/vorrel" >/dev/null 2>&1 &
until xwininfo -name 'NEWS' >/dev/null 2>&1; do sleep 0.1; done
sleep 1
paired "--paste, program running" "$work/paste-running.sh" "$work/yardstick.sh"
