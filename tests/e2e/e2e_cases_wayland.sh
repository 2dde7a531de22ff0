# End-to-end cases on a Wayland desktop, run by e2e_shell.sh (which provides the helpers):
# real compositors without a screen. Weston (headless, with XWayland) places X11 windows
# where they ask to be, as the big desktops do; sway (headless) takes keys from a virtual
# keyboard (wtype), which a native Wayland window needs.

compositor_pid=

# Stops the compositor politely, so that it takes its sockets and lock files with it.
stop_compositor() {
    [ -n "$compositor_pid" ] || return 0
    kill -TERM "$compositor_pid" 2>/dev/null
    wait_for 30 ended "$compositor_pid" || kill -KILL "$compositor_pid" 2>/dev/null
    wait "$compositor_pid" 2>/dev/null
    compositor_pid=
}

# Weston with XWayland: WAYLAND_DISPLAY and DISPLAY are both set, as in a desktop session,
# and no platform is chosen for Qt.
start_weston() {
    export WAYLAND_DISPLAY="vorrel-e2e-$$"
    weston --backend=headless-backend.so --xwayland --width=1280 --height=1024 \
        --socket="$WAYLAND_DISPLAY" --idle-time=0 >"$work/weston.log" 2>&1 &
    compositor_pid=$!
    wait_for 30 grep -q 'xserver listening on display' "$work/weston.log" ||
        fail "weston did not start: $(cat "$work/weston.log")"
    export DISPLAY
    DISPLAY=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/weston.log" | head -n1)
    unset QT_QPA_PLATFORM
}

# Sway on its own, for native Wayland windows; its IPC socket lands in $SWAYSOCK.
start_sway() { # [xwayland]
    local xwayland=disable
    [ "${1:-}" = xwayland ] && xwayland=enable
    printf 'output HEADLESS-1 resolution 1280x1024\nxwayland %s\n' "$xwayland" >"$work/sway.conf"
    # Sway tells the programs it starts where its X display is.
    [ "$xwayland" = enable ] &&
        printf 'exec sh -c %s\n' "'echo \"\$DISPLAY\" >\"$work/sway-display\"'" >>"$work/sway.conf"
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
        sway -c "$work/sway.conf" >"$work/sway.log" 2>&1 &
    compositor_pid=$!
    wait_for 30 sh -c 'ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock >/dev/null 2>&1 &&
        ls "$XDG_RUNTIME_DIR" | grep -q "^wayland-[0-9]*$"' ||
        fail "sway did not start: $(cat "$work/sway.log")"
    export SWAYSOCK WAYLAND_DISPLAY
    SWAYSOCK=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock | head -n1)
    WAYLAND_DISPLAY=$(ls "$XDG_RUNTIME_DIR" | grep '^wayland-[0-9]*$' | head -n1)
    unset DISPLAY
    if [ "$xwayland" = enable ]; then
        wait_for 30 test -s "$work/sway-display" || fail "sway offers no X display"
        export DISPLAY
        DISPLAY=$(cat "$work/sway-display")
    fi
}

# A window sway shows, by its title (exactly).
sway_has_window() { swaymsg -t get_tree 2>/dev/null | grep -qF "\"name\": \"$1\","; }

# An X11 window's requested place: WM_NORMAL_HINTS' "user specified location".
asked_location() {
    xprop -id "$(window "$1")" WM_NORMAL_HINTS 2>/dev/null |
        sed -n 's/.*user specified location: \([-0-9]*\), \([-0-9]*\).*/\1 \2/p'
}


# No platform given on a desktop with both displays: the bar is an X11 window on the
# XWayland display, asks for the place where it was stored, and that place is kept
# across a restart.
case_wayland_runs_on_x11() {
    prepare_news
    printf 'Window%%20Left=6000\nWindow%%20Top=4500\n' >>"$settings"
    start_weston
    local round
    for round in 1 2; do
        start_vorrel
        local pid=$last_pid
        wait_for 60 has_window '^NEWS$' || fail "start $round: no X11 window NEWS on $DISPLAY"
        xprop -id "$(window '^NEWS$')" WM_CLASS | grep -q '"vorrel"' || fail "not the program's window"
        [ "$(asked_location '^NEWS$')" = "400 300" ] ||
            fail "start $round: asks for $(asked_location '^NEWS$'), not the stored 400 300"
        # Where the compositor then puts the frame is its own business (weston's headless
        # shell does not always follow the request); the program asked for the stored place
        # and keeps it.
        # Weston headless has no keyboard to type Quit with; ending politely is the same
        # shutdown.
        kill -TERM "$pid"
        wait_exit "$pid" 30
        [ "$exit_code" -eq 0 ] || fail "exit code $exit_code after SIGTERM"
        [ "$(setting 'Window Left') $(setting 'Window Top')" = "6000 4500" ] ||
            fail "start $round: stored $(setting 'Window Left'),$(setting 'Window Top')"
    done
    stop_compositor
}

