#!/usr/bin/env bash
# How praxo's libraries are found at start. The dynamic loader looks every
# symbol up library by library in load order, and most look-ups at start are
# the C++ libraries' references to their own symbols: praxo names the C++
# run-time library, CoinUtils, CLP, the solver library and the engine library
# first among the libraries it needs. The engine's libraries call their own
# functions directly (bound at link time): running an empty script, the loader
# binds no function of libkorva, libpraxfd or libpraxd to the library itself.
# praxo's run path is the one folder of the libraries: the stand-in LAPACK
# is there as libpraxo_lapack.so, which stands for liblapack.so.3 once loaded,
# so the loader never looks for a file of that name.
#   load_order.sh PRAXO
set -u
praxo=$(realpath "$1")
status=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

needed=$(readelf -d "$praxo" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p' | head -5 | tr '\n' ' ')
expected="libstdc++.so.6 libCoinUtils.so.3 libClp.so.1 libkorva.so libpraxfd.so "
if [ "$needed" != "$expected" ]; then
  echo "praxo's first needed libraries are '$needed', not '$expected'"
  status=1
fi

run_path=$(readelf -d "$praxo" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]$/\1/p')
if [ "$run_path" != '$ORIGIN/../lib' ]; then
  echo "praxo's run path is '$run_path', not '\$ORIGIN/../lib'"
  status=1
fi

printf 'QUIT\n' > "$work/quit.pxs"
(cd "$work" && LD_DEBUG=bindings,libs LD_DEBUG_OUTPUT="$work/bindings" "$praxo" quit.pxs > "$work/out" 2>&1) || {
  echo "praxo failed on an empty script:"; cat "$work/out"; status=1; }
cat "$work"/bindings.* > "$work/all" 2>/dev/null
[ -s "$work/all" ] || { echo "the loader wrote no bindings"; status=1; }
if grep -q "trying file=.*/liblapack.so.3" "$work/all"; then
  echo "the loader looked for liblapack.so.3:"
  grep "trying file=.*/liblapack.so.3" "$work/all" | head -3
  status=1
fi
grep -q "calling init: .*/lib/libpraxo_lapack.so" "$work/all" || {
  echo "the stand-in LAPACK lib/libpraxo_lapack.so was not loaded"; status=1; }
for name in libkorva.so libpraxfd.so libpraxd.so; do
  library=$(dirname "$praxo")/../lib/$name
  library=$(realpath "$library")
  # The library's own functions, by name.
  nm -D --defined-only "$library" | awk '$2 ~ /^[TWi]$/ {print $3}' | sed 's/@.*//' | sort -u > "$work/functions"
  # Symbols the loader bound from the library to the library itself.
  grep "binding file [^ ]*/$name \[0\] to [^ ]*/$name \[0\]" "$work/all" |
    sed "s/.*symbol \`\([^']*\)'.*/\1/" | sort -u > "$work/self"
  own=$(comm -12 "$work/functions" "$work/self")
  if [ -n "$own" ]; then
    echo "$name: the loader bound $(echo "$own" | wc -l) of its own functions to itself, e.g.:"
    echo "$own" | head -5
    status=1
  fi
done
[ $status -eq 0 ] && echo "libraries in look-up order; the engine's own calls bound at link time"
exit $status
