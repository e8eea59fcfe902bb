#!/usr/bin/env bash
# File | Print and Print Preview typed as a user does (xdotool) under a
# virtual X server, printing to a PostScript file (PRAXO_GUI_PRINT_FILE)
# instead of a printer: the model window's printout holds every line of the
# model; after Ctrl+U the chart window's printout holds the chart image
# under the window's title; the report window's printout holds the
# solution report's lines; the matrix picture's printout holds its image;
# Print Preview opens a preview of the model.
# Exit 77 (skipped) without xvfb-run or xdotool.
#   run_print_test.sh PRAXO_GUI DATA_DIR OUT_DIR
set -u
prog=$1 data=$2 out=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/key_test.sh"
key_test_prepare "$out"
cp "$data/chart_bar.prx" . || exit 1
printf 'SET ERRDLG 0\nSET STAWIN 0\n' > AUTOPX.DAT
cat > session.sh <<'INNER'
#!/usr/bin/env bash
set -u
prog=$1
. ./key_session.sh
export PRAXO_GUI_PRINT_FILE=$PWD/printed.ps
# File | Print on the window titled $1; the printout is kept as $2.
print_window() {
  show_window "$1"
  xdotool key alt+f
  await "menu=File"
  xdotool key p
  for _ in $(seq 1 $steps); do [ -s printed.ps ] && break; sleep 0.2; done
  mv printed.ps "$2" 2> /dev/null || fail "nothing printed from $1"
}
model="Praxo Model (Text Only) - chart_bar"
key_start "$prog" -O "$PWD/chart_bar.prx"
await "child=Command Window"
# The splash (a top-level window without a title) takes the first key.
await_not "toplevel="
print_window "$model" model.ps
show_window "$model"
xdotool key ctrl+u
await "child=Praxo Chart - chart_bar"
await "engine=waiting"
print_window "Praxo Chart - chart_bar" chart.ps
cp win.txt after_solve.txt
report="Solution Report - chart_bar"
await "child=$report"
text_of "$report" > report.txt
print_window "$report" report.ps
show_window "$model"
xdotool key ctrl+k
await "child=Praxo Matrix Picture - chart_bar (Unpermuted)"
await "engine=waiting"
print_window "Praxo Matrix Picture - chart_bar (Unpermuted)" picture.ps
show_window "$model"
xdotool key alt+f
await "menu=File"
xdotool key v
await "toplevel=Print Preview - $model"
shot preview.png
key_finish
exit $status
INNER
key_test_session "$prog"
fail() { echo "FAIL: $1"; status=1; }
# The texts a PostScript file shows, one "(...) show" string a line, with its
# escapes undone.
shown() { sed -n 's/^(\(.*\)) (\\n) strsplit$/\1/p' "$1" | sed 's/\\\([()\\]\)/\1/g'; }
if [ $status -eq 0 ]; then
  shown model.ps > model_shown.txt
  while IFS= read -r line; do
    # A line is printed in pieces of one colour each, in their order.
    flat=$(printf '%s' "$line" | tr -d ' ')
    grep -qF -- "$flat" <(tr -d ' \n' < model_shown.txt) || fail "model line not printed: $line"
  done < chart_bar.prx
  grep -qxF "! Production and sales of three products, charted after the solve;" model_shown.txt ||
    fail "the model's comment is not printed whole"
  [ -s chart.ps ] || fail "no chart printout"
  shown chart.ps | grep -qxF "Praxo Chart - chart_bar" || fail "the chart printout lacks its title"
  grep -q "image" chart.ps || fail "the chart printout has no image"
  [ "$(wc -c < chart.ps)" -gt 20000 ] || fail "the chart printout is too small for a chart: $(wc -c < chart.ps) bytes"
  grep -q "image" picture.ps || fail "the matrix picture printout has no image"
  shown report.ps > report_shown.txt
  grep -q "Objective value:" report.txt || fail "the report window shows no objective value"
  for want in "Objective value:" "Variable" "Value"; do
    grep -qF -- "$want" report_shown.txt || fail "report printout lacks \"$want\""
  done
fi
if [ $status -ne 0 ]; then
  echo "--- win.txt"; grep -v "^status_" win.txt 2> /dev/null | head -60
else
  echo "ok: model, chart, report and picture windows printed; the preview opened"
fi
exit $status
