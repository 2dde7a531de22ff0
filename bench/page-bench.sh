#!/bin/bash
# Times the page conversion as a whole process: for subject files of 1,000 to 1,000,000
# entries, pagebench (the page written to its file while the subject file is read) and
# pagebench --whole (CreateHtmlPage + WriteTextFile: the page held whole, as the page
# creator holds it) beside a streaming awk rewrite of the same file, the practical floor
# of such a converter. Prints entries, bytes, median wall and CPU time of the runs and
# peak memory. Then pageshowbench: showing a page of SHOW_ENTRIES entries (default
# 100,000) in the page creator's text box against building it.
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
cmake --build "$build" --parallel 2 --target pagebench pageshowbench subjectgen >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/page-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# run <output prefix> <command...>: RUNS runs; prints "median-wall-us peak-KiB median-cpu-ms".
# CPU time (user + system, 10 ms steps) says more than wall time on a busy machine.
run() {
    local prefix=$1
    shift
    local times=() cpus=() peak=0 i start end kib cpu
    for ((i = 0; i < runs; i++)); do
        start=$(date +%s%N)
        /usr/bin/time -f '%M %U %S' -o "$work/$prefix.mem" "$@"
        end=$(date +%s%N)
        times+=($(((end - start) / 1000)))
        read -r kib user sys < <(tail -n 1 "$work/$prefix.mem")
        cpus+=("$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%d", (u + s) * 1000 }')")
        [ "$kib" -gt "$peak" ] && peak=$kib
    done
    echo "$(median "${times[@]}") $peak $(median "${cpus[@]}")"
}

median() {
    printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"
}

printf '%10s %10s | %9s %9s %8s | %9s %8s | %8s %8s %7s | %8s %8s %9s | %6s\n' entries bytes \
    "page ms" "page cpu" "page MiB" "whole ms" "whole MiB" "awk ms" "awk cpu" "awk MiB" \
    "wall/awk" "cpu/awk" "whole/awk" "x prev"
previous=
for n in "${sizes[@]}"; do
    subject=$work/S$n.URL
    "$build/bench/subjectgen" "$n" "$subject"
    bytes=$(stat -c %s "$subject")
    read -r page_us page_kib page_cpu < <(run page "$build/bench/pagebench" "$subject" "$work/page.htm")
    read -r whole_us whole_kib whole_cpu < <(run whole "$build/bench/pagebench" --whole "$subject" \
        "$work/whole.htm")
    cmp -s "$work/page.htm" "$work/whole.htm" || { echo "the two pages differ" >&2; exit 1; }
    read -r awk_us awk_kib awk_cpu < <(run awk sh -c 'exec awk -f "$1" "$2" > "$3"' sh \
        "$page_awk" "$subject" "$work/awk.htm")
    awk -v n="$n" -v bytes="$bytes" -v pu="$page_us" -v pc="$page_cpu" -v pk="$page_kib" \
        -v wu="$whole_us" -v wk="$whole_kib" -v au="$awk_us" -v ac="$awk_cpu" -v ak="$awk_kib" \
        -v prev="$previous" 'BEGIN {
        cpu = ac > 0 ? sprintf("%8.2f", pc / ac) : sprintf("%8s", "-")
        grow = prev != "" ? sprintf("%6.2f", pu / prev) : sprintf("%6s", "-")
        printf "%10d %10d | %9.1f %9d %8.1f | %9.1f %9.1f | %8.1f %8d %7.1f | %8.2f %s %9.2f | %s\n",
            n, bytes, pu / 1000, pc, pk / 1024, wu / 1000, wk / 1024, au / 1000, ac, ak / 1024,
            pu / au, cpu, wu / au, grow }'
    previous=$page_us
    rm -f "$subject" "$work/page.htm" "$work/whole.htm" "$work/awk.htm"
done
echo "(median of $runs runs; ms = wall time, cpu = user + system ms; 'page' streams the page"
echo " to its file, 'whole' holds it whole first; 'x prev': page wall time over the previous"
echo " size's)"

show_entries=${SHOW_ENTRIES:-100000}
"$build/bench/subjectgen" "$show_entries" "$work/SHOW.URL"
echo
echo "page creator, $show_entries entries (median of $runs):"
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build/bench/pageshowbench" "$work/SHOW.URL" "$runs"
