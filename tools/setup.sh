#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the program need.
# Does nothing when all of them are present; runs apt-get update only when something is missing.
# Also generates the comma-decimal locale the tests check figures under (de_DE.UTF-8).
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config ccache
  qt6-base-dev libqt6opengl6-dev libgl-dev
  libjpeg62-turbo-dev libtiff-dev libgif-dev libpng-dev zlib1g-dev
  libwebp-dev libheif-dev libexif-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libcli11-dev nlohmann-json3-dev
  clang libclang-rt-14-dev
  fonts-liberation fonts-liberation2 fontconfig
  imagemagick poppler-utils xvfb xauth
  locales
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages need root: run as root, or install them: apt-get install ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

test_locale=de_DE.UTF-8
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "The tests need the locale $test_locale: run as root, or add it to /etc/locale.gen and run locale-gen" >&2
    exit 1
  fi
  echo "Generating the locale $test_locale"
  if grep -q "^# *$test_locale UTF-8" /etc/locale.gen; then
    sed -i "s/^# *$test_locale UTF-8/$test_locale UTF-8/" /etc/locale.gen
  elif ! grep -q "^$test_locale UTF-8" /etc/locale.gen; then
    echo "$test_locale UTF-8" >>/etc/locale.gen
  fi
  locale-gen >/dev/null
fi
