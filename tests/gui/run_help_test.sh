#!/usr/bin/env bash
# The help typed as a user asks for it (xdotool) under a virtual X server.
# Solving a model with a syntax error opens the error dialog of message 11;
# its Explain button (Alt+E) opens the help at the topic of number 11: the
# number and the catalogue's text, rendered. Escape closes the help, then
# the dialog; then F1 (Help Topics) opens the help book at its home page.
# Each page must be rendered HTML: no tags in the page's text, and on the
# screen the page shows its links in blue beside black text on white.
# Exit 77 (skipped) without xvfb-run or xdotool.
#   run_help_test.sh PRAXO_GUI OUT_DIR
set -u
prog=$1 out=$2
here=$(cd "$(dirname "$0")" && pwd)
pixels=$here/../e2e/cases/chart_pixels.py
. "$here/key_test.sh"
key_test_prepare "$out"
cp "$pixels" . || exit 1
# Line 3 lacks the semicolon of line 2: message 11 with the dialog (ERRDLG
# is on by default). No status window: it would take the keys.
printf 'MODEL:\nMAX = 2*X + 3*Y\nX + Y <= 4;\nEND\n' > bad.prx
printf 'SET STAWIN 0\n' > AUTOPX.DAT
cat > session.sh <<'INNER'
#!/usr/bin/env bash
set -u
prog=$1
. ./key_session.sh
# The page titled TITLE is rendered: its text has what it must and no tag,
# and its picture on the screen has blue links, black text and white.
rendered() {
  local title=$1 expected=$2 png=$3
  text_of "$title" > "$png.txt"
  grep -qF -- "$expected" "$png.txt" || fail "the page $title lacks: $expected"
  grep -qiE "<html|<p>|<a href|<h1>" "$png.txt" && fail "the page $title shows its HTML source"
  shot "$png"
  local at
  at=$(grep -m1 "^page=.*,$title\$" win.txt | cut -d= -f2 | cut -d, -f1-4)
  [ -n "$at" ] || fail "no place on the screen for the page $title"
  IFS=, read -r x y w h <<< "$at"
  python3 chart_pixels.py "$png" "page=$x,$y,$((x + w)),$((y + h))" > "$png.pixels" || fail "unreadable $png"
  for colour in blue black white; do
    grep -q "^page .*: .*\b$colour\b" "$png.pixels" || fail "no $colour on the page $title: $(cat "$png.pixels")"
  done
}
model="Praxo Model (Text Only) - bad"
key_start "$prog" -O "$PWD/bad.prx"
await "child=Command Window"
await "engine=waiting"
show_window "$model"
xdotool key ctrl+u
await "toplevel=PRAXO Error Message"
xdotool key alt+e
await "html=Error 11"
rendered "Error 11" "Invalid input. A syntax error has occurred." explain.png
text_of "Error 11" | grep -qx "Error 11" || fail "the topic of message 11 has no heading with its number"
xdotool key Escape
await_not "html=Error 11"
xdotool key Escape
await_not "toplevel=PRAXO Error Message"
await "engine=waiting"
xdotool key F1
await "html=Praxo Help"
await "toplevel=Help: Praxo Help"
rendered "Praxo Help" "Praxo is a modeling environment for optimization." help_topics.png
key_finish
exit $status
INNER
key_test_session "$prog"
key_test_report "Explain opened the topic of message 11 and F1 the help book, both rendered"
