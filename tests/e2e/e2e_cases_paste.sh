# End-to-end cases of "vorrel --paste" and the command line, run by e2e_shell.sh (which
# provides the helpers and the virtual display).

# The capture dialog is open: the description typed and Enter files the entry.
file_capture_as() { # description
    wait_for 30 has_window '^URL Vorrel$' || fail "no capture dialog"
    focus '^URL Vorrel$'
    xdotool type --delay 20 "$1"
    # A capture another program asked for holds back OK for a moment after it takes the
    # focus.
    sleep 1
    xdotool key Return
    wait_for 30 sh -c '! xdotool search --name "^URL Vorrel$" >/dev/null 2>&1' ||
        fail "capture dialog still open"
}

news_holds() { # expected bytes (printf format)
    local expected
    expected=$(printf "$1" | od -c)
    wait_for 30 sh -c "[ \"\$(od -c < '$data_dir/NEWS.URL')\" = '$expected' ]" ||
        fail "NEWS.URL holds: $(od -c <"$data_dir/NEWS.URL")"
}

case_paste_to_running_copy() {
    prepare_news
    start_xvfb
    start_vorrel
    local first=$last_pid
    wait_for 30 has_window '^NEWS$' || fail "no main window with caption NEWS"
    printf '%s\n' 'http://example.com/from-anywhere' | xclip -selection clipboard -i
    # Another window has the focus, as when the user works in a browser.
    start_vorrel --paste
    local second=$last_pid
    # It ends by itself: the "already running" message would wait for its OK.
    wait_exit "$second" 30
    [ "$exit_code" -eq 0 ] || fail "vorrel --paste ended with $exit_code"
    ! grep -q . "$work/vorrel-1.log" || fail "vorrel --paste printed: $(cat "$work/vorrel-1.log")"
    file_capture_as 'Pasted from anywhere'
    news_holds 'http://old.example/,Old entry\r\nhttp://example.com/from-anywhere,Pasted from anywhere\r\n\r\n'
    alive "$first" || fail "the running copy ended"
    # Without --paste a second start is refused as before.
    start_vorrel
    wait_for 30 has_window '^URL VORREL$' || fail "a plain second start shows no message"
    focus '^URL VORREL$'
    xdotool key Return
    wait_exit "$last_pid" 30
    quit_with_keyboard '^NEWS$' "$first"
}

case_paste_starts_program() {
    prepare_news
    start_xvfb
    printf '%s\n' 'http://example.com/cold-start' | xclip -selection clipboard -i
    start_vorrel --paste
    local pid=$last_pid
    # A start made to paste shows no splash: the dialog comes as soon as the main window.
    wait_for 30 has_window '^URL Vorrel$' || fail "no capture dialog after start-up"
    has_window '^NEWS$' || fail "no main window behind the capture dialog"
    ! grep -q '"Software for the World Wide Web"' <(xwininfo -root -tree) || fail "splash shown"
    file_capture_as 'Cold start'
    news_holds 'http://old.example/,Old entry\r\nhttp://example.com/cold-start,Cold start\r\n\r\n'
    # The copy started to paste takes the next --paste like any running copy.
    printf '%s\n' 'http://example.com/second' | xclip -selection clipboard -i
    start_vorrel --paste
    wait_exit "$last_pid" 30
    [ "$exit_code" -eq 0 ] || fail "second --paste ended with $exit_code"
    file_capture_as 'Second'
    news_holds 'http://old.example/,Old entry\r\nhttp://example.com/cold-start,Cold start\r\nhttp://example.com/second,Second\r\n\r\n'
    quit_with_keyboard '^NEWS$' "$pid"
}

# Ten Paste calls on the bus at once, as a script or a key held down would send them.
paste_burst() {
    local i
    for i in 1 2 3 4 5 6 7 8 9 10; do
        dbus-send --session --print-reply --dest=org.vorrel.Vorrel95 / org.vorrel.Vorrel95.Paste \
            >"$work/burst-$i.out" 2>&1 &
    done
}

capture_dialogs() { xdotool search --name '^URL Vorrel$' 2>/dev/null | wc -l; }

