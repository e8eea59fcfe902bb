#!/usr/bin/env bash
# Script lines as praxo reads them: a script of more than one read-ahead
# block (64 KiB), whose lines cross the blocks' edges, with tabs between
# words and CR LF line ends, runs as the same script with blanks and LF
# does, and the model it enters has the data it gives.
#   script_lines.sh PRAXO
set -u
praxo=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

n=30000
{
  printf 'SET TERSEO 1\nMODEL:\nSETS:\n S /1..%d/: C, X;\nENDSETS\nDATA:\nC =\n' "$n"
  awk -v n="$n" 'BEGIN { for (i = 1; i <= n; ++i) printf "%d%s", (i * 37) % 1000 + 1, (i % 13 == 0 ? "\n" : "\t \t") }'
  printf ';\nENDDATA\nMIN = @SUM( S( I): C( I) * X( I));\n@FOR( S( I):\tX( I) >= 1);\nEND\nGO\nQUIT\n'
} > tabs.txt
sed 's/$/\r/' tabs.txt > tabs.pxs
tr '\t' ' ' < tabs.txt > blanks.pxs
expected=$(awk -v n="$n" 'BEGIN { s = 0; for (i = 1; i <= n; ++i) s += (i * 37) % 1000 + 1; print s }')

status=0
if [ "$(stat -c %s tabs.pxs)" -le 131072 ]; then
  echo "the script is not longer than two read-ahead blocks"
  status=1
fi
# (the run's elapsed seconds aside)
"$praxo" tabs.pxs 2>&1 | grep -v "Elapsed runtime" > tabs.out
"$praxo" blanks.pxs 2>&1 | grep -v "Elapsed runtime" > blanks.out
if ! cmp -s tabs.out blanks.out; then
  echo "tabs and CR LF read otherwise than blanks and LF:"
  diff tabs.out blanks.out | head -20
  status=1
fi
objective=$(awk '/Objective value:/ { printf "%.0f", $3 }' blanks.out)
if [ "$objective" != "$expected" ]; then
  echo "the objective is not $expected:"
  head -30 blanks.out
  status=1
fi
exit $status
