#!/usr/bin/env bash
# Two computers keeping one data directory in step with Syncthing, both on this machine:
# two Syncthing instances with homes of their own, talking over loopback only (no
# discovery, relays, NAT traversal, usage or crash reports, upgrades). The program on each
# side is the probe (collectionprobe): a capture on A must reach B's open list window and
# Find Links without a restart; then both capture into NEWS while the folder is paused on
# both, which makes Syncthing keep a conflict copy, and B's collection must merge it so
# that every entry is in NEWS on both sides and no conflict copy is left.
#
#   syncthing-pair.sh PATH-TO-COLLECTIONPROBE
#
# Exit 77 (skipped) when syncthing or curl is not installed.
set -euo pipefail
probe=$1
command -v syncthing >/dev/null || { echo "syncthing is not installed: skipped"; exit 77; }
command -v curl >/dev/null || { echo "curl is not installed: skipped"; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/vorrel-sync.XXXXXX")
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

export STNOUPGRADE=1 STNODEFAULTFOLDER=1
base=$((20000 + RANDOM % 20000))
key=vorrel-test-key

make_side() { # name listen-port gui-port
    local home=$work/$1/home data=$work/$1/DATA
    mkdir -p "$home" "$data/.stfolder" "$data/REMOVED"
    syncthing generate --home="$home" --no-default-folder --skip-port-probing >/dev/null 2>&1
    syncthing serve --home="$home" --device-id
}

id_a=$(make_side a)
id_b=$(make_side b)

write_config() { # name own-id other-id listen-port other-port gui-port
    local device
    cert_home=$work/$1/home
    {
        echo '<configuration version="36">'
        echo "  <folder id=\"vorrel\" label=\"vorrel\" path=\"$work/$1/DATA\" type=\"sendreceive\" rescanIntervalS=\"3600\" fsWatcherEnabled=\"true\" fsWatcherDelayS=\"1\" ignorePerms=\"false\" autoNormalize=\"true\">"
        echo "    <device id=\"$2\"></device><device id=\"$3\"></device>"
        echo '    <maxConflicts>10</maxConflicts>'
        echo '  </folder>'
        for device in "$2:$4" "$3:$5"; do
            echo "  <device id=\"${device%%:*}\" compression=\"metadata\" introducer=\"false\"><address>tcp://127.0.0.1:${device##*:}</address></device>"
        done
        echo "  <gui enabled=\"true\" tls=\"false\"><address>127.0.0.1:$6</address><apikey>$key</apikey></gui>"
        echo '  <options>'
        echo "    <listenAddress>tcp://127.0.0.1:$4</listenAddress>"
        echo '    <globalAnnounceEnabled>false</globalAnnounceEnabled>'
        echo '    <localAnnounceEnabled>false</localAnnounceEnabled>'
        echo '    <relaysEnabled>false</relaysEnabled>'
        echo '    <natEnabled>false</natEnabled>'
        echo '    <urAccepted>-1</urAccepted>'
        echo '    <crashReportingEnabled>false</crashReportingEnabled>'
        echo '    <autoUpgradeIntervalH>0</autoUpgradeIntervalH>'
        echo '    <startBrowser>false</startBrowser>'
        echo '    <announceLANAddresses>false</announceLANAddresses>'
        echo '  </options>'
        echo '</configuration>'
    } >"$cert_home/config.xml"
}

port_a=$base port_b=$((base + 1)) gui_a=$((base + 2)) gui_b=$((base + 3))
write_config a "$id_a" "$id_b" "$port_a" "$port_b" "$gui_a"
write_config b "$id_b" "$id_a" "$port_b" "$port_a" "$gui_b"

for side in a b; do
    syncthing serve --home="$work/$side/home" --no-browser --no-restart --no-upgrade \
        --logfile="$work/$side/syncthing.log" >/dev/null 2>&1 &
    pids+=($!)
done

api() { # gui-port method path [body]
    curl -fsS -X "$2" -H "X-API-Key: $key" ${4:+-d "$4"} "http://127.0.0.1:$1$3"
}

wait_for() { # seconds description command...
    local until=$((SECONDS + $1)) what=$2
    shift 2
    until "$@" >/dev/null 2>&1; do
        if [ "$SECONDS" -ge "$until" ]; then
            echo "FAIL: $what"
            tail -n 20 "$work"/a/syncthing.log "$work"/b/syncthing.log || true
            exit 1
        fi
        sleep 0.2
    done
}

connected() { api "$gui_a" GET /rest/system/connections | grep -q '"connected": *true'; }
wait_for 60 "the two Syncthing instances connect over loopback" connected
echo "Syncthing instances connected"

# 1. A capture on A reaches B's open windows.
"$probe" watch "$work/b/DATA" NEWS 60 http://one.example/ >"$work/watch1.out" &
watcher=$!
pids+=($watcher)
wait_for 30 "the probe on B opens its windows" grep -q ready "$work/watch1.out"
"$probe" capture "$work/a/DATA" NEWS http://one.example/ "One"
if ! wait "$watcher"; then
    echo "FAIL: B's list window and Find Links did not show the capture made on A"
    cat "$work/watch1.out"
    exit 1
fi
grep 'shown after' "$work/watch1.out"

# 2. Both capture into NEWS while not in step: Syncthing keeps a conflict copy.
wait_for 30 "A holds NEWS as B has it" cmp -s "$work/a/DATA/NEWS.URL" "$work/b/DATA/NEWS.URL"
for gui in "$gui_a" "$gui_b"; do
    api "$gui" PATCH /rest/config/folders/vorrel '{"paused": true}' >/dev/null
done
"$probe" capture "$work/a/DATA" NEWS http://two.example/ "Two"
"$probe" capture "$work/b/DATA" NEWS http://three.example/ "Three"
"$probe" watch "$work/b/DATA" NEWS 90 http://one.example/ http://two.example/ \
    http://three.example/ >"$work/watch2.out" &
watcher=$!
pids+=($watcher)
wait_for 30 "the probe on B opens its windows again" grep -q ready "$work/watch2.out"
for gui in "$gui_a" "$gui_b"; do
    api "$gui" PATCH /rest/config/folders/vorrel '{"paused": false}' >/dev/null
done
if ! wait "$watcher"; then
    echo "FAIL: the conflict was not merged on B with every entry kept"
    cat "$work/watch2.out"
    ls -la "$work/b/DATA" "$work/b/DATA/REMOVED"
    exit 1
fi
cat "$work/watch2.out"
grep -q 'from another computer were added to NEWS\|from another computer was added to NEWS' \
    "$work/watch2.out" || { echo "FAIL: the user was not told of the merge"; exit 1; }
ls "$work/b/DATA/REMOVED" | grep -q 'sync-conflict' \
    || { echo "FAIL: the conflict copy is not in REMOVED"; exit 1; }

# The merged NEWS travels back to A: every entry there too, no conflict copy left.
all_on_a() {
    for url in one two three; do grep -q "http://$url.example/" "$work/a/DATA/NEWS.URL" || return 1; done
    ! ls "$work/a/DATA" | grep -qi 'sync-conflict'
}
wait_for 60 "A holds every entry and no conflict copy" all_on_a
echo "PASS: capture reached the other side's open windows; the conflict was merged with no entry lost"
