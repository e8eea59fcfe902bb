#!/usr/bin/env bash
# Runs every command script in a cases folder through praxo and compares what
# it prints with the expected file beside it.
#   run_e2e.sh PRAXO CASES_DIR [NAME ...]
# A case NAME has NAME.pxs (the script) and NAME.out (the expected output);
# optional NAME.args holds extra praxo arguments, NAME.env lines of VAR=value,
# NAME.show the names of files the script writes: each is shown after the
# output under a line "==> FILE <==", so that NAME.out covers them too.
# With NAME.stdin present the script is given on standard input instead of
# as an argument. NAME.needs lists what the case needs, one a line: a file (a
# driver; a line with a slash) or a program on PATH (such as Rscript); when one
# is missing the case is skipped with a message, not failed. NAME.setup is a
# shell script run in the scratch folder (with NAME.env) before praxo, and
# NAME.after one run there after praxo, its output shown under a line
# "==> NAME.after <==" (to read back what the case wrote). A nonzero exit status is shown as "==> exit status N <==".
# Each case runs in a fresh scratch folder holding a copy of the cases folder,
# so scripts may TAKE or write files by relative name.
# A case fails when its output or a shown file holds a carriage return.
# Set PRAXO_E2E_UPDATE=1 to rewrite the expected files from the actual output.
# Each case may run 120 seconds, times PRAXO_TEST_SLOWDOWN (the sanitizer
# builds set it).
set -u
limit=$((120 * ${PRAXO_TEST_SLOWDOWN:-1}))
# The expected outputs were made with OpenBLAS's AVX2 kernels; its AVX-512
# kernels round dense factorizations differently in the last digits (an
# infeasibility, an iteration count). Where the processor has AVX2, the cases
# run with those kernels so that they print the same on every such machine.
if [ -z "${OPENBLAS_CORETYPE:-}" ] && grep -qw avx2 /proc/cpuinfo 2>/dev/null; then
  export OPENBLAS_CORETYPE=Haswell
fi
praxo=$(realpath "$1"); cases=$(realpath "$2"); shift 2
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for f in "$cases"/*.pxs; do [ -e "$f" ] && names+=("$(basename "$f" .pxs)"); done
fi
# Runs one case, printing what went wrong; status 0 passed, 1 failed, 2 skipped.
run_case() {
  local name=$1 missing scratch args envs rc crs
  missing=""
  if [ -f "$cases/$name.needs" ]; then
    # A line with a slash is a file (a driver); any other line a program on PATH.
    while read -r need; do
      [ -n "$need" ] || continue
      case $need in
        */*) [ -e "$need" ] || missing="$missing $need" ;;
        *) command -v "$need" > /dev/null 2>&1 || missing="$missing $need" ;;
      esac
    done < "$cases/$name.needs"
  fi
  if [ -n "$missing" ]; then
    echo "SKIPPED: $name (needs$missing; scripts/setup.sh installs it)"
    return 2
  fi
  scratch=$(mktemp -d)
  cp -r "$cases"/. "$scratch"/
  args=()
  [ -f "$cases/$name.args" ] && read -r -a args < "$cases/$name.args"
  envs=()
  [ -f "$cases/$name.env" ] && mapfile -t envs < <(sed "s#@SCRATCH@#$scratch#g" "$cases/$name.env")
  if [ -f "$cases/$name.setup" ]; then
    (cd "$scratch" && env "${envs[@]}" bash "$name.setup") > "$scratch/.setup" 2>&1 || {
      echo "FAILED: $name (setup)"; cat "$scratch/.setup"; rm -rf "$scratch"; return 1; }
  fi
  if [ -f "$cases/$name.stdin" ]; then
    (cd "$scratch" && env "${envs[@]}" timeout "$limit" "$praxo" "${args[@]}" < "$name.pxs" > "$scratch/.actual" 2>&1)
  else
    (cd "$scratch" && env "${envs[@]}" timeout "$limit" "$praxo" "${args[@]}" "$name.pxs" < /dev/null > "$scratch/.actual" 2>&1)
  fi
  rc=$?
  [ "$rc" -ne 0 ] && echo "==> exit status $rc <==" >> "$scratch/.actual"
  if [ -f "$cases/$name.after" ]; then
    echo "==> $name.after <==" >> "$scratch/.actual"
    (cd "$scratch" && env "${envs[@]}" bash "$name.after") >> "$scratch/.actual" 2>&1
  fi
  if [ -f "$cases/$name.show" ]; then
    while read -r shown; do
      [ -n "$shown" ] || continue
      echo "==> $shown <==" >> "$scratch/.actual"
      cat "$scratch/$shown" >> "$scratch/.actual" 2>&1
    done < "$cases/$name.show"
  fi
  # Lines with elapsed wall-clock times vary from run to run (in the output
  # and in shown files): mask the times. A right-aligned time of more than
  # four characters (10 seconds or more, as under the sanitizers) counts its
  # extra characters as blanks, so the masked line stays the same.
  perl -pi -e 's/((?:TIME|[Tt]ime)[^:=]*[:=])( *)([-+0-9.E]+)/my ($t, $b, $v) = ($1, $2, $3); $t . " " x (length($b) + (length($b) > 1 && $v =~ m{^[0-9]{2,}\.[0-9]{2}$} ? length($v) - 4 : 0)) . "<time>"/e' "$scratch/.actual"
  # Lines end with a line feed alone: a carriage return anywhere fails the case.
  crs=$(LC_ALL=C grep -c $'\r' "$scratch/.actual")
  if [ "${PRAXO_E2E_UPDATE:-0}" = 1 ]; then cp "$scratch/.actual" "$cases/$name.out"; fi
  local result=0
  if [ "$crs" -ne 0 ]; then
    echo "FAILED: $name: $crs line(s) with a carriage return"; result=1
  elif ! diff -u "$cases/$name.out" "$scratch/.actual" > "$scratch/.diff"; then
    echo "FAILED: $name"; cat "$scratch/.diff"; result=1
  fi
  rm -rf "$scratch"
  return "$result"
}
# PRAXO_E2E_JOBS=n runs n cases side by side (each in its own scratch folder);
# their reports are printed in the cases' order once all have ended.
side_by_side=${PRAXO_E2E_JOBS:-1}
reports=$(mktemp -d)
trap 'rm -rf "$reports"' EXIT
# Ctrl-C or TERM stops every case still running with all it started (each
# praxo runs under timeout, in a process group of its own that Ctrl-C at the
# terminal does not reach).
descendants() { local child; for child in $(pgrep -P "$1"); do echo "$child"; descendants "$child"; done; }
stop_cases() {
  trap '' INT TERM
  kill -TERM $(descendants $$) 2> /dev/null
  wait
  exit 130
}
trap stop_cases INT TERM
for i in "${!names[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$side_by_side" ]; do wait -n; done
  { run_case "${names[$i]}" > "$reports/$i" 2>&1; echo $? > "$reports/$i.status"; } &
done
wait
passed=0; failed=0; skipped=0
for i in "${!names[@]}"; do
  cat "$reports/$i"
  case $(cat "$reports/$i.status") in
    0) passed=$((passed + 1)) ;;
    2) skipped=$((skipped + 1)) ;;
    *) failed=$((failed + 1)) ;;
  esac
done
summary="e2e: $passed passed, $failed failed"
[ "$skipped" -gt 0 ] && summary="$summary, $skipped skipped"
echo "$summary"
[ "$failed" -eq 0 ]
