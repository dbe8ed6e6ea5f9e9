#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the demo need. Safe to run again.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config clang-format
  libglfw3-dev libxrandr-dev libcurl4-openssl-dev libxxhash-dev xxhash nlohmann-json3-dev libstb-dev
  libconcurrentqueue-dev libfreetype-dev libfmt-dev libpugixml-dev libx11-dev libxfixes-dev libgl-dev libegl-dev
  # embedded fonts
  fonts-lato fonts-open-sans fonts-liberation fonts-symbola
  # tests and demo
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils xdotool imagemagick libgl1-mesa-dri libglx-mesa0 libegl-mesa0
  nginx-light python3 zenity xdg-utils clang libclang-rt-14-dev
  # HTTPS tests make their certificates with openssl; the update benchmark's peer is curl
  openssl curl
  # the certificate authorities a launcher built for an https:// server checks it against (libcurl
  # only recommends them); ss, which scripts/run.sh names for finding what holds its port
  ca-certificates iproute2
)

# One question to dpkg for every package; one it does not know is left out of the answer (and
# dpkg-query then ends with 1), so it counts as missing.
declare -A installed=()
while read -r name status; do
  [ "$status" = "install ok installed" ] && installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
# nginx is started by the tests themselves on loopback, never as a system service.
