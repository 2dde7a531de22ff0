#!/usr/bin/env bash
# End-to-end tests of the real program on a virtual X server of its own with a real window
# manager (openbox, which frames every window with a title bar): started, driven with
# xdotool and the clipboard (xclip, another process), and judged by the files it writes
# and where its windows' frames are. Usage: e2e_shell.sh <case> <path to vorrel> [<path to
# the test browser>]. Runs inside run-test.sh, which
# gives it its own XDG folders, HOME and session bus.
set -u

case_name=$1
vorrel=$2
testbrowser=${3:-}
# The capture dialog asks for the title of a pasted web page through the system proxy
# settings: here a port on this machine where nothing listens, so that no request of a
# test ever leaves it. Cases with a server of their own point these at it.
export http_proxy=http://127.0.0.1:9/ https_proxy=http://127.0.0.1:9/
unset HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY no_proxy NO_PROXY
work=$(mktemp -d "${TMPDIR:-/tmp}/vorrel-e2e.XXXXXX") || exit 1
xvfb_pid=
started=()

cleanup() {
    local pid
    # Only this shell's children not yet waited for: the id of a process that was waited
    # for may belong to another process by now.
    for pid in $(jobs -p); do
        [ "$pid" != "$xvfb_pid" ] && kill -KILL "$pid" 2>/dev/null
    done
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL ($case_name): $*" >&2
    if [ -n "${DISPLAY:-}" ]; then
        echo "--- windows on $DISPLAY:" >&2
        xdotool search --name '' 2>/dev/null | while read -r w; do
            echo "$w '$(xdotool getwindowname "$w" 2>/dev/null)'"
        done >&2
    fi
    local pid
    for pid in "${started[@]}"; do
        if alive "$pid"; then
            echo "--- process $pid: running" >&2
        else
            wait "$pid" 2>/dev/null
            echo "--- process $pid: ended with $?" >&2
        fi
    done
    for log in "$work"/vorrel-*.log; do
        [ -s "$log" ] && { echo "--- $log:"; od -c "$log" | head -20; } >&2
    done
    exit 1
}

# Waits up to $1 seconds for the command to succeed. Generous: a sanitizer build is slow.
wait_for() {
    local limit=$(($1 * 10)) i=0
    shift
    until "$@"; do
        i=$((i + 1))
        [ "$i" -ge "$limit" ] && return 1
        sleep 0.1
    done
}

start_xvfb() {
    local display_file="$work/display"
    # -noreset: the server would otherwise reset whenever its last client leaves (each
    # xdotool call, a copy of the program that quits) and refuse the next one meanwhile.
    Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1280x1024x24 3>"$display_file" \
        >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    wait_for 30 test -s "$display_file" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    export DISPLAY=":$(head -n1 "$display_file")"
    export QT_QPA_PLATFORM=xcb
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    wait_for 30 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' ||
        fail "openbox did not start: $(cat "$work/openbox.log")"
}

