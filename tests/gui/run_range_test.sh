#!/usr/bin/env bash
# Read Model from Range and Write Model to Range under a virtual X server.
# A small workbook (made here) has the names MODEL (three lines of a model),
# SMALL (300 cells) and OUTPUT; the program runs both commands itself
# (PRAXO_GUI_RANGE_CHECK), answering the file and range dialogs as a user
# would, and writes what it saw. Exit 77 (skipped) without xvfb-run.
#   run_range_test.sh PRAXO_GUI OUT_DIR
. "$(dirname "${BASH_SOURCE[0]}")/bounded.sh"
set -u
prog=$1 out=$2
if ! command -v xvfb-run > /dev/null || ! command -v xauth > /dev/null; then
  echo "xvfb-run or xauth not installed: skipped"; exit 77
fi
rm -rf "$out" && mkdir -p "$out/books" "$out/work" || exit 1
book=$out/books/models.xlsx
python3 - "$book" <<'PY' || exit 1
import sys, zipfile
def cell(ref, text):
    return '<c r="%s" t="inlineStr"><is><t>%s</t></is></c>' % (ref, text)
# FORMULA: a model line, then a formula without a stored value (as a
# program that does not compute writes it).
rows = [(1, cell("A1", "MAX = 2*X + 3*Y;") + cell("E1", "QUIT") + cell("G1", "MAX = X;")),
        (2, cell("A2", "X + Y &lt;= 4;") + '<c r="G2" t="str"><f>A3</f></c>'), (3, cell("A3", "END"))]
sheet = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
         '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
         + ''.join('<row r="%d">%s</row>' % r for r in rows) + '</sheetData></worksheet>')
parts = {
 '[Content_Types].xml': '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
   '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
   '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
   '<Default Extension="xml" ContentType="application/xml"/>'
   '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
   '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
   '</Types>',
 '_rels/.rels': '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
   '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
   '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>'
   '</Relationships>',
 'xl/workbook.xml': '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
   '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
   'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
   '<sheets><sheet name="Models" sheetId="1" r:id="rId1"/></sheets><definedNames>'
   '<definedName name="MODEL">Models!$A$1:$A$10</definedName>'
   '<definedName name="OUTPUT">Models!$C$1:$C$20</definedName>'
   '<definedName name="SMALL">Models!$D$1:$D$300</definedName>'
   '<definedName name="SCRIPT">Models!$E$1:$E$2</definedName>'
   '<definedName name="EMPTY">Models!$F$1:$F$2</definedName>'
   '<definedName name="FORMULA">Models!$G$1:$G$3</definedName>'
   '</definedNames></workbook>',
 'xl/_rels/workbook.xml.rels': '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
   '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
   '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>'
   '</Relationships>',
 'xl/worksheets/sheet1.xml': sheet,
}
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    for name, text in parts.items():
        z.writestr(name, text)
PY
cd "$out/work" || exit 1
cat > session.sh <<'INNER'
#!/usr/bin/env bash
set -u
PRAXO_GUI_NO_DIALOGS=1 PRAXO_GUI_RANGE_CHECK=$PWD/check.txt PRAXO_GUI_RANGE_WORKBOOK=$2 "$1" > app.log 2>&1 &
pid=$!
for _ in $(seq 1 $((300 * ${PRAXO_TEST_SLOWDOWN:-1}))); do
  [ -s check.txt ] && break
  kill -0 $pid 2> /dev/null || break
  sleep 0.2
done
kill $pid 2> /dev/null
wait $pid 2> /dev/null
exit 0
INNER
chmod +x session.sh
bounded $((100 * ${PRAXO_TEST_SLOWDOWN:-1})) "$(dirname "${BASH_SOURCE[0]}")/xvfb_run.sh" -s "-screen 0 1024x768x24" ./session.sh "$prog" "$book"
status=0
fail() { echo "FAIL: $1"; status=1; }
expect() { grep -qxF -- "$1" check.txt 2> /dev/null || fail "expected \"$1\" in check.txt"; }
[ -s check.txt ] || fail "no report of the range check"
expect "read_cancel_error=61"
expect "read_error=0"
# The range's text without the line break after its last line.
expect 'read_text=MAX = 2*X + 3*Y;\r\nX + Y <= 4;\r\nEND'
expect "read_directory_kept=yes"
# A range holding QUIT runs; an empty range gives 4, an unknown name 15.
expect "script_range=0,4,15"
# A formula cell without a value is message 54 naming workbook, range and
# cell; no window is opened with an empty line for it.
expect "formula_error=54"
expect 'formula_window=MAX = 2*X + 3*Y;\r\nX + Y <= 4;\r\nEND'
grep -qF "54:   Error reading from: FORMULA (cell Models!G2)" app.log || fail "54 does not name the range and cell"
grep -qF "  Workbook: $book" app.log || fail "54 does not name the workbook"
grep -qF "The cell holds a formula without a stored value" app.log || fail "54 does not say why"
expect "write_cancel_error=61"
expect "write_small_error=224"
expect "cells_in_range=300"
expect "cells_required=500"
expect "write_error=0"
expect "write_directory=$out/books"
expect 'read_back=MAX = X;\r\nX <= 3;'
# The record of the cells written that the write left is offered by neither
# dialog, and a write naming it is refused (13, saying what it is).
expect "listed_after_write=MODEL,OUTPUT,SMALL,SCRIPT,EMPTY,FORMULA"
expect "write_record_listed=MODEL,OUTPUT,SMALL,SCRIPT,EMPTY,FORMULA"
expect "write_record_error=13"
grep -qF "_PraxoWritten (hidden record of cells written)" app.log || fail "13 does not say what the name is"
grep -qF "Model successfully written to:" app.log || fail "no message after the write"
grep -qxF "   $book" app.log || fail "the message does not name the workbook"
grep -qxF "   Range: OUTPUT" app.log || fail "the message does not name the range"
if [ $status -ne 0 ]; then
  cat check.txt app.log 2> /dev/null
else
  echo "ok: models read from and written to workbook ranges"
fi
exit $status
