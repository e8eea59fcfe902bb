#!/usr/bin/env bash
# The database link against a throwaway PostgreSQL server through psqlODBC:
# a cluster in a temporary folder, listening on 127.0.0.1 at a random port,
# with a random password made for this run (given to praxo with DBPWD and
# checked never to appear in its output); the server stops at the end.
# Skipped (exit 77) without the server, the driver, or root to run initdb as
# the postgres user.
#   run.sh PRAXO      (PRAXO_E2E_UPDATE=1 rewrites case.out)
set -u
here=$(cd "$(dirname "$0")" && pwd)
praxo=$(realpath "$1")
skip() { echo "SKIPPED: $1"; exit 77; }
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
driver=/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so
[ -n "$bin" ] && [ -x "$bin/initdb" ] || skip "no PostgreSQL server (scripts/setup.sh installs postgresql)"
[ -e "$driver" ] || skip "no psqlODBC driver (scripts/setup.sh installs odbc-postgresql)"
{ [ "$(id -u)" -eq 0 ] && id postgres > /dev/null 2>&1; } || skip "initdb needs root and the postgres user"

dir=$(mktemp -d)
chmod 755 "$dir"
mkdir "$dir/pg" && chown postgres "$dir/pg" && chmod 700 "$dir/pg"
password=$(head -c 24 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 20)
printf '%s\n' "$password" > "$dir/pg/pw" && chown postgres "$dir/pg/pw" && chmod 600 "$dir/pg/pw"
stop() {
  runuser -u postgres -- "$bin/pg_ctl" -D "$dir/pg/data" -m immediate stop > /dev/null 2>&1
  rm -rf "$dir"
}
trap stop EXIT
runuser -u postgres -- "$bin/initdb" -D "$dir/pg/data" -U postgres -A scram-sha-256 --pwfile="$dir/pg/pw" \
  > "$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log"; exit 1; }
# A random port; another one when it is taken.
started=0
for attempt in 1 2 3 4 5; do
  port=$((20000 + RANDOM % 20000))
  if runuser -u postgres -- "$bin/pg_ctl" -D "$dir/pg/data" -w -l "$dir/pg/log" \
       -o "-c listen_addresses=127.0.0.1 -p $port -k $dir/pg" start > /dev/null 2>&1; then
    started=1
    break
  fi
done
[ "$started" -eq 1 ] || { cat "$dir/pg/log"; exit 1; }
PGPASSWORD=$password psql -q -X -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$port" -U postgres -d postgres \
  -f "$here/schema.sql" > "$dir/psql.log" 2>&1 || { cat "$dir/psql.log"; exit 1; }

printf '[PSQL]\nDriver=%s\n' "$driver" > "$dir/odbcinst.ini"
printf '[TRANSPORT]\nDriver=%s\nServername=127.0.0.1\nPort=%s\nDatabase=postgres\n' "$driver" "$port" > "$dir/odbc.ini"
sed "s/@PASSWORD@/$password/" "$here/case.pxs" > "$dir/case.pxs"
(cd "$dir" && ODBCSYSINI="$dir" ODBCINI="$dir/odbc.ini" timeout 120 "$praxo" case.pxs < /dev/null > actual 2>&1)
rm -f "$dir/case.pxs"
sed -i -E 's/((TIME|[Tt]ime)[^:=]*[:=] *)[-+0-9.E]+/\1<time>/' "$dir/actual"
if grep -q "$password" "$dir/actual"; then
  echo "FAILED: the password appears in the output"
  exit 1
fi
if [ "${PRAXO_E2E_UPDATE:-0}" = 1 ]; then cp "$dir/actual" "$here/case.out"; fi
diff -u "$here/case.out" "$dir/actual" || { echo "FAILED: postgresql"; exit 1; }
echo "postgresql: passed"
