#!/usr/bin/env bash
# Installs the Debian packages the build and the tests use, only those that are missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libncurses-dev libchafa-dev libglib2.0-dev libpng-dev libsdl2-dev
  tmux socat python3 netpbm
  dosbox xvfb xdotool x11-apps xterm
  clang libclang-rt-14-dev
  ser2net
  cups cups-client cups-bsd printer-driver-cups-pdf poppler-utils
  tio picocom
  qemu-system-x86
  libsndfile1-dev libpulse-dev libliquid-dev libsamplerate0-dev pulseaudio pulseaudio-utils fldigi espeak-ng
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Please install as root: ${missing[*]}" >&2; exit 1; }
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
