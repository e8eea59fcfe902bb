#!/usr/bin/env bash
# An @ODBC read of a SQLite database that another process (started by the
# test) holds locked: after the driver's busy timeout (1 s here, the data
# source's Timeout) message 38 says that the table could not be read because
# the database is locked, not that the table does not exist; an export into
# it says that the table could not be written; the session goes on and
# solves the next model. A table that is not there is still reported as not
# found. Skipped (77) without the SQLite ODBC driver or sqlite3.
#   database_locked.sh PRAXO
set -u
praxo=$(realpath "$1")
tmp=$(mktemp -d)
holder=""
cleanup() {
  exec 4>&- 2> /dev/null
  [ -n "$holder" ] && kill "$holder" 2> /dev/null && wait "$holder" 2> /dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
driver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so
if [ ! -e "$driver" ] || ! command -v sqlite3 > /dev/null; then
  echo "SKIPPED: database_locked (no SQLite ODBC driver or sqlite3)"; exit 77
fi
waits=$((300 * ${PRAXO_TEST_SLOWDOWN:-1}))
printf '[SQLite3]\nDriver=%s\n' "$driver" > "$tmp/odbcinst.ini"
printf '[LOCKED]\nDriver=%s\nDatabase=%s/locked.db\nTimeout=1000\n' "$driver" "$tmp" > "$tmp/odbc.ini"
sqlite3 "$tmp/locked.db" 'CREATE TABLE S (NAME TEXT PRIMARY KEY, X REAL); INSERT INTO S VALUES (1, 5);'
export ODBCSYSINI=$tmp ODBCINI=$tmp/odbc.ini
read_table() { printf "MODEL:\nSETS:\nS /1/: X;\nENDSETS\nCALC:\nX = @ODBC( 'LOCKED', '%s', 'X');\nENDCALC\nEND\nTERSE\nGO\n" "$1"; }
write_table() { printf "MODEL:\nSETS:\nS /1/: X;\nENDSETS\nDATA:\n@ODBC( 'LOCKED', 'S', 'NAME', 'X') = S, X;\nENDDATA\nMAX = X( 1);\nX( 1) <= 3;\nEND\nTERSE\nGO\n"; }
good_model='MODEL:\nMAX = 2 * X + 3 * Y;\nX + Y <= 4;\nX <= 3;\nEND\nGO\nQUIT\n'
# Another process takes the write lock and keeps it while its input stays open.
mkfifo "$tmp/lock"
sqlite3 "$tmp/locked.db" < "$tmp/lock" > /dev/null 2>&1 &
holder=$!
exec 4> "$tmp/lock"
printf 'BEGIN EXCLUSIVE;\nINSERT INTO S VALUES (2, 6);\n' >&4
locked=false
for _ in $(seq 1 "$waits"); do
  sqlite3 "$tmp/locked.db" 'SELECT COUNT(*) FROM S;' > /dev/null 2>&1 || { locked=true; break; }
  sleep 0.2
done
$locked || { echo "FAIL: the database was not locked"; exit 1; }
out=$( (read_table S; write_table; printf "$good_model") | (cd "$tmp" && timeout 300 "$praxo") 2>&1)
exec 4>&-
wait "$holder"
holder=""
fail=0
grep -q 'Error Code:   38' <<< "$out" && grep -qx '  Table S could not be read: the database is locked or busy.' <<< "$out" ||
  { echo "FAIL: no message 38 saying the database is locked"; fail=1; }
grep -qx '  Table S could not be written: the database is locked or busy.' <<< "$out" ||
  { echo "FAIL: no message saying the locked table could not be written"; fail=1; }
grep -q 'not found' <<< "$out" && { echo "FAIL: the locked table was reported as not found"; fail=1; }
grep -q 'Objective value: *12.00000' <<< "$out" || { echo "FAIL: the next model was not solved"; fail=1; }
# Unlocked: a table that is not there is not found, the one that is is read.
out2=$( (read_table T; read_table S; printf "$good_model") | (cd "$tmp" && timeout 300 "$praxo") 2>&1)
grep -qx '  Table T not found in the data source.' <<< "$out2" || { echo "FAIL: a missing table was not reported"; fail=1; }
[ "$(grep -c 'Error Code' <<< "$out2")" -eq 1 ] || { echo "FAIL: the unlocked table was not read"; fail=1; }
if [ $fail -ne 0 ]; then echo "$out"; echo "$out2"; exit 1; fi
echo "database_locked: passed"
