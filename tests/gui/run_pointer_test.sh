#!/usr/bin/env bash
# @POINTER in the desktop program under a virtual X server: a DATA input
# from pointer 1 reads zeros and an output to pointer 2 after the solve
# writes nothing; neither gives a message. Exit 77 (skipped) without xvfb-run.
#   run_pointer_test.sh PRAXO_GUI DATA_DIR OUT_DIR
set -u
prog=$1 data=$2 out=$3
. "$(dirname "$0")/menu_solve_session.sh"
menu_solve_run "$prog" "$data" "$out" pointer.prx 30 no
[ -s report.txt ] || fail "no report window after the run"
grep -q "^  Global optimal solution found." report.txt || fail "the report shows no solve status"
grep -Eq "^ +X +5\.000000" report.txt || fail "X is not 5: the pointer input was not zero"
grep -Eq "^ +Y +0\.000000" report.txt || fail "Y is not 0"
grep -q "Error Code" report.txt app.log 2> /dev/null && fail "an error message was shown"
menu_solve_finish "@POINTER reads zeros and writes nothing in the desktop program"
