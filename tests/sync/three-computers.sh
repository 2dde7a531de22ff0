#!/usr/bin/env bash
# Three computers keeping one data folder in step with Syncthing, all on this machine. Each
# "computer" has its own virtual X server with a window manager (Xvfb and openbox), its own
# session bus, XDG folders and home, its own Syncthing instance (loopback only: no
# discovery, relays, NAT traversal, usage or crash reports, upgrades) and a real `vorrel`,
# driven through its windows with xdotool and the clipboard. The results are read from the
# files on all three.
#
#   three-computers.sh PATH-TO-VORREL [ROUNDS]
#
# ROUNDS (default 2) is how often the first scenario, three captures while disconnected,
# is repeated. Prints one line per round with the entries lost and the lines brought back.
# Exit 77 (skipped) when a tool it needs is not installed.
set -uo pipefail
vorrel=$1
rounds=${2:-2}
for tool in syncthing curl Xvfb openbox xdotool xclip dbus-daemon; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done
# No request of the program leaves this machine (the capture dialog asks for page titles).
export http_proxy=http://127.0.0.1:9/ https_proxy=http://127.0.0.1:9/
unset HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY no_proxy NO_PROXY

work=$(mktemp -d "${TMPDIR:-/tmp}/vorrel-three.XXXXXX") || exit 1
computers=(a b c)
declare -A display bus vpid gui id
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    local x
    for x in "${computers[@]}"; do
        echo "--- computer $x: Syncthing" >&2
        tail -n 8 "$work/$x/syncthing.log" >&2
        echo "--- computer $x: DATA" >&2
        ls -la "$(data "$x")" >&2
        [ -f "$(data "$x")/NEWS.URL" ] && od -c "$(data "$x")/NEWS.URL" | tail -n 30 >&2
        echo "--- computer $x: windows" >&2
        on "$x" xdotool search --name '' 2>/dev/null | while read -r w; do
            echo "$w '$(on "$x" xdotool getwindowname "$w" 2>/dev/null)'"
        done | grep -v "''" >&2
        [ -s "$work/$x/vorrel.log" ] && tail -n 20 "$work/$x/vorrel.log" >&2
    done
    exit 1
}

wait_for() { # seconds command...
    local until=$((SECONDS + $1))
    shift
    until "$@" >/dev/null 2>&1; do
        [ "$SECONDS" -ge "$until" ] && return 1
        sleep 0.3
    done
}

data() { echo "$work/$1/data/Calder Fenn/URL Vorrel 95/DATA"; }

# Runs a command as computer $1: its display, bus, folders and home.
on() {
    local x=$1
    shift
    env DISPLAY="${display[$x]}" DBUS_SESSION_BUS_ADDRESS="${bus[$x]}" QT_QPA_PLATFORM=xcb \
        XDG_CONFIG_HOME="$work/$x/config" XDG_DATA_HOME="$work/$x/data" \
        XDG_STATE_HOME="$work/$x/state" XDG_RUNTIME_DIR="$work/$x/runtime" \
        XDG_CACHE_HOME="$work/$x/cache" HOME="$work/$x/home" "$@"
}

# ---- The computers: display, window manager, bus, folders.
export STNOUPGRADE=1 STNODEFAULTFOLDER=1
port=$((20000 + RANDOM % 20000))
key=vorrel-test-key
for x in "${computers[@]}"; do
    mkdir -p "$work/$x"/{config,data,state,runtime,cache,home,st} "$(data "$x")/REMOVED"
    chmod 700 "$work/$x/runtime"
    touch "$(data "$x")/.stfolder" 2>/dev/null || mkdir -p "$(data "$x")/.stfolder"
    Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1280x1024x24 3>"$work/$x/display" \
        >"$work/$x/xvfb.log" 2>&1 &
    pids+=($!)
    wait_for 30 test -s "$work/$x/display" || fail "Xvfb of $x did not start"
    display[$x]=":$(head -n1 "$work/$x/display")"
    bus[$x]=unix:path=$work/$x/runtime/bus
    dbus-daemon --session --nofork --address="${bus[$x]}" >"$work/$x/dbus.log" 2>&1 &
    pids+=($!)
    on "$x" openbox --sm-disable >"$work/$x/openbox.log" 2>&1 &
    pids+=($!)
    wait_for 30 on "$x" sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' ||
        fail "openbox of $x did not start"
    syncthing generate --home="$work/$x/st" --no-default-folder --skip-port-probing >/dev/null 2>&1
    id[$x]=$(syncthing serve --home="$work/$x/st" --device-id)
    gui[$x]=$port
    port=$((port + 2))
