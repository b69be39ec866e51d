#!/usr/bin/env bash
# Installs what the build, the tests and the benchmarks need on Debian 12.
# Idempotent: when everything is present it only checks and exits.
set -euo pipefail

need_i386=0
dpkg --print-foreign-architectures | grep -qx i386 || need_i386=1

pkgs=(cmake g++ make googletest g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine32:i386 wine64
      xvfb xdotool imagemagick locales libgif-dev giflib-tools ncompress
      python3 python3-pefile liblnk-utils osslsigncode valgrind
      clang-14 libclang-rt-14-dev gcc-multilib g++-multilib)

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if (( need_i386 || ${#missing[@]} )); then
  if [ "$(id -u)" != 0 ]; then
    echo "deps: missing ${missing[*]}; run as root (apt-get)" >&2
    exit 1
  fi
  (( need_i386 )) && dpkg --add-architecture i386
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Wine reads the ANSI code page from the locale: 1251 needs a Russian one.
if ! locale -a 2>/dev/null | grep -qi '^ru_RU\.utf-\?8$'; then
  localedef -i ru_RU -f UTF-8 ru_RU.UTF-8
fi