# Natively on Wayland, as the user asked: the bar appears, --paste with a URL on the
# Wayland clipboard files that URL, and the position stored in X11 sessions survives.
case_wayland_native_paste() {
    prepare_news
    printf 'Window%%20Left=6000\nWindow%%20Top=4500\n' >>"$settings"
    start_sway
    export QT_QPA_PLATFORM=wayland
    start_vorrel
    local pid=$last_pid
    wait_for 60 sway_has_window NEWS || fail "no window NEWS on sway: $(cat "$work/vorrel-0.log")"
    # The browser's copy, made with the window of another program in front.
    wl-copy 'http://example.com/native'
    start_vorrel --paste
    wait_exit "$last_pid" 30
    [ "$exit_code" -eq 0 ] || fail "vorrel --paste ended with $exit_code"
    wait_for 30 sway_has_window 'URL Vorrel' || fail "no capture dialog"
    ! sway_has_window 'URL VORREL' || fail "a message instead of the capture"
    # A capture another program asked for holds back OK for a moment after it takes the
    # focus.
    sleep 1
    # One wtype call for the whole input: each call brings a new keymap, and a key sent
    # right with it may be lost.
    wtype -s 500 'Native' -k Return
    wait_for 30 sh -c '! swaymsg -t get_tree | grep -qF "\"name\": \"URL Vorrel\","' ||
        fail "capture dialog still open"
    news_holds 'http://old.example/,Old entry\r\nhttp://example.com/native,Native\r\n\r\n'
    wtype -s 500 -M alt q -m alt
    wait_exit "$pid" 30
    [ "$exit_code" -eq 0 ] || fail "exit code $exit_code after Quit"
    [ "$(setting 'Window Left') $(setting 'Window Top')" = "6000 4500" ] ||
        fail "the X11 position became $(setting 'Window Left'),$(setting 'Window Top')"
    stop_compositor
}

# The browser the program starts on such a desktop gets the environment the program was
# given: no platform forced on it. Sway with XWayland.
case_wayland_browser_environment() {
    [ -x "$testbrowser" ] || fail "no test browser given"
    prepare_news
    mkdir -p "$work/bin"
    cp "$testbrowser" "$work/bin/browser"
    printf 'Browser=%s\n' "$work/bin/browser" >>"$settings"
    export TESTBROWSER_LOG="$work/browser.log" TESTBROWSER_LIFETIME_MS=20000
    start_sway xwayland
    unset QT_QPA_PLATFORM
    start_vorrel
    local pid=$last_pid
    wait_for 60 has_window '^NEWS$' || fail "no X11 window NEWS on $DISPLAY"
    printf '%s\n' 'http://example.com/wayland' | xclip -selection clipboard -i
    start_vorrel --paste
    wait_exit "$last_pid" 30
    [ "$exit_code" -eq 0 ] || fail "vorrel --paste ended with $exit_code"
    wait_for 30 has_window '^URL Vorrel$' || fail "no capture dialog"
    xdotool windowfocus --sync "$(window '^URL Vorrel$')"
    xdotool key alt+b
    wait_for 30 grep -q '"event":"start"' "$work/browser.log" || fail "the browser was not started"
    local start
    start=$(grep '"event":"start"' "$work/browser.log")
    grep -qF 'http://example.com/wayland' <<<"$start" || fail "browser log: $start"
    ! grep -q QT_QPA_PLATFORM <<<"$start" || fail "the browser was given a platform: $start"
    grep -qF "\"WAYLAND_DISPLAY\":\"$WAYLAND_DISPLAY\"" <<<"$start" ||
        fail "the browser lost the Wayland display: $start"
    xdotool windowfocus --sync "$(window '^URL Vorrel$')"
    xdotool key Escape
    wait_for 30 sh -c '! xdotool search --name "^URL Vorrel$" >/dev/null 2>&1' ||
        fail "capture dialog does not cancel"
    kill -TERM "$pid"
    wait_exit "$pid" 30
    news_holds 'http://old.example/,Old entry\r\n'
    stop_compositor
}
