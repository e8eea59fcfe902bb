#!/usr/bin/env bash
# Start-up with a command file that does not exist (-T) under a virtual X
# server: the error dialog of the missing file is one the user must answer,
# so it comes in front: the splash window is gone while it is shown. Its OK
# answers it and the program goes on.
# Exit 77 (skipped) without xvfb-run or xdotool.
#   run_splash_test.sh PRAXO_GUI OUT_DIR
set -u
prog=$1 out=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/key_test.sh"
key_test_prepare "$out"
cat > session.sh <<'INNER'
#!/usr/bin/env bash
set -u
prog=$1
. ./key_session.sh
key_start "$prog" -T "$PWD/missing.pxs"
await_match "^toplevel=PRAXO Error Message$"
# The splash goes once the dialog is up; the window report may still show
# both for a moment on a busy machine, so wait for the splash to go (a splash
# that stays over the dialog fails the wait).
await_not "splash=shown"
# One description of the screen: the dialog, and no splash above it.
cp win.txt with_dialog.txt
shot dialog.png
grep -q "^toplevel=PRAXO Error Message$" with_dialog.txt || fail "the error dialog went before it was answered"
grep -qE "^label=[0-9]+,[0-9]+,7$" with_dialog.txt || fail "the dialog does not show error code 7"
click_button OK
await_not "toplevel=PRAXO Error Message"
await "engine=waiting"
key_finish
exit $status
INNER
key_test_session "$prog"
key_test_report "the start-up error dialog in front of the splash"
