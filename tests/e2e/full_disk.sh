#!/usr/bin/env bash
# SAVE, DIV and the model writers (SMPS, SMPI, SLPF and a stochastic file
# set) onto a file system that is full: each reports message 195, the file
# it targeted keeps its old contents byte for byte, no temporary file is
# left, and the next command of the session works. Needs a small tmpfs mounted for the test (root and the right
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
# Earlier model files of 8 KB each, and the core file of an earlier file set.
for f in kept.mps kept.mpi kept.lpf sp.CORE; do head -c 8192 /dev/urandom | base64 -w 64 | head -c 8192 > "$tmp/disk/$f"; done
kept=(kept.lpf kept.mpi kept.mps kept.pxm kept.txt sp.CORE)
before=$(cd "$tmp/disk" && cat "${kept[@]}" | md5sum)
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
SMPS $tmp/disk/kept.mps
SMPI $tmp/disk/kept.mpi
SLPF $tmp/disk/kept.lpf
MODEL:
MAX = 3 * S - X;
S <= X;
S <= D;
@SPSTGVAR( 0, X);
@SPSTGVAR( 1, S);
@SPSTGRNDV( 1, D);
@SPTABLESHAPE( 'DEM', 2, 1);
@SPTABLEOUTC( 'DEM', 0.5, 1);
@SPTABLEOUTC( 'DEM', 0.5, 3);
@SPTABLEINST( 'DEM', 'DEM1');
@SPTABLERNDV( 'DEM1', D);
END
SMPS $tmp/disk/sp.mps
MODEL:
MAX = 2 * X + 3 * Y;
X + Y <= 4;
X <= 3;
END
TERSE
GO
QUIT
PXS
out=$(cd "$tmp" && timeout 120 "$praxo" s.pxs 2>&1)
fail=0
[ "$(grep -c 'Error Code:  195' <<< "$out")" -eq 6 ] ||
  { echo "FAIL: SAVE, DIV, SMPS, SMPI, SLPF and the file set did not each report 195"; fail=1; }
grep -q 'Objective value: *12.00000' <<< "$out" || { echo "FAIL: the session did not go on to solve"; fail=1; }
[ "$(cd "$tmp/disk" && cat "${kept[@]}" | md5sum)" = "$before" ] || { echo "FAIL: a targeted file changed"; fail=1; }
# Nothing new is left, also not an empty file under the name typed for the
# file set.
[ "$(ls -A "$tmp/disk")" = "$(printf '%s\n' filler "${kept[@]}" | sort)" ] ||
  { echo "FAIL: files left: $(ls -A "$tmp/disk")"; fail=1; }
if [ $fail -ne 0 ]; then echo "$out"; exit 1; fi
echo "full_disk: passed"
