#!/usr/bin/env bash
# With PRAXO_STAGE_TIMES set, a generation writes one line per stage to
# standard error (wall, processor and own-thread seconds, cores) and prints
# the same on standard output as without it; unset, nothing goes to
# standard error.
#   stage_times.sh PRAXO
set -u
praxo=$(realpath "$1")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cat > "$tmp/model.pxs" <<'PXS'
MODEL:
SETS:
 S /1..3/: X;
ENDSETS
MIN = @SUM( S( I): I * X( I));
@FOR( S( I): X( I) >= I);
END
TERSE
STATS
QUIT
PXS
cd "$tmp" || exit 1
for threads in 1 4; do
    printf 'SET NTHRDS %s\nFREEZE\nQUIT\n' "$threads" > freeze.pxs
    rm -f PRAXO.CNF
    "$praxo" freeze.pxs > /dev/null 2>&1
    PRAXO_19_CNF_FILE="$tmp/PRAXO.CNF" "$praxo" model.pxs > plain.out 2> plain.err
    PRAXO_19_CNF_FILE="$tmp/PRAXO.CNF" PRAXO_STAGE_TIMES=1 "$praxo" model.pxs > timed.out 2> timed.err
    if ! cmp -s plain.out timed.out; then
        echo "threads $threads: standard output differs with the stage times"
        diff plain.out timed.out
        exit 1
    fi
    if [ -s plain.err ]; then
        echo "threads $threads: standard error written without PRAXO_STAGE_TIMES:"
        cat plain.err
        exit 1
    fi
    for stage in compile prepare "structural analysis" "    expression 1 on" "  symbolic runs" "  merge" \
        compaction scalarization "  objective row" "  library: reading" "  library: runs of rows" "  library: matrix, code" \
        "library load" read-back "generation and load"; do
        if ! grep -Eq "^stage $stage +.*wall +[0-9.]+ s  cpu +[0-9.]+ s  cores +[0-9.]+  own thread +[0-9.]+ s$" \
            timed.err; then
            echo "threads $threads: no line for the stage '$stage' in:"
            cat timed.err
            exit 1
        fi
    done
done
echo "stage times: ok"
