# Sourced by the codecs' benchmarks: their inputs made from files every
# machine here has.

# concat OUT LIMIT FILE...: the files one after another into OUT, stopping
# once OUT holds LIMIT bytes or more.
concat() {
  local out=$1 limit=$2; shift 2
  : >"$out"
  for f in "$@"; do
    [ "$(stat -c %s "$out")" -ge "$limit" ] && break
    cat "$f" >>"$out"
  done
}
