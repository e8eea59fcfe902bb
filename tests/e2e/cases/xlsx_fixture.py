#!/usr/bin/env python3
"""Makes small .xlsx workbooks for the spreadsheet cases and shows what a
workbook holds, reading its XML with the standard library alone.

  xlsx_fixture.py make BOOK sheet:NAME CELL=VALUE ... name:NAME=REFERENCE ...
      VALUE is a number when it reads as one, else a text (shared string);
      a value starting with ' is always a text. =FORMULA is a formula cell
      without a stored value (as a program writes it that does not
      compute); =FORMULA|NUMBER one whose stored value is NUMBER.
      xml:CELL=XML writes the cell's <c> element as given; rows:XML makes
      XML the sheet's rows (cells given for the sheet are then left out);
      merge:A1:A3 merges the cells of that area. calcpr:ATTRS writes the
      workbook's calculation properties <calcPr ATTRS/>; calcchain adds a
      calculation chain (as a spreadsheet program that computed the
      workbook leaves it).
  xlsx_fixture.py dump BOOK
      one line per non-empty cell: SHEET!CELL n|s VALUE, then the
      recalculation flag.
"""
import re
import sys
import zipfile
import xml.etree.ElementTree as ET
from xml.sax.saxutils import escape

NS = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
RNS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"


def col_number(letters):
    n = 0
    for ch in letters:
        n = n * 26 + ord(ch) - 64
    return n


def split_ref(ref):
    m = re.fullmatch(r"([A-Z]+)([0-9]+)", ref)
    return int(m.group(2)), col_number(m.group(1))


def make(book, args):
    sheets, names, shared = [], [], []
    raw_rows, merges = {}, {}
    calcpr, chain = None, False
    for a in args:
        if a.startswith("calcpr:"):
            calcpr = a[7:]
        elif a == "calcchain":
            chain = True
        elif a.startswith("sheet:"):
            sheets.append((a[6:], {}))
        elif a.startswith("rows:"):
            raw_rows[len(sheets) - 1] = a[5:]
        elif a.startswith("merge:"):
            merges.setdefault(len(sheets) - 1, []).append(a[6:])
        elif a.startswith("name:"):
            n, ref = a[5:].split("=", 1)
            names.append((n, ref))
        elif a.startswith("xml:"):
            ref, value = a[4:].split("=", 1)
            sheets[-1][1][ref] = "xml:" + value
        else:
            ref, value = a.split("=", 1)
            sheets[-1][1][ref] = value
    parts = {}
    parts["[Content_Types].xml"] = (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
        '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/>'
        '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
        + "".join('<Override PartName="/xl/worksheets/sheet%d.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>' % (i + 1) for i in range(len(sheets)))
        + '<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>'
        + ('<Override PartName="/xl/calcChain.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml"/>' if chain else "")
        + "</Types>")
    parts["_rels/.rels"] = (
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>'
        "</Relationships>")
    rels = "".join('<Relationship Id="rId%d" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet%d.xml"/>' % (i + 1, i + 1) for i in range(len(sheets)))
    rels += '<Relationship Id="rIdS" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>'
    if chain:
        rels += '<Relationship Id="rIdC" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/calcChain" Target="calcChain.xml"/>'
        parts["xl/calcChain.xml"] = '<calcChain xmlns="%s"><c r="A1" i="1"/></calcChain>' % NS
    parts["xl/_rels/workbook.xml.rels"] = '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' + rels + "</Relationships>"
    wb = '<workbook xmlns="%s" xmlns:r="%s"><sheets>' % (NS, RNS)
    wb += "".join('<sheet name="%s" sheetId="%d" r:id="rId%d"/>' % (escape(n, {'"': "&quot;"}), i + 1, i + 1) for i, (n, _) in enumerate(sheets))
    wb += "</sheets><definedNames>"
    wb += "".join('<definedName name="%s">%s</definedName>' % (n, escape(r)) for n, r in names)
    wb += "</definedNames>"
    if calcpr is not None:
        wb += "<calcPr %s/>" % calcpr
    wb += "</workbook>"
    parts["xl/workbook.xml"] = wb
    for i, (_, cells) in enumerate(sheets):
        rows = {}
        for ref, value in cells.items():
            r, c = split_ref(ref)
            rows.setdefault(r, []).append((c, ref, value))
        xml = '<worksheet xmlns="%s"><sheetData>' % NS
        for r in sorted(rows):
            xml += '<row r="%d">' % r
            for c, ref, value in sorted(rows[r]):
                if value.startswith("xml:"):
                    xml += value[4:]
                    continue
                if value.startswith("="):
                    formula, _, stored = value[1:].partition("|")
                    xml += '<c r="%s"><f>%s</f>%s</c>' % (ref, escape(formula), "<v>%s</v>" % stored if stored else "")
                    continue
                try:
                    if value.startswith("'"):
                        raise ValueError
                    float(value)
                    xml += '<c r="%s"><v>%s</v></c>' % (ref, value)
                except ValueError:
                    shared.append(value.lstrip("'"))
                    xml += '<c r="%s" t="s"><v>%d</v></c>' % (ref, len(shared) - 1)
            xml += "</row>"
        if i in raw_rows:
            xml = '<worksheet xmlns="%s"><sheetData>' % NS + raw_rows[i]
        xml += "</sheetData>"
        if i in merges:
            xml += '<mergeCells count="%d">' % len(merges[i])
            xml += "".join('<mergeCell ref="%s"/>' % m for m in merges[i])
            xml += "</mergeCells>"
        xml += "</worksheet>"
        parts["xl/worksheets/sheet%d.xml" % (i + 1)] = xml
    parts["xl/sharedStrings.xml"] = '<sst xmlns="%s">' % NS + "".join(
        '<si><t xml:space="preserve">%s</t></si>' % escape(s) for s in shared) + "</sst>"
    with zipfile.ZipFile(book, "w", zipfile.ZIP_DEFLATED) as z:
        for name, text in parts.items():
            z.writestr(name, text)


def dump(book):
    q = "{%s}" % NS
    with zipfile.ZipFile(book) as z:
        wb = ET.fromstring(z.read("xl/workbook.xml"))
        rels = ET.fromstring(z.read("xl/_rels/workbook.xml.rels"))
        targets = {r.get("Id"): r.get("Target") for r in rels}
        shared = []
        if "xl/sharedStrings.xml" in z.namelist():
            for si in ET.fromstring(z.read("xl/sharedStrings.xml")):
                shared.append("".join(t.text or "" for t in si.iter(q + "t")))
        for sh in wb.find(q + "sheets"):
            part = "xl/" + targets[sh.get("{%s}id" % RNS)]
            data = ET.fromstring(z.read(part)).find(q + "sheetData")
            for row in data:
                for c in row:
                    t = c.get("t")
                    v = c.find(q + "v")
                    if t == "inlineStr":
                        print("%s!%s s %s" % (sh.get("name"), c.get("r"), "".join(x.text or "" for x in c.iter(q + "t"))))
                    elif t == "s":
                        print("%s!%s s %s" % (sh.get("name"), c.get("r"), shared[int(v.text)]))
                    elif v is not None:
                        print("%s!%s n %s" % (sh.get("name"), c.get("r"), v.text))
        calc = wb.find(q + "calcPr")
        print("fullCalcOnLoad:", calc.get("fullCalcOnLoad") if calc is not None else "none")
        if any(n.endswith("calcChain.xml") for n in z.namelist()):
            print("calcChain: kept")


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2], sys.argv[3:])
    else:
        dump(sys.argv[2])
