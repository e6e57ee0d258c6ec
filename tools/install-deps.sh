#!/usr/bin/env bash
# Installs everything the build and the tests need on a Debian 12 machine.
# Idempotent: packages already present are left alone.
set -euo pipefail

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps.sh must run as root" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
# jackd2 asks whether to give its users real-time limits: not on a build machine.
echo "jackd2 jackd/tweak_rt_limits boolean false" | debconf-set-selections
APT=(apt-get -y -q -o DPkg::Lock::Timeout=600)

packages=(
  build-essential cmake ninja-build pkg-config python3 ca-certificates
  libgtest-dev googletest libbenchmark-dev
  clang libclang-rt-14-dev
  libpng-dev zlib1g-dev
  libfreetype-dev libfontconfig-dev fonts-liberation2
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix libz-mingw-w64-dev
  dpkg-dev xz-utils
  wine wine64 wine32:i386 xvfb xauth
  libxcb1-dev libxcb-shm0-dev libxcb-shape0-dev libxcb-xkb-dev libxkbcommon-x11-dev x11-utils x11-xkb-utils
  xdotool imagemagick
  locales
  sox
  # The portal chooser's client is checked against a real session bus daemon.
  dbus-daemon
  ardour libgtkmm-3.0-dev
  # Ardour's GUI offers no dummy backend: its editor check runs on JACK's dummy driver.
  jackd2
)

missing=()
for p in "${packages[@]}"; do
  name=${p%%:*}
  arch=${p#*:}; [ "$arch" = "$p" ] && arch=""
  query=$name; [ -n "$arch" ] && query="$name:$arch"
  status=$(dpkg-query -W -f='${Status}' "$query" 2>/dev/null || true)
  case "$status" in
    "install ok installed") ;;
    *) missing+=("$p") ;;
  esac
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: everything is installed"
else
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
  fi
  "${APT[@]}" update
  "${APT[@]}" install --no-install-recommends "${missing[@]}"
  echo "install-deps: installed ${missing[*]}"
fi

# A locale with a decimal comma: the number-text tests prove that hosts switching the
# process locale change nothing.
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
  sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -qx 'de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' >> /etc/locale.gen
  locale-gen >/dev/null
  echo "install-deps: generated de_DE.UTF-8"
fi
