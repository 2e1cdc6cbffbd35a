#!/usr/bin/env bash
# Installs the Debian packages the build needs, only when some are missing.
# Quiet when everything is there; uses sudo when not run as root.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config
  libcurl4-openssl-dev libssl-dev nlohmann-json3-dev libsqlite3-dev libsodium-dev libpq-dev
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev
  libcpp-httplib-dev libboost-dev libcli11-dev fonts-dejavu-core
  googletest libgtest-dev libgmock-dev libbenchmark-dev
)
# --screenshots: what scripts/screenshots needs besides the build (python3 fills the embedded server's board).
# --fuzz: the clang and libFuzzer runtime of the fuzz targets (scripts/fuzz). --test: what the test commands need (a PostgreSQL server for the storage tests, an SMTP server and a browser for the mail tests); --web: the web build's toolchain (emscripten
# with its optimiser's parser, autotools for libsodium, dpkg-dev for apt-get source, brotli for the .br copies of the files served).
# Both: the browser the web smoke test drives.
for a in "$@"; do
  case "$a" in
    --test) PACKAGES+=(wrk postgresql prometheus python3 python3-aiosmtpd openssl chromium) ;;
    --fuzz) PACKAGES+=(clang-16 libclang-rt-16-dev) ;;
    --screenshots) PACKAGES+=(python3) ;;
    --web) PACKAGES+=(emscripten binaryen node-acorn autoconf automake libtool dpkg-dev brotli) ;;
    # --package: CPack's library dependencies (dpkg-shlibdeps), the checkers of the packages and their
    # files, and what the test of the installed packages runs (systemd-analyze, the SVG icon drawn, HTTP).
    --package) PACKAGES+=(dpkg-dev file lintian desktop-file-utils appstream systemd man-db librsvg2-bin python3) ;;
  esac
done
if [[ " $* " == *" --test "* && " $* " == *" --web "* ]]; then
  PACKAGES+=(chromium python3)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# Waits for another apt-get (a second script of this project) instead of failing at once.
$SUDO apt-get install -y -qq -o DPkg::Lock::Timeout=600 --no-install-recommends "${missing[@]}" >/dev/null
