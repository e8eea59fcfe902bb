#!/usr/bin/env bash
# praxo in a copy of the build's bin/ and lib/ without its optional modules
# (the solver module libkorvasolvers.so beside the libraries, the chart
# module libpraxocharts.so beside praxo):
#  - a linear model still solves (it never needs the solver module);
#  - an integer and a nonlinear model each report message 191 with the
#    library's code 2060 and the module's full path at the solve, and so
#    does a matrix function (@DETERMINANT) where it is evaluated;
#  - a chart reports the chart module's full path and the engine's numbered
#    message for the failed chart call (329), and the session goes on;
#  - without the data links (libxlsxlink.so, libodbclink.so beside the
#    libraries) a workbook read reports the link's path and 30, a database
#    read the link's path and its numbered message, and a later model solves.
# With the modules put back, the same scripts solve and draw.
#   modules_missing.sh PRAXO SOLVER_MODULE CHART_MODULE
set -u
praxo=$(realpath "$1"); solvers=$(realpath "$2"); charts=$(realpath "$3")
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/bin" "$tmp/lib"
cp "$praxo" "$tmp/bin/praxo"
for l in "$(dirname "$solvers")"/*.so; do
  case $(basename "$l") in
    "$(basename "$solvers")" | libxlsxlink.so | libodbclink.so) ;;
    *) ln -s "$l" "$tmp/lib/$(basename "$l")" ;;
  esac
done
cat > "$tmp/links.pxs" <<'PXS'
MODEL:
SETS:
A /a1 a2/: X;
ENDSETS
CALC:
X = @OLE('calc.xlsx', 'VALS');
ENDCALC
END
GO
MODEL:
SETS:
S /s1 s2/: Y;
ENDSETS
CALC:
Y = @ODBC('TRANSPORT', 'S', 'Y');
ENDCALC
END
GO
MODEL:
MAX = x;
x <= 3;
END
TERSE
GO
QUIT
PXS
cp "$(dirname "$0")/module_uses.pxs" "$tmp/m.pxs"
cd "$tmp"
fail=0
out=$(bin/praxo m.pxs < /dev/null 2>&1)
expect() {  # expect COUNT TEXT: TEXT appears on COUNT lines
  local n; n=$(grep -cF -- "$2" <<< "$out")
  if [ "$n" -ne "$1" ]; then echo "expected $1 lines with '$2', found $n"; fail=1; fi
}
expect 1 "Objective value:                                  2.800000"
expect 3 "[Error Code:  191]"
expect 3 "The KORVA API returned the following error code:        2060"
expect 3 "A solver module of the library cannot be loaded: $tmp/lib/libkorvasolvers.so: cannot open shared object file"
expect 1 "praxo: charts cannot be drawn: $tmp/bin/libpraxocharts.so: cannot open shared object file"
expect 2 "[Error Code:  193]"  # no solution after each failed solve
expect 1 "[Error Code:  329]"
expect 6 "[Error Code:"
expect 0 "chart written"
[ "$fail" -eq 0 ] || echo "$out"
out=$(bin/praxo links.pxs < /dev/null 2>&1)
links_fail=$fail
expect 1 "The spreadsheet link cannot be loaded: $tmp/lib/libxlsxlink.so: cannot open shared object file"
expect 1 "The database link cannot be loaded: $tmp/lib/libodbclink.so: cannot open shared object file"
expect 1 "[Error Code:   30]"
expect 2 "[Error Code:"
expect 1 "Objective value:                                  3.000000"
[ "$fail" -eq "$links_fail" ] || echo "$out"
ln -s "$solvers" lib/libkorvasolvers.so
ln -s "$charts" bin/libpraxocharts.so
out=$(bin/praxo m.pxs < /dev/null 2>&1)
modules_fail=$fail
expect 0 "Error Code"
expect 1 "Objective value:                                  2.000000"
expect 1 "det -2"
expect 1 "praxo: chart written to m-chart-1.png"
[ "$fail" -eq "$modules_fail" ] || echo "$out"
[ "$fail" -eq 0 ] && echo "modules_missing: 3 runs passed"
exit "$fail"
