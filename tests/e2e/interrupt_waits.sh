#!/usr/bin/env bash
# Ctrl-C (SIGINT, sent by the test) while praxo waits on work that does not
# end by itself: the work stops with message 73, praxo goes on and solves the
# next model, and nothing that praxo started stays behind.
#   interrupt_waits.sh PRAXO CASE
# CASE is one of:
#   solve      a long MIP solve (a market split problem: binary columns whose
#              weighted sums must meet the targets exactly)
#   solve_twice
#              the same solve, and a second Ctrl-C as soon as the solver
#              shows that it stops: the second belongs to that stop (no
#              second message, the session goes on)
#   nlp_multistart
#              a nonconvex nonlinear model solved from 1000 start points
#   lp_solve   a linear program of the public test set that the simplex takes
#              seconds over (dfl001): 73, then no verdict on the model (no
#              optimum: the solve stopped there)
#   qp_solve   a convex QP of 1200 columns with a dense quadratic part (its
#              barrier runs for seconds): 73, then no verdict on the model
#   global_search
#              a nonconvex QP of 200 columns in a box under the global
#              search, whose relaxation's linear programs (one box's bound
#              and the narrowing of its columns) run for minutes
#   calc_loop  a CALC loop of 400 million steps
#   gen_listing
#              GEN of a model of 100,000 rows (a listing of a minute)
#   r_command  an R command that never ends (@RCMD); needs Rscript and the R
#              bridge beside praxo, else skipped (77)
#   odbc_lock  an @ODBC read of a database that another process holds
#              locked; needs the SQLite ODBC driver and sqlite3, else skipped
#   file_pipe  @FILE of a named pipe that nobody writes (its open waits for
#              the writer)
#   file_pipe_half_line
#              @FILE of a named pipe whose writer sends half a line and
#              keeps it open (the read waits for the rest)
#   prompt     praxo waiting for its next command: the run ends with exit
#              status 130 at once, while the pipe it reads stays open
#   prompt_after_lp, prompt_after_mip, prompt_after_minlp
#              the same after a linear, an integer (its solver runs threads)
#              or an integer nonlinear model was solved (a solver must leave
#              Ctrl-C to praxo, and the wait for the next line must end
#              however a solver left the signal's handling)
set -u
praxo=$(realpath "$1")
case_name=$2
tmp=$(mktemp -d)
holder=""
cleanup() {
  exec 3>&- 4>&- 2> /dev/null
  [ -n "$holder" ] && kill "$holder" 2> /dev/null && wait "$holder" 2> /dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
waits=$((300 * ${PRAXO_TEST_SLOWDOWN:-1}))
good_model='MODEL:\nMAX = 2 * X + 3 * Y;\nX + Y <= 4;\nX <= 3;\nEND\nGO\nQUIT\n'

# Waits (0.2 s steps, at most $waits) until the command given succeeds.
wait_for() {
  for _ in $(seq 1 "$waits"); do
    "$@" && return 0
    sleep 0.2
  done
  return 1
}
praxo_child() { pgrep -P "$pid" > /dev/null; }
alive() { [ -n "$(ps -o stat= -p "$1" 2> /dev/null | grep -v Z)" ]; }

commands=""
ready=(grep -q 'Compiling model' "$tmp/out")
case $case_name in
  solve | solve_twice)
    commands='MODEL:\nSETS:\nC /1..36/: X;\nR /1..5/: T;\nM( R, C): A;\nENDSETS\nCALC:\n'
    commands+='@FOR( M( I, J): A( I, J) = @FLOOR( 100 * @RAND( I * 0.013 + J * 0.0271)));\n'
    commands+='@FOR( R( I): T( I) = @FLOOR( @SUM( C( J): A( I, J)) / 2));\nENDCALC\n'
    commands+='MIN = @SUM( C( J): X( J));\n@FOR( R( I): @SUM( C( J): A( I, J) * X( J)) = T( I));\n'
    commands+='@FOR( C( J): @BIN( X( J)));\nEND\nTERSE\nGO\n'
    ready=(grep -q 'Solving' "$tmp/out")
    ;;
  nlp_multistart)
    commands='SET MULTIS 1000\nMODEL:\nMIN = X ^ 4 - 4 * X ^ 2 + X + @SIN( 5 * X);\n@BND( -3, X, 3);\nEND\nTERSE\nGO\n'
    ready=(grep -q 'Solving' "$tmp/out")
    ;;
  lp_solve)
    gzip -dc "$(dirname "$0")/../testdata/netlib/dfl001.mps.gz" > "$tmp/dfl001.mps"
    commands="SOLVERLOG $tmp/lp.log\nRMPS $tmp/dfl001.mps\nTERSE\nGO\n"
    # Ctrl-C once the simplex has run a thousand of its 20,000 iterations
    # (its log says so), whatever the machine's speed: a stop there used to
    # be followed by CLP's clean-up of the presolved model, run to the end.
    simplex_under_way() { grep -qE '^Clp0006I [0-9]{4,} ' "$tmp/lp.log" 2> /dev/null; }
    ready=(simplex_under_way)
    ;;
  qp_solve)
    commands='MODEL:\nSETS:\nS /1..1200/: X;\nENDSETS\n'
    commands+='MIN = @SUM( S( I): X( I)^2 - X( I)) + @SUM( S( I): @SUM( S( J) | J #GT# I: 0.001 * @SIN( I * J) * X( I) * X( J)));\n'
    commands+='@SUM( S( I): @SIN( I) * X( I)) <= 10;\n@SUM( S( I): X( I)) >= 600;\nEND\nTERSE\nGO\n'
    ready=(grep -q 'Solving' "$tmp/out")
    ;;
  global_search)
    commands='SET GLOBAL 1\nMODEL:\nSETS:\nS /1..200/: X;\nENDSETS\n'
    commands+='MIN = @SUM( S( I): @SUM( S( J) | J #GT# I: 10 * @SIN( I * J + 0.5) * X( I) * X( J))) + @SUM( S( I): 5 * @COS( 3 * I) * X( I));\n'
    commands+='@FOR( S( I): @BND( 0, X( I), 1));\nEND\nTERSE\nGO\nSET GLOBAL 0\n'
    ready=(grep -q 'Solving' "$tmp/out")
    ;;
  calc_loop)
    commands='MODEL:\nSETS:\nS /1..20000/;\nENDSETS\nCALC:\nT = 0;\n@FOR( S( I): @FOR( S( J): T = T + 1));\nENDCALC\nEND\nTERSE\nGO\n'
    ;;
  gen_listing)
    commands='MODEL:\nSETS:\nS /1..100000/: X;\nENDSETS\nMAX = @SUM( S( I): X( I));\n'
    commands+='@FOR( S( I): [R] X( I) + X( @WRAP( I + 1, 100000)) <= I);\nEND\nTERSE\nGEN\n'
    ready=(grep -q '^ \[R_1\]' "$tmp/out")
    ;;
  r_command)
    if ! command -v Rscript > /dev/null || [ ! -e "$(dirname "$praxo")/libpraxr1.so" ]; then
      echo "interrupt_waits r_command: skipped (no Rscript or R bridge)"; exit 77
    fi
    commands="MODEL:\nCALC:\n@RCMD( 'while (TRUE) {}');\nENDCALC\nEND\nTERSE\nGO\n"
    ready=(praxo_child)
    ;;
  odbc_lock)
    driver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so
    if [ ! -e "$driver" ] || ! command -v sqlite3 > /dev/null; then
      echo "interrupt_waits odbc_lock: skipped (no SQLite ODBC driver or sqlite3)"; exit 77
    fi
    printf '[SQLite3]\nDriver=%s\n' "$driver" > "$tmp/odbcinst.ini"
    printf '[LOCKED]\nDriver=%s\nDatabase=%s/locked.db\n' "$driver" "$tmp" > "$tmp/odbc.ini"
    sqlite3 "$tmp/locked.db" 'CREATE TABLE S (NAME TEXT PRIMARY KEY, X REAL); INSERT INTO S VALUES (1, 5);'
    export ODBCSYSINI=$tmp ODBCINI=$tmp/odbc.ini
    # Another process takes the write lock and keeps it while its input
    # stays open.
    mkfifo "$tmp/lock"
    sqlite3 "$tmp/locked.db" < "$tmp/lock" > /dev/null 2>&1 &
    holder=$!
    exec 4> "$tmp/lock"
    printf 'BEGIN EXCLUSIVE;\nINSERT INTO S VALUES (2, 6);\n' >&4
    locked() { ! sqlite3 "$tmp/locked.db" 'SELECT COUNT(*) FROM S;' > /dev/null 2>&1; }
    wait_for locked || { echo "FAIL: the database was not locked"; exit 1; }
    commands="MODEL:\nSETS:\nS /1/: X;\nENDSETS\nCALC:\nX = @ODBC( 'LOCKED', 'S', 'X');\nENDCALC\nEND\nTERSE\nGO\n"
    ;;
  file_pipe | file_pipe_half_line)
    mkfifo "$tmp/members"
    if [ "$case_name" = file_pipe_half_line ]; then
      (exec 5> "$tmp/members"; printf 'A B' >&5; exec sleep 600) &
      holder=$!
    fi
    commands="MODEL:\nSETS:\nS /@FILE( members)/: X;\nENDSETS\nMAX = @SUM( S: X);\nEND\nTERSE\nGO\n"
    ;;
  prompt)
    ready=(grep -q 'KORVA API' "$tmp/out")
    ;;
  prompt_after_lp)
    commands='MODEL:\nMAX = 2 * X + 3 * Y;\nX + Y <= 4;\nX <= 3;\nEND\nTERSE\nGO\n'
    ready=(grep -q 'Objective value' "$tmp/out")
    ;;
  prompt_after_mip)
    commands='MODEL:\nMAX = 2 * X + 3 * Y;\nX + Y <= 4.5;\nX <= 3;\n@GIN( X); @GIN( Y);\nEND\nTERSE\nGO\n'
    ready=(grep -q 'Objective value' "$tmp/out")
    ;;
  prompt_after_minlp)
    commands='MODEL:\nMIN = ( X - 2.6) ^ 2 + @SIN( X);\n@GIN( X);\n@BND( 0, X, 10);\nEND\nTERSE\nGO\n'
    ready=(grep -q 'Objective value' "$tmp/out")
    ;;
  *) echo "unknown case $case_name"; exit 2 ;;
