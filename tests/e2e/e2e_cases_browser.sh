# End-to-end cases of the browser extension with Debian's Chromium, run by e2e_shell.sh
# (which provides the helpers and the virtual display). The page comes from the tests'
# own server on 127.0.0.1; Chromium loads the unpacked extension from the build folder and
# reaches the program through the host manifest "vorrel --register-browsers" writes.

# The extension's key on Linux, as its manifest suggests it.
extension_key=alt+shift+u

start_chromium() { # url
    command -v chromium >/dev/null || fail "chromium is needed"
    [ -d "${VORREL_EXTENSION:-}" ] || fail "VORREL_EXTENSION names no folder"
    # Chromium looks for this user's host manifests in its profile folder, by default
    # $XDG_CONFIG_HOME/chromium, where the registration writes them once the browser has
    # run. Here that folder is the test's own profile, made as a first start would.
    mkdir -p "$XDG_CONFIG_HOME/chromium"
    "$vorrel" --register-browsers >"$work/register.log" 2>&1 ||
        fail "--register-browsers: $(cat "$work/register.log")"
    grep -q "^Wrote $XDG_CONFIG_HOME/chromium/NativeMessagingHosts/com.calderfenn.vorrel.json" \
        "$work/register.log" || fail "--register-browsers wrote: $(cat "$work/register.log")"
    # No proxy for the browser: it reaches 127.0.0.1 itself.
    env -u http_proxy -u https_proxy chromium --no-sandbox --disable-gpu --no-first-run \
        --no-default-browser-check --disable-background-networking --disable-component-update \
        --disable-sync --disable-features=DisableLoadExtensionCommandLineSwitch \
        --password-store=basic --user-data-dir="$XDG_CONFIG_HOME/chromium" \
        --load-extension="$VORREL_EXTENSION" --window-size=1000,700 --window-position=0,0 \
        "$1" >"$work/chromium.log" 2>&1 &
    chromium_pid=$!
}

page_requests() { tail -n +2 "$work/http.log" | grep -c -x -- "$1"; }

# The capture dialog names the browser as where the request came from; OK waits a moment.
case_browser_extension() {
    prepare_news
    start_http_server
    start_xvfb
    local url="http://127.0.0.1:$http_port/browser"
    start_chromium "$url"
    wait_for 60 has_window 'Vorrel - Chromium$' || fail "Chromium shows no window for the page: $(tail -20 "$work/chromium.log")"
    wait_for 30 served /browser || fail "the page was not asked for"
    # The extension's service worker needs a moment after the window comes up.
    sleep 3
    local tries=0
    until has_window '^URL Vorrel$'; do
        tries=$((tries + 1))
        [ "$tries" -le 5 ] || fail "no capture dialog after the extension's key: $(tail -20 "$work/chromium.log")"
        focus 'Vorrel - Chromium$'
        xdotool key --clearmodifiers "$extension_key"
        wait_for 15 has_window '^URL Vorrel$' && break
    done
    # No copy ran: the host started one for the page.
    wait_for 30 has_window '^NEWS$' || fail "no main window"
    focus '^URL Vorrel$'
    local dialog
    dialog=$(window '^URL Vorrel$')
    # What the dialog shows: its URL box and description box, read with the keyboard
    # through the clipboard (select all, copy). The focus starts in the description; the
    # two browser buttons lie between it and the URL box in the Tab order.
    sleep 1
    focus "^URL Vorrel$"
    xdotool key shift+Tab shift+Tab shift+Tab ctrl+a ctrl+c
    wait_for 10 sh -c "[ \"\$(xclip -selection clipboard -o 2>/dev/null)\" = '$url' ]" ||
        fail "URL box holds: $(xclip -selection clipboard -o 2>/dev/null)"
    xdotool key Tab Tab Tab ctrl+a ctrl+c
    wait_for 10 sh -c "[ \"\$(xclip -selection clipboard -o 2>/dev/null)\" = 'Crème & Vorrel' ]" ||
        fail "description box holds: $(xclip -selection clipboard -o 2>/dev/null)"
    xdotool key Return
    wait_for 30 sh -c '! xdotool search --name "^URL Vorrel$" >/dev/null 2>&1' ||
        fail "capture dialog still open"
    news_holds "http://old.example/,Old entry\r\n$url,Crème & Vorrel\r\n\r\n"
    # The page was asked for once, by the browser: the program fetched no title.
    sleep 1
    [ "$(page_requests /browser)" -eq 1 ] || fail "requests: $(cat "$work/http.log")"
    # The browser shows the answer on the extension's button; the dialog is gone and one
    # line was filed.
    kill "$chromium_pid" 2>/dev/null
    wait "$chromium_pid" 2>/dev/null
    "$vorrel" --unregister-browsers >"$work/unregister.log" 2>&1 ||
        fail "--unregister-browsers: $(cat "$work/unregister.log")"
    [ ! -e "$XDG_CONFIG_HOME/chromium/NativeMessagingHosts/com.calderfenn.vorrel.json" ] ||
        fail "the host manifest is still there"
    grep -q '^Removed ' "$work/unregister.log" || fail "unregister said: $(cat "$work/unregister.log")"
}

# The host answers only the extension its manifest names, and only the one message shape;
# neither starts the program.
case_native_host_refuses() {
    prepare_news
    local out="$work/host.out" status
    printf '\x02\x00\x00\x00{}' |
        "$vorrel" 'chrome-extension://aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa/' >"$out" 2>&1
    status=$?
    [ "$status" -ne 0 ] || fail "a foreign extension was served"
    grep -q 'answers only the URL Vorrel 95 extension' "$out" || fail "answer: $(od -c "$out" | head)"
    # Our extension, a message with a javascript: address: an error answer, and the
    # conversation goes on to its end.
    local message='{"url":"javascript:alert(1)","title":"t","selection":"","kind":"page"}'
    { printf "\\x$(printf %02x ${#message})\\x00\\x00\\x00"; printf '%s' "$message"; } |
        "$vorrel" --native-host 'chrome-extension://ejcjhaddljncapflifbfdjgnbinahjab/' >"$out" 2>&1
    status=$?
    [ "$status" -eq 0 ] || fail "host ended with $status: $(od -c "$out" | head)"
    grep -q '"ok":false' "$out" && grep -q 'Only web addresses' "$out" ||
        fail "answer: $(od -c "$out" | head)"
    # Nothing was started: no copy made its lock.
    sleep 2
    [ ! -e "$XDG_RUNTIME_DIR/vorrel.lock" ] || fail "the program was started"
}
