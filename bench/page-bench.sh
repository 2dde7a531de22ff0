#!/bin/bash
# Times the page conversion as a whole process: for subject files of 1,000 to 1,000,000
# entries, pagebench (CreateHtmlPage + WriteTextFile, as the page creator saves a page)
# beside a streaming awk rewrite of the same file, the practical floor of such a
# converter. Prints entries, bytes, median wall time of the runs and peak memory.
#
#   bench/page-bench.sh [sizes...]        e.g. bench/page-bench.sh 1000 10000
#
# Builds its own Release (-O2) tree in build-bench/. PAGE_AWK names the awk rewrite
# (default ../shared/bench/page.awk beside the repository); RUNS the runs per size.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
page_awk=${PAGE_AWK:-$repo/../shared/bench/page.awk}
runs=${RUNS:-5}
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000 10000 100000 1000000)

if [ ! -f "$page_awk" ]; then
    echo "awk rewrite not found: $page_awk (set PAGE_AWK)" >&2
    exit 1
fi
if [ ! -x /usr/bin/time ]; then
    echo "GNU time (/usr/bin/time, Debian package 'time') is needed for peak memory" >&2
    exit 1
fi

build=$repo/build-bench
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-O2 \
    -DVORREL_TESTS=OFF >/dev/null
cmake --build "$build" --target pagebench subjectgen >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/page-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# run <output prefix> <command...>: RUNS runs; prints "median-ms peak-KiB".
run() {
    local prefix=$1
    shift
    local times=() peak=0 i start end kib
    for ((i = 0; i < runs; i++)); do
        start=$(date +%s%N)
        /usr/bin/time -f %M -o "$work/$prefix.mem" "$@"
        end=$(date +%s%N)
        times+=($(((end - start) / 1000)))
        kib=$(tail -n 1 "$work/$prefix.mem")
        [ "$kib" -gt "$peak" ] && peak=$kib
    done
    local median
    median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")
    echo "$median $peak"
}

printf '%10s %12s | %10s %9s | %10s %9s | %7s | %8s\n' entries bytes "page ms" "page MiB" \
    "awk ms" "awk MiB" "page/awk" "x prev"
previous=
for n in "${sizes[@]}"; do
    subject=$work/S$n.URL
    "$build/bench/subjectgen" "$n" "$subject"
    bytes=$(stat -c %s "$subject")
    read -r page_us page_kib < <(run page "$build/bench/pagebench" "$subject" "$work/page.htm")
    read -r awk_us awk_kib < <(run awk sh -c 'exec awk -f "$1" "$2" > "$3"' sh "$page_awk" \
        "$subject" "$work/awk.htm")
    grow=-
    [ -n "$previous" ] && grow=$(awk -v a="$page_us" -v b="$previous" 'BEGIN { printf "%.2f", a / b }')
    awk -v n="$n" -v bytes="$bytes" -v pu="$page_us" -v pk="$page_kib" -v au="$awk_us" \
        -v ak="$awk_kib" -v grow="$grow" 'BEGIN {
        printf "%10d %12d | %10.1f %9.1f | %10.1f %9.1f | %7.2f | %8s\n",
            n, bytes, pu / 1000, pk / 1024, au / 1000, ak / 1024, pu / au, grow }'
    previous=$page_us
    rm -f "$subject" "$work/page.htm" "$work/awk.htm"
done
echo "(median of $runs runs; 'x prev': page time over the previous size's)"
