#!/usr/bin/env bash
# SAVE and DIV onto a file system that is full: each reports message 195, the
# file they targeted keeps its old contents, and the next command of the
# session works. Needs a small tmpfs mounted for the test (root and the right
# to mount); skipped with the reason (exit 77) where that is not allowed.
#   full_disk.sh PRAXO
set -u
praxo=$(realpath "$1")
tmp=$(mktemp -d)
cleanup() { umount "$tmp/disk" 2> /dev/null; rm -rf "$tmp"; }
trap cleanup EXIT
mkdir "$tmp/disk"
if ! mount -t tmpfs -o size=64k tmpfs "$tmp/disk" 2> /dev/null; then
  echo "SKIPPED: full_disk (a small tmpfs cannot be mounted here: needs root with the right to mount)"
  exit 77
fi
printf 'MODEL:\nMAX = X;\nX <= 1;\nEND\n' > "$tmp/disk/kept.pxm"
printf 'an earlier report\n' > "$tmp/disk/kept.txt"
before=$(cat "$tmp/disk/kept.pxm" "$tmp/disk/kept.txt" | md5sum)
head -c 1048576 /dev/zero > "$tmp/disk/filler" 2> /dev/null
cat > "$tmp/s.pxs" <<PXS
MODEL:
MAX = 2 * X + 3 * Y;
X + Y <= 4;
X <= 3;
END
SAVE $tmp/disk/kept.pxm
DIV $tmp/disk/kept.txt
LOOK ALL
RVRT
TERSE
GO
QUIT
PXS
out=$(cd "$tmp" && "$praxo" s.pxs 2>&1)
fail=0
[ "$(grep -c 'Error Code:  195' <<< "$out")" -ge 2 ] || { echo "FAIL: SAVE and DIV did not both report 195"; fail=1; }
grep -q 'Objective value: *12.00000' <<< "$out" || { echo "FAIL: the session did not go on to solve"; fail=1; }
[ "$(cat "$tmp/disk/kept.pxm" "$tmp/disk/kept.txt" | md5sum)" = "$before" ] || { echo "FAIL: a targeted file changed"; fail=1; }
[ "$(ls "$tmp/disk")" = "$(printf 'filler\nkept.pxm\nkept.txt')" ] || { echo "FAIL: temporary files left: $(ls "$tmp/disk")"; fail=1; }
if [ $fail -ne 0 ]; then echo "$out"; exit 1; fi
echo "full_disk: passed"
