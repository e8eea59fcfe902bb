#!/usr/bin/env bash
# The run paths of praxo and of the libraries beside it. praxo has none: it
# needs no library of the build's folders at start (it holds the engine), and
# the loader would probe a run path folder for every system library. In the
# libraries' run paths every entry is relative to the file ($ORIGIN...), none
# is empty (an empty entry is the working folder, from which the dynamic
# loader would then take a library) and none is an absolute folder of the
# build tree; the libraries in lib/ name their own folder as "$ORIGIN".
#   run_paths.sh PRAXO LIBRARY_IN_LIB
set -u
praxo=$(realpath "$1"); lib_dir=$(dirname "$(realpath "$2")")
status=0
run_path() { readelf -d "$1" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]$/\1/p'; }
check() {  # FILE EXPECTED_FIRST_ENTRY
  local path entry
  path=$(run_path "$1")
  [ -n "$path" ] || { echo "$1: no run path"; status=1; return; }
  IFS=: read -r -a entries <<< "$path:"
  [ "${path: -1}" != ":" ] || { echo "$1: empty run path entry in '$path'"; status=1; }
  for entry in "${entries[@]}"; do
    case $entry in
      '$ORIGIN'*) ;;
      *) echo "$1: run path entry '$entry' is not relative to the file"; status=1 ;;
    esac
  done
  [ "${entries[0]}" = "$2" ] || { echo "$1: first run path entry '${entries[0]}', not '$2'"; status=1; }
}
[ -z "$(run_path "$praxo")" ] || { echo "$praxo: run path '$(run_path "$praxo")', none expected"; status=1; }
for library in "$lib_dir"/*.so; do
  [ -n "$(run_path "$library")" ] && check "$library" '$ORIGIN'
done
[ $status -eq 0 ] && echo "run paths are relative, with no empty entry"
exit $status
