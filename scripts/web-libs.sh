#!/usr/bin/env bash
# Builds the libraries of the web version as static WebAssembly libraries from
# Debian's own sources, once: the result is cached outside the tree, keyed by
# the source versions and this script, and its prefix is printed on stdout.
#   scripts/web-libs.sh            -> /root/.cache/mergeroad-web/<key>/prefix
set -euo pipefail
cd "$(dirname "$0")/.."

export NODE_PATH=/usr/share/nodejs             # emscripten's optimiser needs Debian's acorn
export NODE_OPTIONS=--no-experimental-fetch    # Node >= 18 would fetch the .wasm by path and fail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# Source packages, pinned: the security updates of zlib and libpng are not
# served as sources, so the web build uses these (the README says so).
SOURCES=(
  "zlib=1:1.2.13.dfsg-1"
  "libpng1.6=1.6.39-2+deb12u5"
  "freetype=2.12.1+dfsg-5+deb12u4"
  "libsdl2=2.26.5+dfsg-1"
  "libsdl2-ttf=2.20.1+dfsg-2"
  "libsdl2-image=2.6.3+dfsg-1"
  "libsdl2-mixer=2.6.2+dfsg-2"
  "libsodium=1.0.18-1+deb12u1"
)

cache_root="${XDG_CACHE_HOME:-$HOME/.cache}/mergeroad-web"
key=$( (printf '%s\n' "${SOURCES[@]}"; cat "$0"; emcc --version 2>/dev/null | head -1) | sha256sum | cut -c1-16)
out="$cache_root/$key"
prefix="$out/prefix"
if [ -f "$out/done" ]; then
  echo "$prefix"
  exit 0
fi

# deb-src entries for the configured mirror: a copy of the sources entry.
if ! grep -rqs '^Types: deb-src' /etc/apt/sources.list.d/ /etc/apt/sources.list 2>/dev/null; then
  sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
    $SUDO tee /etc/apt/sources.list.d/debian-src.sources >/dev/null
  $SUDO apt-get update -qq -o DPkg::Lock::Timeout=600 >&2
fi

src="$cache_root/src"
mkdir -p "$src" "$out/work" "$prefix/include"
(cd "$src" && for s in "${SOURCES[@]}"; do
  name=${s%%=*}
  ls "$src" | grep -q "^${name}_.*\.dsc$" || apt-get source -qq --download-only "$s" >&2
done)

work="$out/work"
log="$out/build.log"
: >"$log"
unpack() {  # unpack <tarball glob>: extracts into work/ and prints the folder
  local tarball
  tarball=$(ls "$src"/$1 | head -1)
  local dir
  dir=$(tar tf "$tarball" | head -1 | cut -d/ -f1)
  tar xf "$tarball" -C "$work"
  echo "$work/$dir"
}
cmake_lib() {  # cmake_lib <folder> <cmake options...>
  local dir=$1
  shift
  emcmake cmake -S "$dir" -B "$dir/b" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" >>"$log" 2>&1
  cmake --build "$dir/b" -j"$(nproc)" >>"$log" 2>&1
  cmake --install "$dir/b" >>"$log" 2>&1
}

echo "Building the web libraries into $prefix (log: $log)" >&2
# zlib: its CMake file wants a folder the Debian tarball lacks; its configure works.
d=$(unpack 'zlib_*.orig.tar.*')
(cd "$d" && emconfigure ./configure --static --prefix="$prefix" && emmake make -j"$(nproc)" install) >>"$log" 2>&1
d=$(unpack 'libpng1.6_*.orig.tar.*')
(cd "$d" && emconfigure ./configure --disable-shared --enable-static --prefix="$prefix" \
  CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib" && emmake make -j"$(nproc)" install) >>"$log" 2>&1
d=$(unpack 'freetype_*.orig.tar.xz')
cmake_lib "$d" -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_PNG=ON \
  -DFT_REQUIRE_ZLIB=ON -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
d=$(unpack 'libsdl2_*.orig.tar.*')
cmake_lib "$d" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
d=$(unpack 'libsdl2-ttf_*.orig.tar.*')
cmake_lib "$d" -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_VENDORED=OFF -DSDL2TTF_SAMPLES=OFF
d=$(unpack 'libsdl2-image_*.orig.tar.*')
cmake_lib "$d" -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_AVIF=OFF \
  -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_PNG=ON \
  -DSDL2IMAGE_BACKEND_STB=OFF
# Our sounds are generated WAV data: the mixer needs no decoder libraries.
d=$(unpack 'libsdl2-mixer_*.orig.tar.*')
cmake_lib "$d" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_FLAC=OFF \
  -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF \
  -DSDL2MIXER_WAVE=ON -DSDL2MIXER_CMD=OFF
# libsodium's tarball has no configure script: regenerate it.
d=$(unpack 'libsodium_*.orig.tar.*')
(cd "$d" && autoreconf -fi && emconfigure ./configure --disable-shared --enable-static --prefix="$prefix" \
  --without-pthreads --disable-ssp --disable-asm && emmake make -j"$(nproc)" install) >>"$log" 2>&1
# nlohmann-json is header-only: the game's JSON code compiles against Debian's copy.
cp -r /usr/include/nlohmann "$prefix/include/"

rm -rf "$work"
touch "$out/done"
echo "$prefix"
