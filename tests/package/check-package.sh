#!/usr/bin/env bash
# Builds the Debian package with scripts/package and checks it as a user would meet it:
# lintian (an error or a warning fails), the metadata validators, the list of files and the stripped
# program, then installs it with apt on this machine, runs it, starts it from its menu
# entry on a virtual X server with a window manager, and removes it again, checking that
# no file of it is left. Needs root (apt); run by scripts/test on a whole run.
# Usage: check-package.sh [--built]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$root/scripts/common.sh"

if [ "$(id -u)" -ne 0 ]; then
    echo "package check skipped: installing the package needs root"
    exit 0
fi
install_packages "${BUILD_PACKAGES[@]}" "${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}" \
    "${PACKAGE_PACKAGES[@]}"

work=$(mktemp -d /tmp/vorrel-package-check.XXXXXX)
xvfb_pid=
openbox_pid=
bus_pid=
program_pid=
cleanup() {
    local pid
    for pid in "$program_pid" "$bus_pid" "$openbox_pid"; do
        [ -n "$pid" ] && kill "$pid" 2>/dev/null
    done
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
    echo "FAIL (package): $*" >&2
    failures=$((failures + 1))
}
step() { echo "== package: $*"; }

wait_for() {
    local limit=$(($1 * 10)) i=0
    shift
    until "$@"; do
        i=$((i + 1))
        [ "$i" -ge "$limit" ] && return 1
        sleep 0.1
    done
}

# --built checks the package scripts/package built last instead of building it again.
if [ "${1:-}" != --built ]; then
    step "building"
    started=$(date +%s)
    "$root/scripts/package"
    echo "package built in $(($(date +%s) - started)) s"
