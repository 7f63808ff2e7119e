#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian 12 packages that building, running and testing Ondrel need.
# As root it installs what is missing; otherwise it prints the command to run.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config git python3
  qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev libx11-dev libx11-xcb-dev
  libxcb-xfixes0-dev libcanberra-dev sound-theme-freedesktop
  # fonts the stored Japanese faces are mapped onto
  fonts-ipafont-gothic fonts-ipafont-mincho fontconfig
  # Qt's own texts in Japanese (its dialogs and context menus)
  qt6-translations-l10n
  # running and testing under a virtual display
  xvfb openbox xdotool x11-utils x11-xserver-utils imagemagick hsetroot feh faketime trayer
  # desktops' own wallpaper settings, read on a private session bus
  libglib2.0-bin dbus-daemon dconf-service dconf-gsettings-backend
  gsettings-desktop-schemas cinnamon-desktop-data mate-desktop-common
  python3-xlib libcanberra-pulse
  # a session bus that stops answering, and a look at who is on a bus
  dbus-bin
  # the calendars' end-to-end tests: a CalDAV server with htpasswd sign-in,
  # a Secret Service and its command-line tool
  radicale apache2-utils gnome-keyring libsecret-tools
  # hardening, benchmarks and packaging
  clang libclang-rt-14-dev libfuzzer-14-dev libbenchmark-dev libxcb-damage0-dev
  desktop-file-utils appstream dpkg-dev file
  # the package's checks: lintian, and man to read the manual page as users do
  lintian man-db
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Ondrel needs these packages; install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