# Starts a copy of the program in the background, with the arguments given; its pid lands
# in $last_pid.
start_vorrel() {
    local n=${#started[@]}
    "$vorrel" "$@" >"$work/vorrel-$n.log" 2>&1 &
    last_pid=$!
    started+=("$last_pid")
}

alive() {
    [ -e "/proc/$1" ] && ! grep -q '^State:[[:space:]]*Z' "/proc/$1/status" 2>/dev/null
}

ended() { ! alive "$1"; }

# Waits for the process to end and gives its exit code in $exit_code.
wait_exit() {
    wait_for "$2" ended "$1" || fail "process $1 did not end"
    wait "$1"
    exit_code=$?
}

window() { xdotool search --name "$1" 2>/dev/null | head -n1; }
has_window() { [ -n "$(window "$1")" ]; }

# Makes the window the active one, as a click on it would; it gets the keyboard focus.
focus() {
    local id
    id=$(window "$1")
    [ -n "$id" ] || fail "no window named $1"
    xdotool windowactivate --sync "$id" 2>/dev/null || xdotool windowfocus --sync "$id" ||
        fail "cannot focus $1"
}

# The window manager announces the frame it put around a window once it has framed it.
framed() { xprop -id "$(window "$1")" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '= '; }

frame_geometry() { # window regex -> "X Y W H" of the frame, title bar included
    local id x y w h left right top bottom
    id=$(window "$1")
    # xwininfo without an id would wait for a click.
    [ -n "$id" ] || return 1
    read -r x y w h <<<"$(xwininfo -id "$id" | awk '/Absolute upper-left X/{x=$NF}
        /Absolute upper-left Y/{y=$NF} /^ *Width:/{w=$NF} /^ *Height:/{h=$NF} END{print x, y, w, h}')"
    read -r left right top bottom <<<"$(xprop -id "$id" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')"
    echo $((x - left)) $((y - top)) $((w + left + right)) $((h + top + bottom))
}

title_height() { # window regex -> the frame's top extent: the title bar
    xprop -id "$(window "$1")" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g' | awk '{print $3}'
}

# Waits until the window is framed and has come to rest (the program may place it once more
# when its frame arrives); its frame lands in $fx $fy $fw $fh.
settled_frame() {
    wait_for 30 framed "$1" || fail "$1 never framed"
    local before= now= tries=0
    until [ -n "$now" ] && [ "$before" = "$now" ]; do
        tries=$((tries + 1))
        [ "$tries" -le 50 ] || fail "$1 does not come to rest: $before, then $now"
        before=$now
        sleep 0.2
        now=$(frame_geometry "$1") || fail "$1 is gone"
    done
    read -r fx fy fw fh <<<"$now"
}

program_dir="$XDG_DATA_HOME/Calder Fenn/URL Vorrel 95"
data_dir="$program_dir/DATA"
settings="$XDG_CONFIG_HOME/Calder Fenn/URL Vorrel 95.ini"
main_no_file='^\[No file\]$'
splash='^Software for the World Wide Web$'

setting() { # key -> stored text (as QSettings writes it)
    local key=${1// /%20}
    sed -n "s/^${key}=//p" "$settings" | sed 's/^"\(.*\)"$/\1/'
}

# A data folder with one subject file, NEWS, that is current; no date on new entries.
prepare_news() {
    mkdir -p "$data_dir/REMOVED" "$(dirname "$settings")"
    printf 'http://old.example/,Old entry\r\n' >"$data_dir/NEWS.URL"
    cat >"$settings" <<INI
[URL%20Vorrel%2095]
File%20Name=$data_dir/NEWS.URL
Data%20Directory=$data_dir/
Date%20and%20Time%20Option=" 2"
INI
}

quit_with_keyboard() { # window regex, pid
    focus "$1"
    xdotool key alt+q
    wait_exit "$2" 30
    [ "$exit_code" -eq 0 ] || fail "exit code $exit_code after Quit"
}

case_first_start() {
    start_xvfb
    start_vorrel
    local pid=$last_pid
    wait_for 30 has_window "$splash" || fail "no splash"
    wait_for 30 has_window "$main_no_file" || fail "no main window with caption [No file]"
    ! has_window "$splash" || fail "splash still shown with the main window"
    # 30 twips (2 pixels) from the top and the right edge of the screen, the frame counted:
    # the title bar, which names the current subject file, is on the screen.
    settled_frame "$main_no_file"
    local inset=2
    [ "$fx" -eq $((1280 - fw - inset)) ] && [ "$fy" -eq "$inset" ] ||
        fail "main window frame at $fx,$fy (${fw}x$fh), not in the top right corner"
    [ "$(title_height "$main_no_file")" -gt 0 ] || fail "openbox gave the window no title bar"
    # The bar's size is fixed: the window manager is told so (least = greatest = 260 x 20).
    local hints
    hints=$(xprop -id "$(window "$main_no_file")" WM_NORMAL_HINTS)
    grep -q 'minimum size: 260 by 20' <<<"$hints" && grep -q 'maximum size: 260 by 20' <<<"$hints" ||
        fail "size hints: $hints"
    [ -d "$data_dir" ] && [ -d "$data_dir/REMOVED" ] || fail "DATA and REMOVED not created"
    ! xprop -id "$(window "$main_no_file")" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE ||
        fail "topmost on a first start"
    quit_with_keyboard "$main_no_file" "$pid"
    [ "$(setting 'Data Directory')" = "$data_dir/" ] || fail "Data Directory: $(setting 'Data Directory')"
    # The stored position is the frame's corner.
    [ "$(setting 'Window Left')" = "$((fx * 15))" ] || fail "Window Left: $(setting 'Window Left')"
    [ "$(setting 'Window Top')" = "$((fy * 15))" ] || fail "Window Top: $(setting 'Window Top')"
    [ "$(setting 'Always on top')" = " 0" ] || fail "Always on top: $(setting 'Always on top')"
    [ -z "$(setting 'File Name')" ] || fail "File Name: $(setting 'File Name')"
}

# A position stored while the title bar was above the screen (as an earlier version left it)
# comes back with the title bar on the screen; then five starts and quits leave the frame
# exactly where it was.
case_restarts_without_drift() {
    mkdir -p "$(dirname "$settings")"
    cat >"$settings" <<INI
[URL%20Vorrel%2095]
Window%20Left=15255
Window%20Top=-270
INI
    start_xvfb
    local round expected=
    for round in 1 2 3 4 5 6; do
        start_vorrel
        local pid=$last_pid
        wait_for 60 has_window "$main_no_file" || fail "start $round: no main window"
        settled_frame "$main_no_file"
        [ "$fy" -ge 0 ] && [ $((fx + fw)) -le 1280 ] ||
            fail "start $round: frame at $fx,$fy (${fw}x$fh), title bar off the screen"
        if [ "$round" -eq 1 ]; then
            # Left 15255 twips is 1017 pixels; only the top changes.
            [ "$fy" -eq 0 ] && [ "$fx" -eq 1017 ] ||
                fail "a title bar above the screen was not moved just onto it: $fx,$fy"
        else
            [ "$fx $fy" = "$expected" ] || fail "start $round: frame at $fx,$fy, was $expected"
        fi
        expected="$fx $fy"
        quit_with_keyboard "$main_no_file" "$pid"
        [ "$(setting 'Window Left') $(setting 'Window Top')" = "$((fx * 15)) $((fy * 15))" ] ||
            fail "start $round: stored $(setting 'Window Left'),$(setting 'Window Top') for $fx,$fy"
    done
}

# Always on top, switched on and off from the Help popup, keeps the frame where it was.
case_always_on_top_keeps_frame() {
    mkdir -p "$(dirname "$settings")"
    printf '[URL%%20Vorrel%%2095]\nWindow%%20Left=6000\nWindow%%20Top=4500\n' >"$settings"
    start_xvfb
    start_vorrel
    local pid=$last_pid
    wait_for 60 has_window "$main_no_file" || fail "no main window"
    settled_frame "$main_no_file"
    [ "$fx $fy" = "400 300" ] || fail "frame at $fx,$fy, not at the stored 400,300"
    local id state want
    id=$(window "$main_no_file")
    for want in on off on off; do
        toggle_always_on_top "$main_no_file"
        if [ "$want" = on ]; then
            wait_for 30 sh -c "xprop -id $id _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE" ||
                fail "not topmost: $(xprop -id "$id" _NET_WM_STATE)"
        else
            wait_for 30 sh -c "! xprop -id $id _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE" ||
                fail "still topmost: $(xprop -id "$id" _NET_WM_STATE)"
        fi
        [ "$(window "$main_no_file")" = "$id" ] || fail "always on $want made a new window"
        settled_frame "$main_no_file"
        [ "$fx $fy" = "400 300" ] || fail "always on top $want moved the frame to $fx,$fy"
    done
    quit_with_keyboard "$main_no_file" "$pid"
    [ "$(setting 'Window Left') $(setting 'Window Top')" = "6000 4500" ] ||
        fail "stored $(setting 'Window Left'),$(setting 'Window Top')"
    [ "$(setting 'Always on top')" = " 0" ] || fail "Always on top: $(setting 'Always on top')"
}

# Chooses "Always on top" in the Help popup of "?" (right mouse button, then its access key).
toggle_always_on_top() {
    local x y w h tries
    focus "$1"
    read -r x y w h <<<"$(frame_geometry "$1")"
    xdotool mousemove --sync $((x + w - 8)) $((y + h - 8))
    for tries in 1 2 3; do
        sleep 0.3
        xdotool click 3
        wait_for 20 popup_shown && break
    done
    popup_shown || fail "no popup menu"
    xdotool key t
    wait_for 30 popup_gone || fail "popup menu stays"
}

# The popup menu opens at the mouse pointer: the window under it is then the program's
# popup, a window the window manager does not frame (override-redirect).
popup_shown() {
    local id
    id=$(xdotool getmouselocation --shell 2>/dev/null | sed -n 's/^WINDOW=//p')
    [ -n "$id" ] && xprop -id "$id" WM_CLASS 2>/dev/null | grep -q '"vorrel"' &&
        xwininfo -id "$id" 2>/dev/null | grep -q 'Override Redirect State: yes'
}
popup_gone() { ! popup_shown; }

case_second_copy() {
    start_xvfb
    start_vorrel
    local first=$last_pid
    wait_for 60 has_window "$main_no_file" || fail "first copy has no main window"
    local first_window
    first_window=$(window "$main_no_file")
    start_vorrel
    local second=$last_pid
    wait_for 30 has_window '^URL VORREL$' || fail "second copy shows no message"
    # The message is the second copy's only window: no splash of its own.
    [ "$(xdotool search --name "$splash" 2>/dev/null | wc -l)" -eq 0 ] || fail "second splash"
    focus '^URL VORREL$'
    xdotool key Return
    wait_exit "$second" 30
    [ "$exit_code" -eq 0 ] || fail "second copy ended with $exit_code"
    alive "$first" || fail "first copy ended too"
    [ "$(window "$main_no_file")" = "$first_window" ] || fail "first copy's main window changed"
    # The first copy still works: it quits and writes its settings.
    quit_with_keyboard "$main_no_file" "$first"
    [ -f "$settings" ] || fail "first copy wrote no settings"
    # Its lock is gone with it: the next start is not refused.
    start_vorrel
    wait_for 30 has_window "$main_no_file" || fail "no start after the first copy ended"
    quit_with_keyboard "$main_no_file" "$last_pid"
}

case_killed_copy_does_not_block() {
    start_xvfb
    start_vorrel
    wait_for 30 has_window "$main_no_file" || fail "no main window"
    kill -KILL "$last_pid"
    wait "$last_pid" 2>/dev/null
    wait_for 30 sh -c '! xdotool search --name "^\[No file\]$" >/dev/null 2>&1' ||
        fail "window of the killed copy stays"
    start_vorrel
    local pid=$last_pid
    wait_for 30 has_window "$main_no_file" || fail "the lock of a killed copy blocks the start"
    ! has_window '^URL VORREL$' || fail "refused as a second copy"
    quit_with_keyboard "$main_no_file" "$pid"
}

case_escape_during_splash() {
    start_xvfb
    start_vorrel
    local pid=$last_pid
    wait_for 30 has_window "$splash" || fail "no splash"
    focus "$splash"
    xdotool key Escape
    wait_exit "$pid" 30
    [ "$exit_code" -eq 0 ] || fail "exit code $exit_code after Esc"
    [ ! -e "$settings" ] || fail "settings written: $(cat "$settings")"
    ! grep -q . "$work/vorrel-0.log" || cat "$work/vorrel-0.log" >&2
}

case_capture() {
    prepare_news
    start_xvfb
    start_vorrel
    local pid=$last_pid
    wait_for 30 has_window '^NEWS$' || fail "no main window with caption NEWS"
    local url='http://example.com/e2e?q=1&r=2'
    # Another process owns the clipboard, as a browser would.
    printf '%s\n\n' "$url" | xclip -selection clipboard -i
    focus '^NEWS$'
    # Paste has the focus: Enter starts the capture.
    xdotool key Return
    wait_for 30 has_window '^URL Vorrel$' || fail "no capture dialog"
    # Placed by its frame: centred across the screen, 42.5 % of the free height above it.
    settled_frame '^URL Vorrel$'
    local dx=$((2 * fx + fw - 1280)) dy=$((200 * fy - 85 * (1024 - fh)))
    [ "${dx#-}" -le 2 ] && [ "${dy#-}" -le 200 ] ||
        fail "capture dialog frame at $fx,$fy (${fw}x$fh), not placed by its frame"
    focus '^URL Vorrel$'
    xdotool type --delay 20 'E2E page'
    xdotool key Return
    # The whole file is rewritten: the loaded text, the new line, and the writer's own
    # closing line break.
    local expected
    expected=$(printf 'http://old.example/,Old entry\r\nhttp://example.com/e2e?q=1&r=2,E2E page\r\n\r\n' | od -c)
    wait_for 30 sh -c "[ \"\$(od -c < '$data_dir/NEWS.URL')\" = '$expected' ]" ||
        fail "NEWS.URL holds: $(od -c <"$data_dir/NEWS.URL")"
    wait_for 30 sh -c '! xdotool search --name "^URL Vorrel$" >/dev/null 2>&1' ||
        fail "capture dialog still open"
    # Back on the main window, Paste has the focus again: Enter starts the next capture.
    focus '^NEWS$'
    xdotool key Return
    wait_for 30 has_window '^URL Vorrel$' || fail "Enter after a capture starts no new one"
    focus '^URL Vorrel$'
    xdotool key Escape
    wait_for 30 sh -c '! xdotool search --name "^URL Vorrel$" >/dev/null 2>&1' ||
        fail "capture dialog does not cancel"
    quit_with_keyboard '^NEWS$' "$pid"
    [ "$(od -c <"$data_dir/NEWS.URL")" = "$expected" ] || fail "cancelled capture changed the file"
}

case_settings_survive() {
    prepare_news
    start_xvfb
    start_vorrel
    local pid=$last_pid
    wait_for 30 has_window '^NEWS$' || fail "no main window with caption NEWS"
    settled_frame '^NEWS$'
    # Moved by the user (here by its client area, as xdotool moves windows).
    xdotool windowmove --sync "$(window '^NEWS$')" 400 300
    settled_frame '^NEWS$'
    local x=$fx y=$fy
    toggle_always_on_top '^NEWS$'
    local id
    id=$(window '^NEWS$')
    wait_for 30 sh -c "xprop -id $id _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE" ||
        fail "not topmost: $(xprop -id "$id" _NET_WM_STATE)"
    settled_frame '^NEWS$'
    [ "$fx $fy" = "$x $y" ] || fail "always on top moved the window from $x,$y to $fx,$fy"
    quit_with_keyboard '^NEWS$' "$pid"
    [ "$(setting 'Window Left')" = "$((x * 15))" ] || fail "Window Left: $(setting 'Window Left')"
    [ "$(setting 'Window Top')" = "$((y * 15))" ] || fail "Window Top: $(setting 'Window Top')"
    [ "$(setting 'Always on top')" = "-1" ] || fail "Always on top: $(setting 'Always on top')"
    [ "$(setting 'File Name')" = "$data_dir/NEWS.URL" ] || fail "File Name: $(setting 'File Name')"

    # The next start comes back as it was left.
    start_vorrel
    pid=$last_pid
    wait_for 30 has_window '^NEWS$' || fail "no main window with caption NEWS after restart"
    settled_frame '^NEWS$'
    [ "$fx $fy" = "$x $y" ] || fail "restarted at $fx,$fy, left at $x,$y"
    xprop -id "$(window '^NEWS$')" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE ||
        fail "not topmost after restart"
    quit_with_keyboard '^NEWS$' "$pid"
    [ "$(setting 'Always on top')" = "-1" ] || fail "Always on top lost"
    [ "$(setting 'Window Left')" = "$((x * 15))" ] || fail "Window Left lost"
}

case_terminated_writes_settings() {
    start_xvfb
    start_vorrel
    local pid=$last_pid
    wait_for 30 has_window "$main_no_file" || fail "no main window"
    # Logging off ends the program politely: the settings are written as on Quit.
    kill -TERM "$pid"
    wait_exit "$pid" 30
    [ "$exit_code" -eq 0 ] || fail "exit code $exit_code after SIGTERM"
    [ "$(setting 'Data Directory')" = "$data_dir/" ] || fail "settings not written"
}

# Cases of other features, in files of their own beside this one.
for cases in "$(dirname "$0")"/e2e_cases_*.sh; do
    [ -f "$cases" ] && . "$cases"
done

for tool in xdotool xclip Xvfb openbox xprop xwininfo; do
    command -v "$tool" >/dev/null || fail "$tool is needed"
done
"case_$case_name"
echo "PASS ($case_name)"
