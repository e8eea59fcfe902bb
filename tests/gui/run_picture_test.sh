#!/usr/bin/env bash
# Solver | Picture | Unpermuted under a virtual X server: praxo-gui generates
# a model of 3 rows and 4 columns and opens its matrix picture, whose large
# cells show the coefficients with the row and variable names beside them.
# Exit 77 (skipped) without xvfb-run.
#   run_picture_test.sh PRAXO_GUI DATA_DIR OUT_DIR
set -u
prog=$1 data=$2 out=$3
. "$(dirname "$0")/menu_solve_session.sh"
export PRAXO_GUI_SOLVE_COMMAND=picture
menu_solve_run "$prog" "$data" "$out" picture_small.prx 30 no
expect solve_check.txt "picture_title=Praxo Matrix Picture - picture_small (Unpermuted)"
expect solve_check.txt "picture_cells=12"
expect solve_check.txt "picture_values=2 1 1 3 1 -1 -1 1 2 1 1 -1"
expect solve_check.txt "picture_labels=1,X1"
menu_solve_finish "the matrix picture opened from the Solver menu"