esac

mkfifo "$tmp/in"
(cd "$tmp" && exec stdbuf -oL "$praxo" < "$tmp/in" > "$tmp/out" 2>&1) &
pid=$!
exec 3> "$tmp/in"
printf "$commands" >&3
wait_for "${ready[@]}" || { echo "FAIL: the work did not start"; cat "$tmp/out"; kill -9 $pid; exit 1; }
children=$(pgrep -P $pid | tr '\n' ' ')
sleep 1
kill -INT $pid
if [ "$case_name" = solve_twice ]; then
  stopping() { grep -q '^ Interrupting in callback' "$tmp/out"; }
  for _ in $(seq 1 $((100 * waits))); do stopping && break; sleep 0.002; done
  kill -INT $pid
fi
at_prompt=false
case $case_name in prompt*) at_prompt=true ;; esac
$at_prompt || printf "$good_model" >&3
# At a prompt the pipe stays open: only Ctrl-C can end the wait for input.
$at_prompt || exec 3>&-
for _ in $(seq 1 "$waits"); do
  kill -0 $pid 2> /dev/null || break
  sleep 0.2
done
exec 3>&-
if kill -0 $pid 2> /dev/null; then kill -9 $pid; echo "FAIL: praxo did not end"; cat "$tmp/out"; exit 1; fi
wait $pid
rc=$?
fail=0
if $at_prompt; then
  [ $rc -eq 130 ] || { echo "FAIL: praxo ended with $rc, not 130"; fail=1; }
