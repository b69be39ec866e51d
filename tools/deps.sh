#!/usr/bin/env bash
# Installs what the build, the tests and the benchmarks need on Debian 12.
# Idempotent: when everything is present it only checks and exits.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

need_i386=0
dpkg --print-foreign-architectures | grep -qx i386 || need_i386=1

pkgs=(cmake g++ make googletest g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine32:i386 wine64
      xvfb xdotool imagemagick locales libgif-dev giflib-tools ncompress
      python3 python3-pefile liblnk-utils osslsigncode valgrind
      clang-14 clang-format-14 libclang-rt-14-dev gcc-multilib g++-multilib
      liblzma-dev liblzma-dev:i386 xz-utils time libpng-dev libpng-dev:i386 zlib1g-dev:i386)

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

# Where the kernel cannot execute i386 code, Wine's 32-bit loader runs
# under qemu-user (tools/i386-run), which must be version 8 or later:
# Debian 12's own 7.2 breaks Wine's fixed mappings. The backports suite
# has it; it is added with the mirror that apt already uses.
need_qemu=0
if [ "${I386_RUN:-auto}" = emulate ] || ! I386_RUN=native "$here/i386-run" --check >/dev/null; then
  major=$({ qemu-i386-static --version 2>/dev/null || true; } | sed -n 's/^qemu-i386 version \([0-9]*\)\..*/\1/p')
  [ -n "$major" ] && [ "$major" -ge 8 ] || need_qemu=1
fi

# The first configured source of the main archive: "URIs:" of a deb822
# file or the URL of a one-line entry, whose suite is the release itself.
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
mirror() {
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk -v c="$codename" '
      /^[ \t]*$/ { if (uri != "" && suite) { print uri; exit } uri = ""; suite = 0; next }
      /^URIs:/ { uri = $2 }
      /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == c) suite = 1 }
      END { if (uri != "" && suite) print uri }' "$f"
  done
  if [ -f /etc/apt/sources.list ]; then
    awk -v c="$codename" '$1 == "deb" && $3 == c { print $2 }' /etc/apt/sources.list
  fi
}
backports=/etc/apt/sources.list.d/$codename-backports.sources
add_backports() {
  grep -rqs "$codename-backports" /etc/apt/sources.list /etc/apt/sources.list.d/ && return 1
  local uri
  uri=$(mirror | head -n 1)
  if [ -z "$uri" ]; then
    echo "deps: no apt source of $codename to take the mirror from" >&2
    exit 1
  fi
  printf 'Types: deb\nURIs: %s\nSuites: %s-backports\nComponents: main\nSigned-By: %s\n' \
    "$uri" "$codename" /usr/share/keyrings/debian-archive-keyring.gpg >"$backports"
}

if (( need_i386 || need_qemu || ${#missing[@]} )); then
  if [ "$(id -u)" != 0 ]; then
    echo "deps: missing ${missing[*]}$( ((need_qemu)) && echo ' qemu-user-static (>= 8)'); run as root (apt-get)" >&2
    exit 1
  fi
  (( need_i386 )) && dpkg --add-architecture i386
  (( need_qemu )) && add_backports || true
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  if (( ${#missing[@]} )); then
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
  if (( need_qemu )); then
    apt-get install -y -qq --no-install-recommends -t "$codename-backports" qemu-user-static >/dev/null
  fi
fi

# Wine reads the ANSI code page from the locale: 1251 needs a Russian one,
# and the tests run the installer on 1252 (English) and 932 (Japanese) too.
for name in ru_RU en_US ja_JP; do
  if ! locale -a 2>/dev/null | grep -qi "^$name\.utf-\?8\$"; then
    if [ "$(id -u)" != 0 ]; then
      echo "deps: locale $name.UTF-8 missing; run as root (localedef)" >&2
      exit 1
    fi
    localedef -i "$name" -f UTF-8 "$name.UTF-8"
  fi
done
