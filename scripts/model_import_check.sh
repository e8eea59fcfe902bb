#!/usr/bin/env bash
# Imports test-set models with RMPS and solves them with GO through praxo; the
# imported text is then saved, taken again and solved once more. Both
# objectives must match the set's optimal-objectives.txt to 1e-6 relative.
#   model_import_check.sh [--praxo PATH] [--timeout SECONDS] SET [NAME ...]
# SET is netlib or miplib3 (folders of tests/testdata). Without names every
# model of the set is checked, except the hard MIPLIB instances marked "*".
# Prints one line per model and a summary; exits 1 when any model failed.
set -u
here=$(cd "$(dirname "$0")" && pwd)
praxo="$here/../build/bin/praxo"
limit=900
while [ $# -gt 0 ]; do
  case "$1" in
    --praxo) praxo=$2; shift 2 ;;
    --timeout) limit=$2; shift 2 ;;
    *) break ;;
  esac
done
[ $# -ge 1 ] || { echo "usage: $0 [--praxo PATH] [--timeout SECONDS] SET [NAME ...]" >&2; exit 2; }
set_name=$1; shift
data="$here/../tests/testdata/$set_name"
[ -f "$data/optimal-objectives.txt" ] || { echo "no test set $set_name" >&2; exit 2; }
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  mapfile -t names < <(awk '!/^#/ && NF >= 2 && $3 != "*" { print $1 }' "$data/optimal-objectives.txt")
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The objective value GO printed, or empty.
objective_of() { sed -n 's/^ *Objective value: *//p' "$1" | tail -1; }
# True when a and b agree to 1e-6 relative (absolute near zero).
agrees() { awk -v a="$1" -v b="$2" 'BEGIN { d = a - b; if (d < 0) d = -d; m = b < 0 ? -b : b; if (m < 1) m = 1; exit !(d <= 1e-6 * m) }'; }

passed=0; failed=0
for name in "${names[@]}"; do
  optimal=$(awk -v n="$name" '$1 == n { print $2 }' "$data/optimal-objectives.txt")
  file="$data/$name.mps.gz"
  [ -f "$file" ] || file="$data/$name.mps"
  printf 'RMPS %s\nSET PRECIS 12\nTERSE\nGO\nSAVE %s\nQUIT\n' "$file" "$scratch/$name.prx" > "$scratch/import.pxs"
  printf 'TAKE %s\nSET PRECIS 12\nTERSE\nGO\nQUIT\n' "$scratch/$name.prx" > "$scratch/again.pxs"
  timeout "$limit" "$praxo" "$scratch/import.pxs" < /dev/null > "$scratch/import.out" 2>&1
  first=$(objective_of "$scratch/import.out")
  second=""
  if [ -s "$scratch/$name.prx" ]; then
    timeout "$limit" "$praxo" "$scratch/again.pxs" < /dev/null > "$scratch/again.out" 2>&1
    second=$(objective_of "$scratch/again.out")
  fi
  if [ -n "$first" ] && [ -n "$second" ] && agrees "$first" "$optimal" && agrees "$second" "$optimal"; then
    passed=$((passed + 1)); echo "ok      $name  $first  (saved text: $second, optimal $optimal)"
  else
    failed=$((failed + 1)); echo "FAILED  $name  imported: ${first:-none}  saved text: ${second:-none}  optimal: $optimal"
    grep -m 3 -A 3 "Error Code" "$scratch/import.out" "$scratch/again.out" 2>/dev/null | sed 's/^/        /'
  fi
  rm -f "$scratch/$name.prx"
done
echo "$set_name: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
