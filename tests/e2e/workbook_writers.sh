#!/usr/bin/env bash
# Runs that write one file at the same time keep each other's work:
# - 20 times two praxo runs started together, one writing range OUTX
#   (E1:E200), the other OUTY (F1:F200) of the same workbook: afterwards
#   both ranges hold all their values, the workbook's record of the cells
#   written names both, and no lock file or temporary is left beside it;
# - 5 times two runs appending 3000 long lines each to one text file
#   (@TEXT(..., 'a')): every line arrives whole, none is lost;
# - a workbook and a text file whose lock another process keeps: with
#   PRAXO_LOCK_WAIT=1 the run says so (message 48 naming the file, then
#   134), and the file is left as it was.
# Nothing here depends on how fast the machine is: the runs only have to
# end, and the lock holder holds until the test lets go.
#   workbook_writers.sh PRAXO XLSX_FIXTURE
set -u
praxo=$(realpath "$1"); fixture=$(realpath "$2")
tmp=$(mktemp -d)
holder=""
cleanup() {
  exec 4>&- 2> /dev/null
  [ -n "$holder" ] && kill "$holder" 2> /dev/null && wait "$holder" 2> /dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
cd "$tmp" || exit 1
fail=0
make_book() {
  python3 "$fixture" make book.xlsx 'sheet:S' 'A1=0' "name:OUTX=S!\$E\$1:\$E\$200" "name:OUTY=S!\$F\$1:\$F\$200" || exit 1
}
# writer RANGE OFFSET: a run writing the values OFFSET + 1 .. OFFSET + 200.
writer() {
  printf "MODEL:\nSETS: A /1..200/: X; ENDSETS\nDATA: @OLE('book.xlsx', '%s') = X; ENDDATA\n@FOR(A(I): X(I) = %s + I);\nEND\nTERSE\nGO\nQUIT\n" "$1" "$2"
}
writer OUTX 0 > wx.pxs
writer OUTY 1000 > wy.pxs
# The cells a workbook holds: E1..E200 must be 1..200, F1..F200 1001..1200.
check_book() {
  python3 - <<'PY'
import re, sys, zipfile
z = zipfile.ZipFile("book.xlsx")
sheet = z.read("xl/worksheets/sheet1.xml").decode()
cells = dict(re.findall(r'<c r="([A-Z]+[0-9]+)"[^>]*><v>([^<]*)</v></c>', sheet))
bad = [c for r in range(1, 201) for c, v in (("E%d" % r, r), ("F%d" % r, 1000 + r)) if cells.get(c) != str(v)]
record = re.search(r'<definedName name="_PraxoWritten"[^>]*>([^<]*)<', z.read("xl/workbook.xml").decode())
areas = sorted(record.group(1).split(",")) if record else []
if bad or areas != ["S!$E$1:$E$200", "S!$F$1:$F$200"]:
    print("cells wrong or missing: %d (first %s); record %s" % (len(bad), bad[:3], areas))
    sys.exit(1)
PY
}
for trial in $(seq 1 20); do
  make_book
  "$praxo" wx.pxs > ox.txt 2>&1 &
  a=$!
  "$praxo" wy.pxs > oy.txt 2>&1 &
  b=$!
  wait $a; sa=$?
  wait $b; sb=$?
  if [ $sa -ne 0 ] || [ $sb -ne 0 ] || grep -q 'Error Code' ox.txt oy.txt; then
    echo "FAIL: trial $trial: a run failed"; cat ox.txt oy.txt; fail=1; break
  fi
  if ! check_book; then echo "FAIL: trial $trial: a run's values were lost"; fail=1; break; fi
  if [ "$(ls -A | grep -c '^\.')" -ne 0 ]; then echo "FAIL: trial $trial: left beside:"; ls -A; fail=1; break; fi
done

# Two runs appending long lines to one text file at the same time.
appender() {
  printf "MODEL:\nSETS: A /1..3000/: X; ENDSETS\nDATA: @TEXT('log.txt', 'a') = @WRITEFOR(A(I): '%s line ', I, ' ', X(I), ' ', X(I), ' ', X(I), ' ', X(I), ' end', @NEWLINE(1)); ENDDATA\n@FOR(A(I): X(I) = I + 0.123456789);\nEND\nTERSE\nGO\nQUIT\n" "$1"
}
appender RUNA > ta.pxs
appender RUNB > tb.pxs
for trial in $(seq 1 5); do
  echo "first line" > log.txt
  "$praxo" ta.pxs > oa.txt 2>&1 &
  a=$!
  "$praxo" tb.pxs > ob.txt 2>&1 &
  b=$!
  wait $a; wait $b
  whole=$(grep -cE '^RUN[AB] line [0-9]+( [0-9]+\.123456789){4} end$' log.txt)
  lines=$(wc -l < log.txt)
  if [ "$whole" -ne 6000 ] || [ "$lines" -ne 6001 ] || [ "$(head -1 log.txt)" != "first line" ]; then
    echo "FAIL: append trial $trial: $whole whole lines of $lines"; grep -vE '^RUN[AB] line [0-9]+( [0-9]+\.123456789){4} end$' log.txt | head -5
    fail=1; break
  fi
  for run in RUNA RUNB; do
    if [ "$(grep "^$run " log.txt | cut -d' ' -f3 | tr '\n' ' ')" != "$(seq -s ' ' 1 3000) " ]; then
      echo "FAIL: append trial $trial: the lines of $run are not all there in their order"; fail=1
    fi
  done
done

# hold FILE: another process takes FILE's lock and keeps it until fd 4 closes.
hold() {
  rm -f held hold; mkfifo hold
  python3 -c 'import fcntl, sys
f = open(sys.argv[1], "a")
fcntl.flock(f, fcntl.LOCK_EX)
open("held", "w").close()
sys.stdin.read()' "$1" < hold &
  holder=$!
  exec 4> hold
  while [ ! -e held ]; do
    kill -0 "$holder" 2> /dev/null || { echo "FAIL: the lock holder did not start"; exit 1; }
    sleep 0.05
  done
}
let_go() { exec 4>&-; wait "$holder"; holder=""; }
# The workbook: its lock file beside it is held.
make_book
cp book.xlsx before.xlsx
hold .book.xlsx.lock
out=$(PRAXO_LOCK_WAIT=1 "$praxo" wx.pxs 2>&1)
let_go
expected=" [Error Code:   48]

  Unable to open file:
    book.xlsx (locked by another process: waited 1 second)


 [Error Code:  134]

  Unable to complete all output operations."
grep -qF -- "$expected" <<< "$out" || { echo "FAIL: no message 48 for the locked workbook"; echo "$out"; fail=1; }
cmp -s book.xlsx before.xlsx || { echo "FAIL: the locked workbook was changed"; fail=1; }
# Free again: the same run writes.
"$praxo" wx.pxs > /dev/null 2>&1
python3 "$fixture" dump book.xlsx | grep -q '^S!E200 n 200$' || { echo "FAIL: the freed workbook was not written"; fail=1; }
# The text file: the file itself is held.
echo "kept" > log.txt
hold log.txt
out=$(PRAXO_LOCK_WAIT=1 "$praxo" ta.pxs 2>&1)
let_go
grep -qF -- "    log.txt (locked by another process: waited 1 second)" <<< "$out" &&
  grep -q 'Error Code:   48' <<< "$out" || { echo "FAIL: no message 48 for the locked text file"; echo "$out"; fail=1; }
[ "$(cat log.txt)" = "kept" ] || { echo "FAIL: the locked text file was changed"; fail=1; }
[ $fail -eq 0 ] && echo "workbook_writers: passed"
exit $fail
