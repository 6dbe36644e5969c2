#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need.
# Quick when everything is present; apt-get as root, sudo otherwise.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qtbase5-dev qttools5-dev qttools5-dev-tools libqt5svg5-dev
  libmupdf-dev mupdf-tools libmujs-dev libfreetype-dev libopenjp2-7-dev libharfbuzz-dev
  libjpeg-dev libjbig2dec0-dev libgumbo-dev zlib1g-dev
  libssl-dev openssl ca-certificates libcurl4-openssl-dev libzip-dev asn1c
  libgtest-dev libgmock-dev googletest
  fonts-wqy-microhei qttranslations5-l10n xvfb xauth unzip zip
  poppler-utils libnss3-tools python3
  clang libclang-rt-14-dev llvm
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "install-deps: installing ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
