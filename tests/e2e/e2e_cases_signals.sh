# A session that logs out sends SIGTERM at any moment, also while the program starts: it
# then ends at once, shows no button bar, and writes nothing.

# Kills the program with SIGTERM while the window $1 is shown; it must end without the bar
# ever coming up.
terminate_while_shown() { # window regex, pid
    wait_for 30 has_window "$1" || fail "no window $1"
    kill -TERM "$2"
    wait_exit "$2" 30
    [ "$exit_code" -eq 0 ] || fail "exit code $exit_code after SIGTERM"
    ! has_window "$main_no_file" && ! has_window '^NEWS$' || fail "the bar came up"
}

case_sigterm_during_splash() {
    start_xvfb
    start_vorrel
    terminate_while_shown "$splash" "$last_pid"
    [ ! -e "$settings" ] || fail "settings written: $(cat "$settings")"
}

# The current subject file is too big to load: the start-up stops at the message saying so.
case_sigterm_during_start_error() {
    prepare_news
    printf '[URL%%20Vorrel%%2095]\nWindow%%20Left=6000\n' >>"$settings"
    head -c 40000 /dev/zero | tr '\0' 'x' >"$data_dir/NEWS.URL"
    local before
    before=$(od -c "$settings")
    start_xvfb
    start_vorrel
    terminate_while_shown '^File Error$' "$last_pid"
    [ "$(od -c "$settings")" = "$before" ] || fail "settings changed: $(cat "$settings")"
    [ "$(wc -c <"$data_dir/NEWS.URL")" -eq 40000 ] || fail "NEWS.URL changed"
}

# The same for a start made to paste, which has no splash.
case_sigterm_during_paste_start_error() {
    prepare_news
    head -c 40000 /dev/zero | tr '\0' 'x' >"$data_dir/NEWS.URL"
    local before
    before=$(od -c "$settings")
    start_xvfb
    printf 'http://example.com/\n' | xclip -selection clipboard -i
    start_vorrel --paste
    terminate_while_shown '^File Error$' "$last_pid"
    [ "$(od -c "$settings")" = "$before" ] || fail "settings changed: $(cat "$settings")"
}
