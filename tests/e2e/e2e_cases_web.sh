# End-to-end cases of the page title suggestion and of taking back a capture, run by
# e2e_shell.sh (which provides the helpers and the virtual display). The pages come from
# the tests' own server on 127.0.0.1.

# Starts the tests' HTTP server; its port lands in $http_port, its log in $work/http.log.
start_http_server() {
    [ -x "${VORREL_HTTP_SERVER:-}" ] || fail "VORREL_HTTP_SERVER names no program"
    "$VORREL_HTTP_SERVER" >"$work/http.log" 2>&1 &
    wait_for 30 test -s "$work/http.log" || fail "the HTTP server did not start"
    http_port=$(head -n1 "$work/http.log")
    # The program's requests go through the system proxy settings: to this server too.
    export http_proxy="http://127.0.0.1:$http_port/" https_proxy="http://127.0.0.1:$http_port/"
}

served() { grep -qx -- "$1" <(tail -n +2 "$work/http.log"); }

case_title_suggestion() {
    prepare_news
    start_http_server
    start_xvfb
    start_vorrel
    local pid=$last_pid
    wait_for 30 has_window '^NEWS$' || fail "no main window with caption NEWS"
    local url="http://127.0.0.1:$http_port/page"
    printf '%s\n' "$url" | xclip -selection clipboard -i
    focus '^NEWS$'
    xdotool key Return
    wait_for 30 has_window '^URL Vorrel$' || fail "no capture dialog"
    wait_for 30 served /page || fail "the page was not asked for: $(cat "$work/http.log")"
    # The title goes into the description box as soon as the answer is read.
    sleep 1
    focus '^URL Vorrel$'
    xdotool key Return
    wait_for 30 sh -c '! xdotool search --name "^URL Vorrel$" >/dev/null 2>&1' ||
        fail "capture dialog still open"
    news_holds "http://old.example/,Old entry\r\n$url,Local test page & more\r\n\r\n"
    # Asked once, and nothing else.
    [ "$(tail -n +2 "$work/http.log")" = /page ] || fail "requests: $(cat "$work/http.log")"
    quit_with_keyboard '^NEWS$' "$pid"
    [ "$(setting 'Suggest Page Title')" = "-1" ] || fail "setting: $(setting 'Suggest Page Title')"
}

case_take_back() {
    prepare_news
    start_xvfb
    start_vorrel
    local pid=$last_pid
    wait_for 30 has_window '^NEWS$' || fail "no main window with caption NEWS"
    printf '%s\n' 'http://example.com/misfiled' | xclip -selection clipboard -i
    focus '^NEWS$'
    xdotool key Return
    file_capture_as 'Misfiled'
    news_holds 'http://old.example/,Old entry\r\nhttp://example.com/misfiled,Misfiled\r\n\r\n'
    # Ctrl+Z on the bar: the dialog opens again with the entry, which stays in its file
    # until OK moves it.
    focus '^NEWS$'
    xdotool key ctrl+z
    wait_for 30 has_window '^URL Vorrel$' || fail "no capture dialog after Ctrl+Z"
    news_holds 'http://old.example/,Old entry\r\nhttp://example.com/misfiled,Misfiled\r\n\r\n'
    # Filed again as it stands: URL and description came back, and it stands there once.
    focus '^URL Vorrel$'
    xdotool key Return
    wait_for 30 sh -c '! xdotool search --name "^URL Vorrel$" >/dev/null 2>&1' ||
        fail "capture dialog still open"
    news_holds 'http://old.example/,Old entry\r\nhttp://example.com/misfiled,Misfiled\r\n\r\n'
    # Taken back once more, then cancelled, twice: the entry stays where it was, byte for
    # byte, and can still be taken back.
    local round
    for round in 1 2; do
        focus '^NEWS$'
        xdotool key ctrl+z
        wait_for 30 has_window '^URL Vorrel$' || fail "no capture dialog after Ctrl+Z ($round)"
        focus '^URL Vorrel$'
        xdotool key Escape
        wait_for 30 sh -c '! xdotool search --name "^URL Vorrel$" >/dev/null 2>&1' ||
            fail "capture dialog does not cancel"
        news_holds 'http://old.example/,Old entry\r\nhttp://example.com/misfiled,Misfiled\r\n\r\n'
    done
    quit_with_keyboard '^NEWS$' "$pid"
}
