#!/bin/bash
# Shows a page built by the program in a real browser: Debian's chromium, headless, with
# a new empty profile. The subject file's descriptions hold markup ("Tips & tricks for
# <video> tags", a script from the clipboard); the screenshot and the browser's DOM show
# whether the link texts read as they were typed and whether anything became live.
#
#   bench/page-in-browser.sh [output folder]
#
# Installs chromium when missing (a developer's tool, not needed to build or test).
# Builds pagebench in build-bench/ (Release) and writes tips.htm, tips.png and
# tips.dom.html to the output folder (default: a new temporary folder).
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$repo/scripts/common.sh"
install_packages chromium

build=$repo/build-bench
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-O2 \
    -DVORREL_TESTS=OFF >/dev/null
cmake --build "$build" --parallel 2 --target pagebench >/dev/null

out=${1:-$(mktemp -d "${TMPDIR:-/tmp}/page-in-browser.XXXXXX")}
mkdir -p "$out"
out=$(cd "$out" && pwd)
printf '%s\r\n' 'http://example.org/video,Tips & tricks for <video> tags' \
    'http://q.example/"x=<script>document.title="owned"</script>' \
    'http://example.org/amp,Fish &amp; chips' >"$out/TIPS.URL"
"$build/bench/pagebench" --whole "$out/TIPS.URL" "$out/tips.htm"

profile=$(mktemp -d "${TMPDIR:-/tmp}/chromium-profile.XXXXXX")
trap 'rm -rf "$profile"' EXIT
browser=(chromium --headless --no-sandbox --disable-gpu --no-first-run
    --disable-background-networking --disable-component-update --disable-sync
    --user-data-dir="$profile")
"${browser[@]}" --window-size=800,240 --screenshot="$out/tips.png" "file://$out/tips.htm" \
    2>/dev/null
"${browser[@]}" --dump-dom "file://$out/tips.htm" >"$out/tips.dom.html" 2>/dev/null

echo "page:       $out/tips.htm"
echo "screenshot: $out/tips.png"
echo "DOM:        $out/tips.dom.html"
cat "$out/tips.dom.html"