done

for x in "${computers[@]}"; do
    {
        echo '<configuration version="36">'
        echo "  <folder id=\"vorrel\" label=\"vorrel\" path=\"$(data "$x")\" type=\"sendreceive\" rescanIntervalS=\"3600\" fsWatcherEnabled=\"true\" fsWatcherDelayS=\"1\" autoNormalize=\"true\">"
        for y in "${computers[@]}"; do echo "    <device id=\"${id[$y]}\"></device>"; done
        echo '    <maxConflicts>10</maxConflicts>'
        echo '  </folder>'
        for y in "${computers[@]}"; do
            echo "  <device id=\"${id[$y]}\" compression=\"metadata\" introducer=\"false\"><address>tcp://127.0.0.1:$((gui[$y] + 1))</address></device>"
        done
        echo "  <gui enabled=\"true\" tls=\"false\"><address>127.0.0.1:${gui[$x]}</address><apikey>$key</apikey></gui>"
        echo '  <options>'
        echo "    <listenAddress>tcp://127.0.0.1:$((gui[$x] + 1))</listenAddress>"
        for option in globalAnnounceEnabled localAnnounceEnabled relaysEnabled natEnabled \
            crashReportingEnabled startBrowser announceLANAddresses; do
            echo "    <$option>false</$option>"
        done
        echo '    <urAccepted>-1</urAccepted>'
        echo '    <autoUpgradeIntervalH>0</autoUpgradeIntervalH>'
        echo '  </options>'
        echo '</configuration>'
    } >"$work/$x/st/config.xml"
done

api() { # computer method path [body]
    curl --noproxy "*" -fsS -X "$2" -H "X-API-Key: $key" ${4:+-d "$4"} "http://127.0.0.1:${gui[$1]}$3"
}
connected_to_both() { [ "$(api "$1" GET /rest/system/connections | grep -o '"connected": *true' | wc -l)" -ge 2 ]; }
pause_all() { for x in "${computers[@]}"; do api "$x" PATCH /rest/config/folders/vorrel '{"paused": true}' >/dev/null; done; }
resume_all() { for x in "${computers[@]}"; do api "$x" PATCH /rest/config/folders/vorrel '{"paused": false}' >/dev/null; done; }

# NEWS with one line on a only; the others receive it before any program starts.
printf 'http://seed.example/,Seed\r\n' >"$(data a)/NEWS.URL"
for x in "${computers[@]}"; do
    syncthing serve --home="$work/$x/st" --no-browser --no-restart --no-upgrade \
        --logfile="$work/$x/syncthing.log" >/dev/null 2>&1 &
    pids+=($!)
done
for x in "${computers[@]}"; do
    wait_for 90 connected_to_both "$x" || fail "Syncthing of $x did not connect to the other two"
done
for x in b c; do
    wait_for 60 cmp -s "$(data a)/NEWS.URL" "$(data "$x")/NEWS.URL" || fail "NEWS did not reach $x"
done
echo "three Syncthing instances connected"

