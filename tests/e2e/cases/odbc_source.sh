# Private ODBC data sources for the database cases, in the current folder:
#   bash odbc_source.sh DSN SQLFILE [DSN SQLFILE ...]
# makes odbcinst.ini and odbc.ini (the case's .env points ODBCSYSINI and
# ODBCINI at them) and, per pair, the SQLite database DSN.db from SQLFILE.
set -e
driver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so
printf '[SQLite3]\nDriver=%s\n' "$driver" > odbcinst.ini
: > odbc.ini
while [ $# -ge 2 ]; do
  printf '[%s]\nDriver=%s\nDatabase=%s/%s.db\n' "$1" "$driver" "$PWD" "$1" >> odbc.ini
  sqlite3 "$1.db" < "$2"
  shift 2
done
