# End-to-end cases of "vorrel --paste" and the command line, run by e2e_shell.sh (which
# provides the helpers and the virtual display).

# The capture dialog is open: the description typed and Enter files the entry.
file_capture_as() { # description
    wait_for 30 has_window '^URL Vorrel$' || fail "no capture dialog"
    focus '^URL Vorrel$'
    xdotool type --delay 20 "$1"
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
    wait_for 30 has_window "$splash" || fail "no splash"
    # The dialog comes once the splash has handed over to the main window.
    ! has_window '^URL Vorrel$' || fail "capture dialog during the splash"
    wait_for 30 has_window '^URL Vorrel$' || fail "no capture dialog after start-up"
    ! has_window "$splash" || fail "splash still shown with the capture dialog"
    has_window '^NEWS$' || fail "no main window behind the capture dialog"
    file_capture_as 'Cold start'
    news_holds 'http://old.example/,Old entry\r\nhttp://example.com/cold-start,Cold start\r\n\r\n'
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
