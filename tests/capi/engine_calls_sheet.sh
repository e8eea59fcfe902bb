#!/usr/bin/env bash
# EXPORTX through its plain name: engine_calls exports MAKE (4, 4), the
# members of PLANT and its own second value (7) into a fresh workbook's
# ranges; the workbook then holds exactly those cells beside its own.
#   engine_calls_sheet.sh ENGINE_CALLS LIBRARY XLSX_FIXTURE
set -u
calls=$(realpath "$1"); library=$(realpath "$2"); fixture=$(realpath "$3")
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
cd "$tmp" || exit 1
python3 "$fixture" make book.xlsx 'sheet:Out' 'Z1=0' "name:OUTMAKE='Out'!\$A\$1:\$A\$2" \
  "name:OUTPLANT='Out'!\$B\$1:\$B\$2" "name:OUTNUM='Out'!\$C\$1" || exit 1
"$calls" "$library" calls.log book.xlsx > /dev/null || exit 1
python3 "$fixture" dump book.xlsx > dump.txt || exit 1
diff - dump.txt <<'END'
Out!A1 n 4
Out!B1 s P1
Out!C1 n 7
Out!Z1 n 0
Out!A2 n 4
Out!B2 s P2
fullCalcOnLoad: 1
END
