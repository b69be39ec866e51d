#!/usr/bin/env bash
# make fuzz: the libFuzzer targets under ASan and UBSan (the LZW codec's
# decoder and round trip, mkinstall's PE reader, writer, list and
# extract, the LZMA decoder held to liblzma and the round trip through
# the packager's encoder, a script as the wizard runs it unattended
# and as mkinstall checks and shows it, and a solid block's decoded bytes
# split into its members), built by CMake with clang 14 for
# 64 and 32 bits (-m32), each run for a fixed time.
# The 32-bit builds run through tools/i386-run: natively where the kernel
# can, else under qemu, where LeakSanitizer cannot stop the threads it must
# inspect and so stays off.
#   FUZZ_SECONDS  seconds per target and build (default 60)
#   FUZZ_TARGETS  which targets (default: all of them)
#   FUZZ_BITS     which builds, 64 and/or 32 (default: both)
#   FUZZ_TIMEOUT  seconds one input may take before it counts as a hang
#                 (default 30: wall-clock time, on a machine that may be
#                 busy with builds, where an input takes milliseconds)
#   BUILD         build folder (default build); work lands in $BUILD/fuzz
# New inputs that widen coverage stay in $BUILD/fuzz; copy the telling ones
# into fuzz/corpus/<target>/ so the tests replay them.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
out=$(realpath -m "${BUILD:-build}")/fuzz
secs=${FUZZ_SECONDS:-60}
read -r -a targets <<<"${FUZZ_TARGETS:-decode roundtrip pe lzma_decode lzma_roundtrip script solid}"
mkdir -p "$out"

status=0
read -r -a builds <<<"${FUZZ_BITS:-64 32}"
for bits in "${builds[@]}"; do
  build=$out/build$bits
  CC=clang-14 CXX=clang++-14 cmake -S "$src" -B "$build" -DINSTALL_FUZZ=ON -DINSTALL_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS=-m$bits -DCMAKE_CXX_FLAGS=-m$bits >/dev/null
  cmake --build "$build" -j "$(nproc)" --target "${targets[@]/%/_fuzzer}" >/dev/null
  for target in "${targets[@]}"; do
    # list prints its table on standard output: kept quiet.
    extra=(-max_len=16384)
    [ "$target" = pe ] && extra=(-max_len=131072 -close_fd_mask=1)
    [ -f "fuzz/$target.dict" ] && extra+=("-dict=$src/fuzz/$target.dict")
    exe=$build/${target}_fuzzer
    echo "== $target, ${bits}-bit"
    run=("$exe")
    leaks=1
    if [ "$bits" = 32 ]; then
      how=$(tools/i386-run --check) || { echo "   built $exe, not run: $how"; status=1; continue; }
      echo "   32-bit code: $how"
      run=(tools/i386-run "$exe")
      [ "$how" = native ] || leaks=0
    fi
    if ! ASAN_OPTIONS=detect_leaks=$leaks "${run[@]}" -runs=0 >/dev/null 2>&1; then
      echo "   built $exe, but it does not start"
      status=1
      continue
    fi
    work=$out/corpus_${target}_$bits
    mkdir -p "$work"
    if [ "$bits" = 32 ] && [ "$how" != native ]; then
      # Under qemu-i386 a 32-bit program reads no ext4 directory (the
      # directory offsets the 64-bit kernel hands qemu do not fit), so
      # libFuzzer would find no inputs there: they are named one by one.
      seeds=$(find "$work" "$src/fuzz/corpus/$target" -type f | paste -sd, -)
      [ -z "$seeds" ] || extra+=("-seed_inputs=$seeds")
    fi
    if ! ASAN_OPTIONS=detect_leaks=$leaks "${run[@]}" -detect_leaks=$leaks \
        -max_total_time="$secs" "${extra[@]}" -timeout="${FUZZ_TIMEOUT:-30}" -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$out/${target}_${bits}_" \
        "$work" "$src/fuzz/corpus/$target" 2>"$out/${target}_$bits.log"; then
      echo "   FAILED: see $out/${target}_$bits.log and $out/${target}_${bits}_crash-*"
      tail -30 "$out/${target}_$bits.log"
      status=1
      continue
    fi
    grep -E "stat::number_of_executed_units|stat::peak_rss_mb|cov:" "$out/${target}_$bits.log" \
      | tail -3 | sed 's/^/   /'
    echo "   corpus: $(ls "$work" | wc -l) inputs"
  done
done
exit $status
