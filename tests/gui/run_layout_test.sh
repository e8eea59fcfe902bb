#!/usr/bin/env bash
# Captions and grid columns as wide as their texts, under a virtual X server
# (the window report gives each caption's and column's width beside the
# width of its text):
#  1. Solver | Options (Ctrl+I), pages turned with Ctrl+PgDn up to SP Solver:
#     no caption of a page seen is narrower than its text, among them
#     "Default Sample Size/Stage:", "Random Generator Seed:" and
#     "Max Scenarios Limit:";
#  2. the browser's Grid Primal on X (PRAXO_GUI_OUTLINE_CHECK opens it):
#     the columns VARIABLE and PRIMAL hold their widest texts.
# Exit 77 (skipped) without xvfb-run or xdotool.
#   run_layout_test.sh PRAXO_GUI DATA_DIR OUT_DIR
set -u
prog=$1 data=$2 out=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/key_test.sh"
key_test_prepare "$out"
cp "$data/outline_small.prx" . || exit 1
printf 'SET ERRDLG 0\n' > AUTOPX.DAT
cat > session.sh <<'INNER'
#!/usr/bin/env bash
set -u
prog=$1
. ./key_session.sh
model="Praxo Model (Text Only) - outline_small"
key_start "$prog" -O "$PWD/outline_small.prx"
await "child=Command Window"
await_not "toplevel="
show_window "$model"
xdotool key ctrl+i
await "toplevel=Praxo Options"
: > labels.txt
# Each page's captions are kept; Ctrl+PgDn turns to the next page, whose
# captions differ.
for _ in $(seq 1 12); do
  shown=$(grep "^label=" win.txt)
  printf '%s\n' "$shown" >> labels.txt
  grep -q "^label=[0-9]*,[0-9]*,Default Sample Size/Stage:$" <<< "$shown" && break
  xdotool key ctrl+Next
  for _ in $(seq 1 $steps); do [ "$(grep "^label=" win.txt)" != "$shown" ] && break; sleep 0.2; done
done
shot options.png
key_finish
PRAXO_GUI_NO_DIALOGS=1 PRAXO_GUI_OUTLINE_CHECK=$PWD/check.txt key_start "$prog" -O "$PWD/outline_small.prx"
for _ in $(seq 1 $steps); do [ -s check.txt ] && break; sleep 0.2; done
[ -s check.txt ] || fail "the browser check wrote nothing"
show_window "Grid Report - X"
for _ in $(seq 1 $steps); do grep -q "^column=1," win.txt && break; sleep 0.2; done
grep "^column=" win.txt > columns.txt
key_finish
exit $status
INNER
key_test_session "$prog"
fail() { echo "FAIL: $1"; status=1; }
if [ $status -eq 0 ]; then
  for want in "Default Sample Size/Stage:" "Random Generator Seed:" "Max Scenarios Limit:"; do
    grep -q "^label=[0-9]*,[0-9]*,$want$" labels.txt || fail "caption not seen: $want"
  done
  # label=WIDTH,NEEDED,TEXT and column=INDEX,WIDTH,NEEDED,HEADING
  narrow=$(sort -u labels.txt | awk -F, '{ split($1, w, "="); if (w[2] + 0 < $2 + 0) print }')
  [ -z "$narrow" ] || fail "captions narrower than their texts: $narrow"
  [ "$(sort -u labels.txt | wc -l)" -gt 20 ] || fail "too few captions seen: $(sort -u labels.txt | wc -l)"
  for heading in VARIABLE PRIMAL; do
    grep -q "^column=[0-9]*,[0-9]*,[0-9]*,$heading$" columns.txt || fail "no column $heading"
  done
  narrow=$(awk -F, '$2 + 0 < $3 + 0' columns.txt)
  [ -z "$narrow" ] || fail "columns narrower than their texts: $narrow"
fi
if [ $status -ne 0 ]; then
  echo "--- labels"; sort -u labels.txt 2> /dev/null | head -60
  echo "--- columns"; cat columns.txt 2> /dev/null
else
  echo "ok: option captions and grid columns as wide as their texts"
fi
exit $status