fi
shopt -s nullglob
debs=("$root"/dist/vorrel_*.deb)
[ ${#debs[@]} -eq 1 ] || { echo "FAIL (package): expected one dist/vorrel_*.deb" >&2; exit 1; }
deb=${debs[0]}
version=$(dpkg-deb --field "$deb" Version)
arch=$(dpkg-deb --field "$deb" Architecture)
[ "$(basename "$deb")" = "vorrel_${version}_${arch}.deb" ] ||
    fail "file name $(basename "$deb") does not say version $version and architecture $arch"

step "lintian"
# Every tag is shown; an error or a warning fails the run.
lintian --fail-on error,warning --display-info "$deb" || fail "lintian reports errors or warnings"

step "metadata"
contents="$work/contents"
dpkg-deb --extract "$deb" "$contents"
appstreamcli validate --no-net --pedantic \
    "$contents/usr/share/metainfo/com.calderfenn.vorrel.metainfo.xml" ||
    fail "appstreamcli validate"
desktop-file-validate "$contents/usr/share/applications/vorrel.desktop" ||
    fail "desktop-file-validate"
grep -qx 'Exec=vorrel --paste' "$contents/usr/share/applications/vorrel.desktop" ||
    fail "the menu entry has no Paste a link action running vorrel --paste"
if man_warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l -Tutf8 \
    "$contents/usr/share/man/man1/vorrel.1.gz" 2>&1 >/dev/null); then
    [ -z "$man_warnings" ] || fail "the manual page has warnings: $man_warnings"
else
    fail "no manual page: $man_warnings"
fi

step "dependencies"
depends=$(dpkg-deb --field "$deb" Depends)
echo "Depends: $depends"
echo "Recommends: $(dpkg-deb --field "$deb" Recommends)"
# Computed from the libraries the program links, plus the programs it starts.
for needed in libqt6widgets6 libqt6dbus6 libqt6network6 libqt6core6 libxml2 libc6 \
    qt6-qpa-plugins xdg-utils; do
    [[ ",$depends," =~ [,\ ]${needed}[\ ,\(:] ]] || fail "Depends lacks $needed"
done

step "list of files"
# The package's files and links; folders are left out.
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./|/|' | grep -v '/$' | sort >"$work/files"
# The window program the small client /usr/bin/vorrel becomes, under the package's libexec
# folder (Debian's build chooses which).
app=$(grep -x '/usr/lib[a-z0-9_/-]*/vorrel/vorrel-app' "$work/files" | head -n1)
[ -n "$app" ] || fail "no vorrel-app in the package"
sort >"$work/expected" <<FILES
/etc/chromium/native-messaging-hosts/com.calderfenn.vorrel.json
/usr/bin/vorrel
$app
/usr/lib/mozilla/native-messaging-hosts/com.calderfenn.vorrel.json
/usr/share/applications/vorrel.desktop
/usr/share/bash-completion/completions/vorrel
/usr/share/doc/vorrel/changelog.gz
/usr/share/doc/vorrel/copyright
/usr/share/icons/hicolor/128x128/apps/vorrel.png
/usr/share/icons/hicolor/16x16/apps/vorrel.png
/usr/share/icons/hicolor/22x22/apps/vorrel.png
/usr/share/icons/hicolor/24x24/apps/vorrel.png
/usr/share/icons/hicolor/32x32/apps/vorrel.png
/usr/share/icons/hicolor/48x48/apps/vorrel.png
/usr/share/icons/hicolor/64x64/apps/vorrel.png
/usr/share/man/man1/vorrel.1.gz
/usr/share/metainfo/com.calderfenn.vorrel.metainfo.xml
/usr/share/vorrel/chromium-native-messaging-hosts/com.calderfenn.vorrel.json
FILES
diff -u "$work/expected" "$work/files" || fail "the package's files differ from the list above"
for icon in "$contents"/usr/share/icons/hicolor/*/apps/vorrel.png; do
    size=$(basename "$(dirname "$(dirname "$icon")")")
    pixels=$(od -An -tu1 -j16 -N8 "$icon" | awk '{ print ($3 * 256 + $4) "x" ($7 * 256 + $8) }')
    [ "$pixels" = "$size" ] || fail "icon $size is $pixels pixels"
done
# Stripped: no symbol table and no debugging sections left in the programs.
for program in "$contents/usr/bin/vorrel" "$contents$app"; do
    if readelf -S --wide "$program" | grep -Eq '\.(symtab|debug_[a-z]+) '; then
        fail "$program is not stripped"
    fi
done

step "installing with apt"
apt-get install -y -q "$deb" || { fail "apt-get install $deb"; exit 1; }
[ "$(dpkg-query -W -f='${Status} ${Version}' vorrel)" = "install ok installed $version" ] ||
    fail "vorrel $version is not installed"
version_output=$(/usr/bin/vorrel --version) || fail "/usr/bin/vorrel --version failed"
echo "$version_output"
[[ "$version_output" == "URL Vorrel 95 "* ]] || fail "vorrel --version printed: $version_output"
man -w vorrel >/dev/null || fail "man cannot find vorrel(1) after the install"

step "browser hosts"
# The system-wide manifests say what "vorrel --register-browsers" writes for one user.
chromium_manifest=/etc/chromium/native-messaging-hosts/com.calderfenn.vorrel.json
firefox_manifest=/usr/lib/mozilla/native-messaging-hosts/com.calderfenn.vorrel.json
register_home="$work/register"
mkdir -p "$register_home/.config/chromium" "$register_home/.mozilla"
HOME="$register_home" XDG_CONFIG_HOME="$register_home/.config" /usr/bin/vorrel \
    --register-browsers || fail "vorrel --register-browsers failed"
same_json() {
    python3 -c 'import json, sys; sys.exit(json.load(open(sys.argv[1])) != json.load(open(sys.argv[2])))' "$1" "$2"
}
same_json "$chromium_manifest" \
    "$register_home/.config/chromium/NativeMessagingHosts/com.calderfenn.vorrel.json" ||
    fail "$chromium_manifest differs from what vorrel --register-browsers writes"
same_json "$firefox_manifest" \
    "$register_home/.mozilla/native-messaging-hosts/com.calderfenn.vorrel.json" ||
    fail "$firefox_manifest differs from what vorrel --register-browsers writes"
# Started as each browser starts it, the host takes its extension (no message: it ends at
# once, saying nothing) and refuses another.
manifest_field() {
    python3 -c 'import json, sys; m = json.load(open(sys.argv[1])); v = m[sys.argv[2]]; print(v[0] if isinstance(v, list) else v)' "$1" "$2"
}
host_answers() { # expected status, then the host's command line
    local expected=$1 output status=0
    shift
    output=$("$@" </dev/null | od -An -c) || status=$?
    if [ "$expected" = 0 ]; then
        [ "$status" = 0 ] && [ -z "$output" ] || fail "the host refused its own extension: $* -> $status $output"
    else
        [ "$status" != 0 ] && [ -n "$output" ] || fail "the host took another extension: $*"
    fi
}
host=$(manifest_field "$chromium_manifest" path)
[ "$host" = /usr/bin/vorrel ] || fail "the Chromium manifest names $host"
host_answers 0 "$host" "$(manifest_field "$chromium_manifest" allowed_origins)"
host_answers 1 "$host" "chrome-extension://aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa/"
host=$(manifest_field "$firefox_manifest" path)
[ "$host" = /usr/bin/vorrel ] || fail "the Firefox manifest names $host"
host_answers 0 "$host" "$firefox_manifest" "$(manifest_field "$firefox_manifest" allowed_extensions)"
host_answers 1 "$host" "$firefox_manifest" "someone@example.org"

step "starting it from its menu entry"
# dex runs the entry's Exec line as a menu would, on a virtual X server with openbox and a
# session bus of this check's own, with settings and data in folders of this check.
mkdir -p "$work/home" "$work/config" "$work/data" "$work/runtime"
chmod 700 "$work/runtime"
session=(env HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
    XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb)
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1280x1024x24 3>"$work/display" \
    >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
window_named() { # regex -> the first window with that caption, in $window
    window=$(xdotool search --name "$1" 2>/dev/null | head -n1)
    [ -n "$window" ]
}
if wait_for 30 test -s "$work/display"; then
    DISPLAY=":$(head -n1 "$work/display")"
    export DISPLAY
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    openbox_pid=$!
    wait_for 30 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' ||
        fail "openbox did not start"
    bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=3 3>"$work/bus.pid") ||
        fail "no session bus"
    bus_pid=$(cat "$work/bus.pid")
    session+=(DBUS_SESSION_BUS_ADDRESS="$bus")
    "${session[@]}" dex --wait /usr/share/applications/vorrel.desktop >"$work/dex.log" 2>&1 &
    dex_pid=$!
    # The program's main window once the splash has gone: its caption names no file yet.
    if wait_for 60 window_named '^\[No file\]$'; then
        program_pid=$(xdotool getwindowpid "$window")
        exe=$(readlink "/proc/$program_pid/exe")
        echo "main window $window of process $program_pid ($exe)"
        [ "$exe" = "$app" ] || fail "the window belongs to $exe, not the installed program"
        # The entry's action "Paste a link", run as a menu would: the running copy pastes,
        # and with no subject file chosen yet it says there is nothing to paste into.
        action=$(awk '/^\[/ { inside = ($0 == "[Desktop Action paste]") }
            inside && /^Exec=/ { sub(/^Exec=/, ""); print; exit }' \
            /usr/share/applications/vorrel.desktop)
        read -r -a action_words <<<"$action"
        if [ ${#action_words[@]} -gt 0 ] && "${session[@]}" "${action_words[@]}"; then
            message_of_program() {
                [ -n "$(xdotool search --pid "$program_pid" --name '^URL Vorrel 95$' 2>/dev/null)" ]
            }
            wait_for 60 message_of_program ||
                fail "the action '$action' brought no message from the running program"
        else
            fail "the action '$action' failed"
        fi
        [ -n "${VORREL_PACKAGE_SCREENSHOT:-}" ] && import -window root "$VORREL_PACKAGE_SCREENSHOT"
        kill -TERM "$program_pid"
        wait_for 30 test ! -e "/proc/$program_pid" || kill -KILL "$program_pid"
        program_pid=
    else
        fail "no main window after starting the menu entry: $(cat "$work/dex.log")"
    fi
    wait "$dex_pid" 2>/dev/null || true
else
    fail "Xvfb did not start: $(cat "$work/xvfb.log")"
fi

step "removing with apt"
apt-get remove -y -q vorrel || fail "apt-get remove vorrel"
status=$(dpkg-query -W -f='${db:Status-Abbrev}' vorrel 2>/dev/null || true)
# "rc" would mean files kept after removal (conffiles); nothing is kept.
[ -z "$status" ] || [ "${status:0:2}" = "un" ] || [ "${status:0:2}" = "pn" ] ||
    fail "after removal dpkg still knows vorrel as '$status'"
while read -r file; do
    [ -e "$file" ] || [ -L "$file" ] && fail "$file is left after removal"
done <"$work/files"

if [ "$failures" -gt 0 ]; then
    echo "package check: $failures failure(s)" >&2
    exit 1
fi
echo "package check passed"
