#!/usr/bin/env bash
# How praxo's libraries are found at start. praxo holds the engine, the
# solver library, CLP and CoinUtils itself (bound at link time), so it needs
# none of the engine's shared libraries, nor CLP, CoinUtils or LAPACK; the
# C++ run-time library, whose references to its own symbols are most of the
# look-ups left, is named first. It has no run path (the loader would probe
# it for every library). An empty script loads no file of the build's
# libraries and no LAPACK.
# The modules opened later need libkorva.so, which praxo answers to (its
# soname): an integer and a nonlinear solve, a matrix function and a chart
# load the solver and chart modules but no second copy of the solver library
# or the engine, and give their answers (the script modules_missing.sh runs).
#   load_order.sh PRAXO
set -u
praxo=$(realpath "$1")
status=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

needed=$(readelf -d "$praxo" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
# (A sanitizer's run-time library, in a sanitized build, comes before all.)
first=$(echo "$needed" | grep -vE '^lib[a-z]*san\.so' | head -1)
if [ "$first" != "libstdc++.so.6" ]; then
  echo "praxo's first needed library is '$first', not 'libstdc++.so.6'"
  status=1
fi
for name in libkorva.so libpraxfd.so libpraxd.so libpraxf.so libClp.so.1 libCoinUtils.so.3 liblapack.so.3 \
            libpraxo_lapack.so; do
  if echo "$needed" | grep -qxF "$name"; then
    echo "praxo needs $name"
    status=1
  fi
done
soname=$(readelf -d "$praxo" | sed -n 's/.*(SONAME).*\[\(.*\)\]$/\1/p')
if [ "$soname" != "libkorva.so" ]; then
  echo "praxo's soname is '$soname', not 'libkorva.so'"
  status=1
fi

run_path=$(readelf -d "$praxo" | sed -n 's/.*(R\(UN\)\?PATH).*\[\(.*\)\]$/\2/p')
if [ -n "$run_path" ]; then
  echo "praxo has the run path '$run_path': the loader probes it for every library"
  status=1
fi

# Loads the libraries of one script: "loaded" holds the files initialized.
loads() {  # loads SCRIPT
  rm -f "$work"/libs.*
  (cd "$work" && LD_DEBUG=libs LD_DEBUG_OUTPUT="$work/libs" "$praxo" "$1" > "$work/out" 2>&1) || {
    echo "praxo failed on $1:"; cat "$work/out"; status=1; }
  cat "$work"/libs.* 2>/dev/null | sed -n 's/.*calling init: //p' > "$work/loaded"
  [ -s "$work/loaded" ] || { echo "$1: the loader wrote no initializations"; status=1; }
}

printf 'QUIT\n' > "$work/quit.pxs"
loads quit.pxs
# The libraries' folder beside praxo's, as named through bin/ and as itself.
lib_dirs="^$(dirname "$praxo")/\.\./lib/|^$(realpath "$(dirname "$praxo")/../lib")/"
# A sanitized praxo links the nonlinear solver, and so LAPACK, at start (its
# thread-local variables must live in static TLS there: api/CMakeLists.txt).
no_lapack="|/liblapack\.so|/libopenblas"
echo "$needed" | grep -qE '^libasan\.so' && no_lapack=""
if grep -E "$lib_dirs$no_lapack" "$work/loaded"; then
  echo "an empty script loaded the files above"
  status=1
fi

cp "$(dirname "$0")/module_uses.pxs" "$work/modules.pxs"
loads modules.pxs
for file in libkorvasolvers.so libpraxocharts.so; do
  grep -q "/$file\$" "$work/loaded" || { echo "modules.pxs did not load $file"; status=1; }
done
if grep -E "/(libkorva|libpraxfd|libpraxd|libpraxf)\.so\$" "$work/loaded"; then
  echo "modules.pxs loaded a second copy of the solver library or the engine (above)"
  status=1
fi
for text in "Objective value:                                  2.800000" \
            "Objective value:                                  2.000000" "det -2" "chart written"; do
  grep -qF -- "$text" "$work/out" || { echo "modules.pxs: no '$text' in:"; cat "$work/out"; status=1; }
done
[ $status -eq 0 ] && echo "praxo holds the engine; its modules use it, no second copy"
exit $status
