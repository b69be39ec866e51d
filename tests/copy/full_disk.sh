#!/bin/sh
# full_disk.sh DIR WINE_ROOT TEST.exe [ARGS...]: mounts a 1 MiB tmpfs on DIR
# and runs the test with COPY_TEST_FULL_DISK naming it, so the copy meets a
# real full disk. Where mounting is not allowed the test runs anyway and
# skips that case with a message.
#
# Wine's server opens the files for its clients, so it must see the mount;
# a server started before it, in another mount namespace (i386-run's, where
# 32-bit code is emulated), would not. The test runs alone (RUN_SERIAL):
# the prefix's server is ended first, and the test starts a new one after
# the mount.
dir=$1 root=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$dir"
if mount -t tmpfs -o size=1m copytest "$dir" 2>/dev/null; then
  "$here/../../tools/wine-stop" "$root"
  COPY_TEST_FULL_DISK=$dir "$@"
  rc=$?
  "$here/../../tools/wine-stop" "$root"
  umount "$dir"
  exit $rc
fi
echo "full_disk.sh: cannot mount a tmpfs here; the full-disk case is skipped"
exec "$@"
