#!/usr/bin/env bash
# Installs the Debian 12 packages that building and testing the shell need.
# Safe to run again: it asks apt only for what is missing.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config git ca-certificates
  libgtk-3-dev libwebkit2gtk-4.1-dev libsecret-1-dev libcurl4-openssl-dev libidn2-dev
  nlohmann-json3-dev libsimdjson-dev libbrotli-dev brotli libayatana-appindicator3-dev
  libxcb1-dev
  # unit tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # end-to-end tests: display, window manager, session bus (never dbus-x11, so GLib
  # cannot autolaunch a bus), Secret Service, TLS, screenshots, speech, namespaces
  xvfb xauth openbox x11-utils xdotool imagemagick
  dbus dbus-user-session gnome-keyring libsecret-tools
  openssl python3 iproute2 util-linux procps
  speech-dispatcher speech-dispatcher-espeak-ng espeak-ng
  xdg-utils fonts-dejavu-core glib-networking
  # the security suite's signature-mirror probe
  curl
)

installed() {
  [ "$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null)" = installed ]
}

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#packages[@]} packages present"
  exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: not root and no sudo; install: ${missing[*]}" >&2; exit 1; }
  as_root=(sudo)
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  -o Dpkg::Use-Pty=0 "${missing[@]}" >/dev/null

still=()
for p in "${missing[@]}"; do
  installed "$p" || still+=("$p")
done
if [ ${#still[@]} -ne 0 ]; then
  echo "install-deps: still missing: ${still[*]}" >&2
  exit 1
fi
echo "install-deps: done"