# ---- The program on each computer: NEWS current, no date on new entries.
settings_for() { # computer subject
    mkdir -p "$work/$1/config/Calder Fenn"
    printf '[URL%%20Vorrel%%2095]\nFile%%20Name=%s\nData%%20Directory=%s/\nDate%%20and%%20Time%%20Option=" 2"\n' \
        "$(data "$1")/$2.URL" "$(data "$1")" >"$work/$1/config/Calder Fenn/URL Vorrel 95.ini"
}
window() { on "$1" xdotool search --name "$2" 2>/dev/null | head -n1; }
has_window() { [ -n "$(window "$1" "$2")" ]; }
no_window() { [ -z "$(window "$1" "$2")" ]; }
focus() { # computer regex
    local w
    w=$(window "$1" "$2")
    [ -n "$w" ] || fail "$1: no window named $2"
    on "$1" xdotool windowactivate --sync "$w" 2>/dev/null || on "$1" xdotool windowfocus --sync "$w"
}
key() { local x=$1; shift; on "$x" xdotool key --delay 60 "$@"; }

start_program() { # computer caption
    on "$1" "$vorrel" >>"$work/$1/vorrel.log" 2>&1 &
    vpid[$1]=$!
    pids+=($!)
    wait_for 90 has_window "$1" "^$2\$" || fail "$1: no main window captioned $2"
}
quit_program() { # computer caption
    focus "$1" "^$2\$"
    key "$1" alt+q
    wait_for 60 sh -c "! kill -0 ${vpid[$1]} 2>/dev/null" || fail "$1 did not quit"
}

# Closes the program's messages (a merge or a restore is told in one), which are modal and
# hold up the next look at the folder until answered.
answer_messages() {
    local x w
    for x in "${computers[@]}"; do
        for w in $(on "$x" xdotool search --name '^URL Vorrel$' 2>/dev/null); do
            on "$x" xdotool windowactivate --sync "$w" key Return 2>/dev/null
        done
    done
}

for x in "${computers[@]}"; do
    settings_for "$x" NEWS
    start_program "$x" NEWS
done
echo "the program runs on the three computers"

