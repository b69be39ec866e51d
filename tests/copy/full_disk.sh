#!/bin/sh
# full_disk.sh DIR TEST.exe [ARGS...]: mounts a 1 MiB tmpfs on DIR and runs
# the test with COPY_TEST_FULL_DISK naming it, so the copy meets a real
# full disk. Where mounting is not allowed the test runs anyway and skips
# that case with a message.
dir=$1
shift
mkdir -p "$dir"
if mount -t tmpfs -o size=1m copytest "$dir" 2>/dev/null; then
  COPY_TEST_FULL_DISK=$dir "$@"
  rc=$?
  umount "$dir"
  exit $rc
fi
echo "full_disk.sh: cannot mount a tmpfs here; the full-disk case is skipped"
exec "$@"
