#!/usr/bin/env bash
# praxo in a copy of the build's bin/ and lib/ without its optional modules
# (the solver module libkorvasolvers.so beside the libraries, the chart
# module libpraxocharts.so beside praxo):
#  - a linear model still solves (it never needs the solver module);
#  - an integer and a nonlinear model each report message 191 with the
#    library's code 2060 and the module's full path at the solve, and so
#    does a matrix function (@DETERMINANT) where it is evaluated;
#  - a chart reports the chart module's full path and the engine's numbered
#    message for the failed chart call (329), and the session goes on.
# With the modules put back, the same scripts solve and draw.
#   modules_missing.sh PRAXO SOLVER_MODULE CHART_MODULE
set -u
praxo=$(realpath "$1"); solvers=$(realpath "$2"); charts=$(realpath "$3")
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/bin" "$tmp/lib"
cp "$praxo" "$tmp/bin/praxo"
for l in "$(dirname "$solvers")"/*.so; do
  [ "$l" = "$solvers" ] || ln -s "$l" "$tmp/lib/$(basename "$l")"
done
cat > "$tmp/m.pxs" <<'PXS'
MODEL:
MAX = x + y;
x + 2*y <= 4;
3*x + y <= 6;
END
TERSE
GO
MODEL:
MAX = x + y;
x + 2*y <= 4;
3*x + y <= 6;
@GIN(x); @GIN(y);
END
GO
MODEL:
MIN = (x - 1)^2 + @EXP(y);
x + y >= 1;
END
GO
MODEL:
SETS:
 R /1..2/; C /A B/;
 RC(R, C): M;
ENDSETS
DATA:
 M = 1 2 3 4;
ENDDATA
CALC:
 D = @DETERMINANT( M);
 @WRITE( 'det ', D, @NEWLINE( 1));
ENDCALC
END
GO
MODEL:
SETS:
P /A B/: MADE;
ENDSETS
DATA:
MADE = 5 20;
ENDDATA
CALC:
@CHARTBAR( 'Output', 'Product', 'Units', 'Made', MADE);
ENDCALC
END
GO
QUIT
PXS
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
ln -s "$solvers" lib/libkorvasolvers.so
ln -s "$charts" bin/libpraxocharts.so
out=$(bin/praxo m.pxs < /dev/null 2>&1)
expect 0 "Error Code"
expect 1 "Objective value:                                  2.000000"
expect 1 "det -2"
expect 1 "praxo: chart written to m-chart-1.png"
if [ "$fail" -eq 0 ]; then echo "modules_missing: 2 runs passed"; else echo "$out"; fi
exit "$fail"