# Files a capture on computer $1 through `vorrel --paste`: URL $2, description $3.
capture() {
    local x=$1 url=$2 text=$3 tries
    printf '%s\n' "$url" | on "$x" xclip -selection clipboard -i
    on "$x" "$vorrel" --paste >>"$work/$x/paste.log" 2>&1 ||
        fail "$x: vorrel --paste failed: $(cat "$work/$x/paste.log")"
    wait_for 60 has_window "$x" '^URL Vorrel$' || fail "$x: no capture dialog"
    # A dialog opened from outside takes no key for a moment after it takes the focus.
    sleep 1
    focus "$x" '^URL Vorrel$'
    on "$x" xdotool type --delay 20 "$text"
    sleep 0.7
    key "$x" Return
    for tries in 1 2 3; do
        wait_for 20 no_window "$x" '^URL Vorrel$' && break
        focus "$x" '^URL Vorrel$'
        key "$x" Return
    done
    no_window "$x" '^URL Vorrel$' || fail "$x: capture dialog still open"
    wait_for 30 grep -qxF "$url,$text"$'\r' "$(data "$x")/NEWS.URL" "$(data "$x")"/*.URL ||
        fail "$x: the capture of $url is not on disk"
}

# Every computer holds the same file, with no conflict copy left in its data folder.
in_step() { # subject file
    local x
    for x in "${computers[@]}"; do
        [ -f "$(data "$x")/$1" ] || return 1
        cmp -s "$(data a)/$1" "$(data "$x")/$1" || return 1
        # Syncthing's own temporary files (".syncthing.NAME.tmp") are no copies.
        ! ls "$(data "$x")" | grep -v '^\.syncthing\.' | grep -qi 'sync-conflict' || return 1
    done
}
settle() { # subject file, seconds
    local until=$((SECONDS + $2))
    while [ "$SECONDS" -lt "$until" ]; do
        answer_messages
        # In step and still in step a moment later: no merge is under way.
        if in_step "$1"; then
            sleep 3
            answer_messages
            in_step "$1" && return 0
        fi
        sleep 1
    done
    return 1
}
holds() { grep -qxF "$3"$'\r' "$(data "$1")/$2"; }
count_of() { grep -cxF "$3"$'\r' "$(data "$1")/$2"; }

# Each computer receives a version from another once, as after any day's use: from then on
# each keeps a base for its merges.
for x in "${computers[@]}"; do
    capture "$x" "http://first-$x.example/" "First from $x"
    settle NEWS.URL 120 || fail "the first capture of $x did not reach every computer"
done
echo "every computer has received NEWS from another"

# ---- 1. Three captures while disconnected, then reconnected.
lost_total=0 back_total=0
for ((round = 1; round <= rounds; round++)); do
    pause_all
    for x in "${computers[@]}"; do
        capture "$x" "http://round$round-$x.example/" "Round $round from $x"
        sleep 1
    done
    resume_all
    settle NEWS.URL 180
    lost=0 back=0
    for x in "${computers[@]}"; do
        for y in "${computers[@]}"; do
            [ "$(count_of "$x" NEWS.URL "http://round$round-$y.example/,Round $round from $y")" -eq 1 ] ||
                lost=$((lost + 1))
        done
        back=$((back + $(sort "$(data "$x")/NEWS.URL" | uniq -d | grep -c .)))
    done
    echo "round $round: entries lost $lost, lines twice $back"
    lost_total=$((lost_total + lost)) back_total=$((back_total + back))
done
echo "three captures while disconnected, $rounds rounds: entries lost $lost_total, lines twice $back_total"
[ "$lost_total" -eq 0 ] && [ "$back_total" -eq 0 ] || fail "entries lost or doubled"
in_step NEWS.URL || fail "NEWS is not the same on the three computers"

# ---- 2. A deletion in the viewer on a against a capture on b.
pause_all
focus a '^NEWS$'
key a alt+v
wait_for 60 has_window a 'NEWS\.URL$' || fail "a: no viewer"
focus a 'NEWS\.URL$'
# The first line is the seed: removed with its line break.
key a ctrl+Home shift+Down Delete
sleep 0.5
key a alt+c
wait_for 60 no_window a 'NEWS\.URL$' || fail "a: the viewer stays open"
wait_for 30 sh -c "! grep -q seed.example '$(data a)/NEWS.URL'" || fail "a: the seed line is still there"
capture b http://during-delete.example/ "Filed during a deletion"
resume_all
settle NEWS.URL 180 || fail "deletion against capture: the computers are not in step"
for x in "${computers[@]}"; do
    ! grep -q seed.example "$(data "$x")/NEWS.URL" || fail "$x: the line deleted on a came back"
    holds "$x" NEWS.URL "http://during-delete.example/,Filed during a deletion" ||
        fail "$x: the capture made on b during the deletion is lost"
done
echo "a deletion on a and a capture on b both stayed"

# ---- 3. A take-back on a while disconnected: the entry taken back and filed again changed.
capture a http://taken-back.example/ "Taken back"
settle NEWS.URL 120 || fail "the capture to take back did not reach every computer"
pause_all
focus a '^NEWS$'
key a ctrl+z
wait_for 60 has_window a '^URL Vorrel$' || fail "a: no capture dialog after the take-back"
sleep 1
focus a '^URL Vorrel$'
key a End
on a xdotool type --delay 20 " moved"
sleep 0.7
key a Return
wait_for 30 no_window a '^URL Vorrel$' || fail "a: the capture dialog stays open"
wait_for 30 sh -c "! grep -qxF 'http://taken-back.example/,Taken back'$'\r' '$(data a)/NEWS.URL'" ||
    fail "a: not taken back"
wait_for 30 sh -c "grep -q 'moved' '$(data a)/NEWS.URL'" || fail "a: not filed again"
capture b http://during-take-back.example/ "Filed during a take-back"
resume_all
settle NEWS.URL 180 || fail "take-back: the computers are not in step"
for x in "${computers[@]}"; do
    ! holds "$x" NEWS.URL "http://taken-back.example/,Taken back" ||
        fail "$x: the line taken back came back"
    [ "$(grep -c moved "$(data "$x")/NEWS.URL")" -eq 1 ] || fail "$x: the line filed again is not there once"
    holds "$x" NEWS.URL "http://during-take-back.example/,Filed during a take-back" ||
        fail "$x: the capture made on b during the take-back is lost"
done
echo "a take-back on a stayed taken back"

# ---- 4. A rename on a of b's current subject; then b captures.
printf 'http://sport.example/,Sport\r\n' >"$(data c)/SPORT.URL.tmp" &&
    mv "$(data c)/SPORT.URL.tmp" "$(data c)/SPORT.URL"
settle SPORT.URL 120 || fail "SPORT did not reach every computer"
quit_program b NEWS
settings_for b SPORT
start_program b SPORT
# Renamed on a as a file manager renames it.
mv "$(data a)/SPORT.URL" "$(data a)/GAMES.URL"
wait_for 90 has_window b '^GAMES$' || fail "b: the caption did not follow the rename to GAMES"
printf '%s\n' http://after-rename.example/ | on b xclip -selection clipboard -i
on b "$vorrel" --paste >>"$work/b/paste.log" 2>&1
wait_for 60 has_window b '^URL Vorrel$' || fail "b: no capture dialog"
sleep 1
focus b '^URL Vorrel$'
on b xdotool type --delay 20 "After the rename"
sleep 0.7
key b Return
wait_for 60 no_window b '^URL Vorrel$' || fail "b: capture dialog still open"
settle GAMES.URL 120 || fail "rename: the computers are not in step"
for x in "${computers[@]}"; do
    [ ! -e "$(data "$x")/SPORT.URL" ] || fail "$x: SPORT.URL was made again"
    holds "$x" GAMES.URL "http://after-rename.example/,After the rename" ||
        fail "$x: the capture after the rename is not in GAMES"
done
echo "b followed the rename of its current subject and filed into GAMES"
quit_program b GAMES
settings_for b NEWS
start_program b NEWS

# ---- 5. Two viewers closed at once.
first=$(sed -n 1p "$(data a)/NEWS.URL" | tr -d '\r')
second=$(sed -n 2p "$(data a)/NEWS.URL" | tr -d '\r')
for x in a b; do
    focus "$x" '^NEWS$'
    key "$x" alt+v
    wait_for 60 has_window "$x" 'NEWS\.URL$' || fail "$x: no viewer"
    focus "$x" 'NEWS\.URL$'
done
key a ctrl+Home End
on a xdotool type --delay 20 " edited on a"
key b ctrl+Home Down End
on b xdotool type --delay 20 " edited on b"
sleep 0.5
key a alt+c &
closing_a=$!
key b alt+c &
closing_b=$!
wait "$closing_a" "$closing_b"
for x in a b; do
    wait_for 60 no_window "$x" 'NEWS\.URL$' || fail "$x: the viewer stays open"
done
settle NEWS.URL 180 || fail "two viewers: the computers are not in step"
for x in "${computers[@]}"; do
    holds "$x" NEWS.URL "$first edited on a" || fail "$x: the edit made on a is lost"
    holds "$x" NEWS.URL "$second edited on b" || fail "$x: the edit made on b is lost"
    ! holds "$x" NEWS.URL "$first" || fail "$x: the old form of the line edited on a came back"
    ! holds "$x" NEWS.URL "$second" || fail "$x: the old form of the line edited on b came back"
done
echo "two viewers closed at once: both edits kept, no old form back"
echo "PASS: three computers, every scenario"
