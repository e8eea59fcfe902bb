# bounded SECONDS COMMAND...: runs COMMAND under timeout (killed 5 s after a
# TERM it ignores). timeout puts COMMAND in a process group of its own, out
# of the terminal's reach, so Ctrl-C (or a TERM to the caller) is passed on
# here: COMMAND and all it started are stopped and the caller ends with 130.
# Returns COMMAND's status otherwise. Source it.
bounded() {
  local seconds=$1 rc=0 runner
  shift
  timeout -k 5 "$seconds" "$@" &
  runner=$!
  trap "trap '' TERM; kill -TERM $runner 2> /dev/null; wait $runner || :; exit 130" INT TERM
  wait "$runner" || rc=$?
  trap - INT TERM
  return $rc
}