# Only the user's OK files an entry: a burst of pastes shows one capture dialog, and a
# burst right after Quit files nothing and ends nothing badly.
case_paste_burst() {
    prepare_news
    start_xvfb
    start_vorrel
    local pid=$last_pid
    wait_for 30 has_window '^NEWS$' || fail "no main window with caption NEWS"
    printf '%s\n' 'http://example.com/burst' | xclip -selection clipboard -i
    paste_burst
    wait_for 30 has_window '^URL Vorrel$' || fail "no capture dialog after a burst"
    wait_for 30 sh -c "[ \$(ls '$work'/burst-*.out | wc -l) -eq 10 ] && ! pgrep -P $$ -x dbus-send >/dev/null" ||
        fail "the bus calls were not answered"
    sleep 1
    [ "$(capture_dialogs)" -eq 1 ] || fail "$(capture_dialogs) capture dialogs after ten pastes"
    focus '^URL Vorrel$'
    xdotool key Escape
    wait_for 30 sh -c '! xdotool search --name "^URL Vorrel$" >/dev/null 2>&1' ||
        fail "capture dialog does not cancel"
    sleep 1
    ! has_window '^URL Vorrel$' || fail "a second capture dialog came after the first"
    news_holds 'http://old.example/,Old entry\r\n'
    # Quit, and a burst while the program ends.
    focus '^NEWS$'
    xdotool key alt+q
    paste_burst
    wait_exit "$pid" 30
    [ "$exit_code" -eq 0 ] || fail "exit code $exit_code after Quit"
    wait_for 30 sh -c "! pgrep -P $$ -x dbus-send >/dev/null" || fail "bus calls unanswered"
    news_holds 'http://old.example/,Old entry\r\n'
}

# Find Links is a window to look things up in: --paste opens the capture dialog over it.
case_paste_over_find_links() {
    prepare_news
    start_xvfb
    start_vorrel
    local pid=$last_pid
    wait_for 30 has_window '^NEWS$' || fail "no main window with caption NEWS"
    focus '^NEWS$'
    xdotool key ctrl+f
    wait_for 30 has_window '^Find Links$' || fail "no Find Links window"
    printf '%s\n' 'http://example.com/over-find' | xclip -selection clipboard -i
    start_vorrel --paste
    wait_exit "$last_pid" 30
    [ "$exit_code" -eq 0 ] || fail "vorrel --paste ended with $exit_code"
    file_capture_as 'Over Find Links'
    news_holds 'http://old.example/,Old entry\r\nhttp://example.com/over-find,Over Find Links\r\n\r\n'
    has_window '^Find Links$' || fail "Find Links closed"
    focus '^Find Links$'
    xdotool key Escape
    wait_for 30 sh -c '! xdotool search --name "^Find Links$" >/dev/null 2>&1' || fail "Find Links stays"
    quit_with_keyboard '^NEWS$' "$pid"
}

case_command_line() {
    local out="$work/out" err="$work/err" status
    "$vorrel" --help >"$out" 2>"$err"
    status=$?
    [ "$status" -eq 0 ] && head -n1 "$out" | grep -q '^Usage: vorrel \[options\]$' &&
        grep -q -- '--paste' "$out" || fail "--help: $status $(cat "$out" "$err")"
    "$vorrel" --version >"$out" 2>"$err"
    status=$?
    [ "$status" -eq 0 ] && [ "$(cat "$out")" = 'URL Vorrel 95 1.0T [CD-5]' ] ||
        fail "--version: $status $(cat "$out" "$err")"
    # No display is needed for those two; an unknown option is refused before any window.
    start_xvfb
    "$vorrel" --frobnicate >"$out" 2>"$err"
    status=$?
    [ "$status" -eq 2 ] || fail "unknown option: exit status $status"
    [ "$(head -n1 "$err")" = "vorrel: Unknown option 'frobnicate'." ] || fail "stderr: $(cat "$err")"
    sed -n 2p "$err" | grep -q '^Usage: vorrel \[options\]$' || fail "no usage: $(cat "$err")"
    [ ! -s "$out" ] || fail "stdout: $(cat "$out")"
    [ ! -e "$settings" ] || fail "settings written"
}
