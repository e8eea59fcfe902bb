#!/usr/bin/env bash
# Start-up of praxo-gui under a virtual X server, from a copy of the program
# in a folder of its own (bin/ and lib/ beside each other):
#  1. with praxo.trc beside the program, praxo.log gets the start-up
#     checkpoints in order;
#  2. with -T x.pxs and AUTOPX.DAT in the current folder, AUTOPX.DAT runs first;
#  3. QUIT ends the program with status 0;
#  4. a library missing from lib/ is named: "Unable to load: " + full path.
# Exit 77 (skipped) without xvfb-run.
#   run_startup_test.sh PRAXO_GUI LIB_DIR OUT_DIR
. "$(dirname "${BASH_SOURCE[0]}")/bounded.sh"
set -u
prog=$1 libs=$2 out=$3
if ! command -v xvfb-run > /dev/null || ! command -v xauth > /dev/null; then
  echo "xvfb-run or xauth not installed: skipped"; exit 77
fi
rm -rf "$out" && mkdir -p "$out/app/bin" "$out/app/lib" "$out/work" || exit 1
cp "$prog" "$out/app/bin/praxo-gui"
# lib/ as an installed tree has it (the libraries find each other there).
for l in libkorva.so libkorvasolvers.so libpraxf.so libpraxogui.so libodbclink.so libxlsxlink.so; do
  ln -s "$libs/$l" "$out/app/lib/$l"
done
touch "$out/app/bin/praxo.trc"
cd "$out/work" || exit 1
printf 'TIME\n' > AUTOPX.DAT
printf 'COM\nQUIT\n' > x.pxs
status=0
run() { bounded $((60 * ${PRAXO_TEST_SLOWDOWN:-1})) "$(dirname "${BASH_SOURCE[0]}")/xvfb_run.sh" -s "-screen 0 1024x768x24" env PRAXO_GUI_NO_DIALOGS=1 "$@"; }

run "$out/app/bin/praxo-gui" -L "$out/work/out.log" -T "$out/work/x.pxs" > app.log 2>&1
rc=$?
# QUIT in the command file ends the program cleanly.
[ $rc -eq 0 ] || { echo "FAIL: praxo-gui ended with status $rc after QUIT"; status=1; }
expected="100 142 250 120 175 120 150 160 170 180 207 260 270 280 290 300 310 320 330 340 348 344 350 360 370 380 390 400 402 420 430 440 442 540 490 500 520 550 580 600"
got=$(tr '\n' ' ' < "$out/app/bin/praxo.log" 2> /dev/null | sed 's/ $//')
if [ "$got" != "$expected" ]; then
  echo "FAIL: start-up checkpoints"; echo " expected: $expected"; echo " got:      $got"; status=1
fi
time_line=$(grep -n "Cumulative HR:MIN:SEC" out.log | head -1 | cut -d: -f1)
com_line=$(grep -n "commands by category" out.log | head -1 | cut -d: -f1)
if [ -z "$time_line" ] || [ -z "$com_line" ] || [ "$time_line" -ge "$com_line" ]; then
  echo "FAIL: AUTOPX.DAT did not run before the -T file"; cat out.log; cat app.log; status=1
fi

rm "$out/app/lib/libpraxf.so" "$out/app/lib/libpraxogui.so"
run "$out/app/bin/praxo-gui" > missing.log 2>&1
if ! grep -qx "Unable to load: $out/app/bin/../lib/libpraxf.so" missing.log; then
  echo "FAIL: missing library not named"; cat missing.log; status=1
fi
[ $status -eq 0 ] && echo "ok: checkpoints, AUTOPX.DAT first, missing library named"
exit $status