else
  [ $rc -eq 0 ] || { echo "FAIL: praxo ended with $rc"; fail=1; }
  grep -q 'Error Code:   73' "$tmp/out" && grep -qx '  A user interrupt occurred.' "$tmp/out" ||
    { echo "FAIL: no message 73"; fail=1; }
  # A solve stopped through the solver's callback says so first.
  case $case_name in
    solve | solve_twice | nlp_multistart | global_search)
      grep -qx ' Interrupting in callback ...' "$tmp/out" || { echo "FAIL: no interrupt notice"; fail=1; } ;;
  esac
  # One stop, one message.
  [ "$(grep -c 'Error Code:   73' "$tmp/out")" -eq 1 ] || { echo "FAIL: message 73 more than once"; fail=1; }
  # A listing stopped part way says so.
  case $case_name in
    gen_listing)
      grep -qx '<...truncated...>' "$tmp/out" || { echo "FAIL: no truncation line"; fail=1; }
      grep -q '^ \[R_100000\]' "$tmp/out" && { echo "FAIL: the listing ran to its end"; fail=1; } ;;
  esac
  # A stopped solve has no verdict on the model (it is not locally infeasible).
  grep -q 'Error Code:  201' "$tmp/out" && { echo "FAIL: a verdict after the interrupt"; fail=1; }
  # A stopped LP or QP stops there: no optimum of the interrupted model (the
  # next model's is the one optimum), which only a solve that went on to its
  # end would report.
  case $case_name in
    lp_solve | qp_solve)
      [ "$(grep -c 'optimal solution found' "$tmp/out")" -le 1 ] ||
        { echo "FAIL: the interrupted solve went on to an optimum"; fail=1; } ;;
  esac
  grep -q 'Objective value: *12.00000' "$tmp/out" || { echo "FAIL: the next model was not solved"; fail=1; }
fi
for child in $children; do
  alive "$child" && { echo "FAIL: process $child that praxo started is still running"; kill -9 "$child"; fail=1; }
done
if [ $fail -ne 0 ]; then cat "$tmp/out"; exit 1; fi
echo "interrupt_waits $case_name: passed"
