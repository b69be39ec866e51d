#!/usr/bin/env bash
# same_bytes_elsewhere.sh SOURCE HOST_BIN BUILD_TYPE STUB INSTALL_EXE UNINSTALLER_STUB
# The same sources, copied to another folder (another path, another
# length) and built there with the same toolchain, must give the very same
# install-stub.exe, install.exe and uninstall-stub.exe; and neither
# folder's path may stand in any of them.
set -euo pipefail
src=$1 hostbin=$2 type=$3 stub=$4 exe=$5 unstub=$6
tmp=$(mktemp -d "${TMPDIR:-/tmp}/same-bytes.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
other=$tmp/somewhere/else/entirely/install
mkdir -p "$other"
if git -C "$src" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$src" && git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$other")
else
  tar -C "$src" --exclude=./build -cf - . | tar -C "$other" -xf -
fi
cmake -S "$other" -B "$other/build" --toolchain cmake/mingw-w64-i686.cmake -DCMAKE_BUILD_TYPE="$type" \
  -DINSTALL_BIN_DIR="$other/build/bin" -DINSTALL_HOST_BIN_DIR="$hostbin" -DINSTALL_TESTS=OFF >/dev/null
cmake --build "$other/build" -j "$(nproc)" --target installer >/dev/null
status=0
for pair in "$stub:$other/build/bin/install-stub.exe" "$exe:$other/build/bin/install.exe" \
  "$unstub:$other/build/bin/uninstall-stub.exe"; do
  here=${pair%%:*} there=${pair#*:}
  if cmp -s "$here" "$there"; then
    echo "same bytes: $(basename "$here") ($(stat -c %s "$here") bytes, sha256 $(sha256sum <"$here" | cut -c1-16)...)"
  else
    echo "DIFFERENT: $here and $there"
    status=1
  fi
  for f in "$here" "$there"; do
    for path in "$src" "$other" "$(dirname "$(dirname "$hostbin")")"; do
      if strings -a "$f" | grep -qF "$path"; then
        echo "PATH: $f holds $path"
        status=1
      fi
    done
  done
done
exit $status
