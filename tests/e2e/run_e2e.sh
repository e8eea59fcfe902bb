#!/usr/bin/env bash
# Runs every command script in a cases folder through praxo and compares what
# it prints with the expected file beside it.
#   run_e2e.sh PRAXO CASES_DIR [NAME ...]
# A case NAME has NAME.pxs (the script) and NAME.out (the expected output);
# optional NAME.args holds extra praxo arguments, NAME.env lines of VAR=value,
# NAME.show the names of files the script writes: each is shown after the
# output under a line "==> FILE <==", so that NAME.out covers them too.
# NAME.needs lists programs (one a line) the case needs, such as Rscript: when
# one of them is not on PATH the case is skipped, not failed.
# With NAME.stdin present the script is given on standard input instead of
# as an argument. A nonzero exit status is shown as "==> exit status N <==".
# Each case runs in a fresh scratch folder holding a copy of the cases folder,
# so scripts may TAKE or write files by relative name.
# Set PRAXO_E2E_UPDATE=1 to rewrite the expected files from the actual output.
set -u
praxo=$(realpath "$1"); cases=$(realpath "$2"); shift 2
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for f in "$cases"/*.pxs; do [ -e "$f" ] && names+=("$(basename "$f" .pxs)"); done
fi
passed=0; failed=0; skipped=0
for name in "${names[@]}"; do
  if [ -f "$cases/$name.needs" ]; then
    missing=""
    while read -r program; do
      [ -n "$program" ] || continue
      command -v "$program" > /dev/null 2>&1 || missing="$missing $program"
    done < "$cases/$name.needs"
    if [ -n "$missing" ]; then
      skipped=$((skipped + 1))
      echo "SKIPPED: $name (needs$missing)"
      continue
    fi
  fi
  scratch=$(mktemp -d)
  cp -r "$cases"/. "$scratch"/
  args=()
  [ -f "$cases/$name.args" ] && read -r -a args < "$cases/$name.args"
  envs=()
  [ -f "$cases/$name.env" ] && mapfile -t envs < <(sed "s#@SCRATCH@#$scratch#g" "$cases/$name.env")
  if [ -f "$cases/$name.stdin" ]; then
    (cd "$scratch" && env "${envs[@]}" timeout 120 "$praxo" "${args[@]}" < "$name.pxs" > "$scratch/.actual" 2>&1)
  else
    (cd "$scratch" && env "${envs[@]}" timeout 120 "$praxo" "${args[@]}" "$name.pxs" < /dev/null > "$scratch/.actual" 2>&1)
  fi
  rc=$?
  # Trace lines with elapsed wall-clock times vary from run to run: mask the times.
  sed -i -E 's/((TIME|[Tt]ime)[^:=]*[:=] *)[-+0-9.E]+/\1<time>/' "$scratch/.actual"
  [ "$rc" -ne 0 ] && echo "==> exit status $rc <==" >> "$scratch/.actual"
  if [ -f "$cases/$name.show" ]; then
    while read -r shown; do
      [ -n "$shown" ] || continue
      echo "==> $shown <==" >> "$scratch/.actual"
      cat "$scratch/$shown" >> "$scratch/.actual" 2>&1
    done < "$cases/$name.show"
  fi
  if [ "${PRAXO_E2E_UPDATE:-0}" = 1 ]; then cp "$scratch/.actual" "$cases/$name.out"; fi
  if diff -u "$cases/$name.out" "$scratch/.actual" > "$scratch/.diff"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $name"; cat "$scratch/.diff"
  fi
  rm -rf "$scratch"
done
echo "e2e: $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
