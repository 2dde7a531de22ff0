#!/bin/sh
# Manual check, not part of the suite: lets Debian's Chromium import a bookmarks file
# into a fresh profile and prints the bookmarks it then holds (from the profile's
# Bookmarks file). Chromium imports a file only on a profile's first run, named by its
# initial preferences in /etc/chromium; those are replaced for this one run inside a
# private mount namespace, so nothing outside it changes. Needs root, an X display
# (Xvfb) and python3.
#
#   DISPLAY=:99 tests/bookmarks/chromium-import.sh exported.html
set -eu
file=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/prefs.json" <<JSON
{ "distribution": { "import_bookmarks": false, "import_bookmarks_from_file": "$file",
                    "make_chrome_default_for_user": false },
  "browser": { "has_seen_welcome_page": true, "check_default_browser": false } }
JSON
unshare -m --propagation private sh -c '
    mount --bind "$1/prefs.json" /etc/chromium/master_preferences
    timeout 20 /usr/lib/chromium/chromium --no-sandbox --disable-gpu \
        --user-data-dir="$1/profile" about:blank >"$1/chromium.log" 2>&1 || true' sh "$work"
python3 - "$work/profile/Default/Bookmarks" <<'PY'
import json, sys
def show(node, depth=0):
    seconds = int(node.get("date_added", "0")) // 1000000 - 11644473600
    print("  " * depth + node.get("type", "?"), repr(node.get("name")), node.get("url", ""),
          seconds if node.get("type") == "url" else "")
    for child in node.get("children", []):
        show(child, depth + 1)
show(json.load(open(sys.argv[1]))["roots"]["bookmark_bar"])
PY
