#!/usr/bin/env bash
# A long objective is generated in parts on the threads: with NTHRDS 4 its
# structural analysis runs in four member ranges of its outer sum (the first
# as "expression 1", the others as "expression 1 part P of 4") and its
# scalarization too ("row 1 part P of 4"); with NTHRDS 1 nothing is split. The report (but for its run time) and the
# optimum are the same at 1 and 4 threads.
#   objective_parts.sh PRAXO
set -u
praxo=$(realpath "$1")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cat > "$tmp/model.pxs" <<'PXS'
MODEL:
SETS:
 SRC /1..80/: SUPPLY;
 DST /1..70/: DEMAND;
 ROUTE( SRC, DST): COST, X;
ENDSETS
CALC:
@FOR( DST( J): DEMAND( J) = 10 + @MOD( 17 * J, 41));
@FOR( SRC( I): SUPPLY( I) = 40 + @MOD( 13 * I, 11));
@FOR( ROUTE( I, J): COST( I, J) = 1 + @MOD( 7 * I + 31 * J, 97));
ENDCALC
MIN = @SUM( ROUTE( I, J) | @MOD( I + J, 7) #NE# 0: COST( I, J) * X( I, J) + 0.25 * COST( I, J))
      + @SUM( SRC( I): SUPPLY( I) * X( I, 1));
@FOR( SRC( I): @SUM( DST( J): X( I, J)) <= SUPPLY( I));
@FOR( DST( J): @SUM( SRC( I): X( I, J)) >= DEMAND( J));
END
TERSE
GO
QUIT
PXS
cd "$tmp" || exit 1
for threads in 1 4; do
    printf 'SET NTHRDS %s\nFREEZE\nQUIT\n' "$threads" > freeze.pxs
    rm -f PRAXO.CNF
    "$praxo" freeze.pxs > /dev/null 2>&1
    PRAXO_19_CNF_FILE="$tmp/PRAXO.CNF" PRAXO_STAGE_TIMES=1 "$praxo" model.pxs 2> "err$threads" |
        grep -v "Elapsed runtime seconds" > "out$threads"
done
if ! cmp -s out1 out4; then
    echo "the report differs between 1 and 4 threads:"
    diff out1 out4
    exit 1
fi
if ! grep -q "Global optimal solution found" out4 || ! grep -q "Objective value:" out4; then
    echo "no optimum:"
    cat out4
    exit 1
fi
# No more threads start than the processors praxo may run on: on fewer than
# four the objective is split into as many parts as there are processors.
parts=$(nproc)
[ "$parts" -gt 4 ] && parts=4
if [ "$parts" -lt 2 ]; then
    echo "objective in parts: one processor, nothing to split; skipped"
    exit 0
fi
last=$((parts - 1))
for part in $(seq 1 "$parts"); do
    expression="    expression 1 part $part of $parts on [0-$last]"
    [ "$part" = 1 ] && expression="    expression 1 on [0-$last]"
    for stage in "$expression" "  row 1 part $part of $parts on [0-$last]"; do
        if ! grep -Eq "^stage $stage +wall" err4; then
            echo "4 threads on $parts processors: no line for '$stage' in:"
            cat err4
            exit 1
        fi
    done
done
if grep -q " part " err1; then
    echo "1 thread: a stage ran in parts:"
    grep " part " err1
    exit 1
fi
echo "objective in parts: ok"
