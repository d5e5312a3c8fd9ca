#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need.
# As root it installs what is missing; otherwise it prints the one apt-get line to run.
set -eu
pkgs=(cmake ninja-build lld g++ make pkg-config libsdl2-dev libsdl2-ttf-dev fonts-dejavu-core libgtest-dev googletest libgmock-dev
      libbenchmark-dev zlib1g-dev nlohmann-json3-dev binutils-m68k-linux-gnu z80asm as31
      xvfb xauth ngspice sox imagemagick python3 clang libclang-rt-14-dev llvm-14)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Missing packages. Run as root:"
  echo "  apt-get install -y ${missing[*]}"
  exit 1
fi
