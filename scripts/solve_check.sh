#!/usr/bin/env bash
# The longer run of the self-checking solve test: N random models (default
# 5000) solved through praxo, every answer checked from the solution report.
#   scripts/solve_check.sh [N] [SEED] [more solve_check options]
# e.g. scripts/solve_check.sh 5000 7 --jobs 4 (with 250 chance-constrained
# programs; --chance N for another number, --big-m N for the models with
# big-M rows, 500 by default; --nonsmooth N for the nonlinear models with
# nonsmooth terms, 500 by default; --unbounded N for the models with log and
# exp terms, unbounded or look-alikes, N / 20 by default; --units N for the
# models solved again with rows, columns and objective in other units,
# N / 20 by default; --twins N and --loose N for models of every family with
# their twins in other units and with rows and bounds that never bind,
# N / 20 each by default, --nonsmooth-twins N and --nlp-twins N for nonsmooth
# and smooth nonlinear ones, N / 100 each; --products N, --integer-qp N and
# --nlp N for the products and pooling models, the integer QPs and the smooth
# nonlinear models, N / 50 each), or --all-features
# to test the features whose mends are still awaited too. Failing models are
# printed with their text; rerun one alone with --seed SEED --count N --only K
# (a chance-constrained program with --only-chance K, a big-M model with
# --only-big-m K, a nonsmooth model with --only-nonsmooth K, a log and exp
# model with --only-unbounded K, a units model with its three others with
# --only-units K, a model with its twins with --only-twins K, --only-loose K,
# --only-nonsmooth-twins K or --only-nlp-twins K).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${PRAXO_BUILD_DIR:-build}
count=${1:-5000}
seed=${2:-$(date +%s)}
shift $(( $# < 2 ? $# : 2 ))
cmake --build "$build" --target praxo solve_check > /dev/null
exec "$build"/bin/solve_check --praxo "$build"/bin/praxo --count "$count" --seed "$seed" --jobs 2 \
  --unbounded $((count / 20)) --units $((count / 20)) --twins $((count / 20)) --loose $((count / 20)) \
  --nonsmooth-twins $((count / 100)) --nlp-twins $((count / 100)) --products $((count / 50)) \
  --integer-qp $((count / 50)) --nlp $((count / 50)) "$@"
