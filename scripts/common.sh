# Shared by scripts/run and scripts/test: the Debian packages the project needs, and
# installing the missing ones.

BUILD_PACKAGES=(g++ cmake ninja-build qt6-base-dev libgl-dev libxml2-dev clang-format)
RUN_PACKAGES=(libqt6widgets6 libqt6dbus6 libqt6network6 qt6-qpa-plugins qt6-wayland fonts-dejavu-core fonts-symbola
    xdg-utils libxml2)
TEST_PACKAGES=(locales dbus xvfb xauth xclip xdotool x11-utils openbox desktop-file-utils util-linux
    passwd sway weston xwayland wl-clipboard wtype syncthing curl chromium)
# scripts/package builds the Debian package with these; scripts/test also checks it.
PACKAGE_PACKAGES=(build-essential dpkg-dev debhelper lintian appstream desktop-file-utils dex)

repo_root() {
    cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd
}

# Installs what is missing, through sudo when not root.
install_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' \
            || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
