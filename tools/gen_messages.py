#!/usr/bin/env python3
"""Generates the message catalogue tables from engine/kernel/data/messages.txt.

Writes engine/kernel/messages.inc (the table that ERRMSH reads) and
engine/kernel/error_codes.h (named constants of the message numbers).
The format of the data file is described at its top.

Usage: tools/gen_messages.py [--check]   (--check: fail when the checked-in
outputs differ from what the data file gives)
"""
import os
import re
import sys

from generated import emit

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DATA = os.path.join(ROOT, "engine/kernel/data/messages.txt")
INC = os.path.join(ROOT, "engine/kernel/messages.inc")
CODES = os.path.join(ROOT, "engine/kernel/error_codes.h")

CLOSINGS = {"-": "CL_NONE", "pos": "CL_POS", "pos+": "CL_POS_PLUS", "line": "CL_LINE",
            "line/pos": "CL_LINE_POS", "pos/line": "CL_POS_LINE", "lib": "CL_LIB",
            "lib-if": "CL_LIB_IF", "R": "CL_R"}
INT_FIELDS = {"ERRIA1", "ERRIA2", "ERRIA3", "ERRIA4", "MODLINES", "TXTWIDTH", "NAMELEN",
              "INTBIG", "ERRLINE"}
REAL_FIELDS = {"ERRRA1", "ERRRA2", "ERRRA3"}
TEXT_FIELDS = {"ERRTXT", "ERRTXT2"}
NAME_KINDS = {"setname": "IT_SETNAME", "attrname": "IT_ATTRNAME", "rname": "IT_RNAME",
              "member": "IT_MEMBER", "sosname": "IT_SOSNAME", "ccpname": "IT_CCPNAME",
              "rowname": "IT_ROWNAME", "varname": "IT_VARNAME"}
OPS = {"=": "OP_EQ", "!=": "OP_NE", "<": "OP_LT", "<=": "OP_LE", ">": "OP_GT", ">=": "OP_GE"}


class DataError(Exception):
    pass


def field_ref(name, allowed):
    """A field name or a number: returns (field, constant)."""
    if re.fullmatch(r"-?\d+", name):
        return "F_CONST", int(name)
    if name not in allowed:
        raise DataError(f"unknown field {name}")
    return "F_" + name, 0


def limit_ref(text):
    """Character limit of a text or name item: (kind, value)."""
    if text is None:
        return "LIM_NONE", 0
    if re.fullmatch(r"\d+", text):
        return "LIM_CONST", int(text)
    if text == "NAMELEN":
        return "LIM_CONST", 64
    m = re.fullmatch(r"TXTWIDTH-(\d+)", text)
    if m:
        return "LIM_TXTWIDTH_MINUS", int(m.group(1))
    if text == "min(ERRIA3,NAMELEN)":
        return "LIM_MIN_ERRIA3", 64
    raise DataError(f"bad limit {text}")


def c_string(s):
    out = []
    for ch in s:
        if ch in '"\\':
            out.append("\\" + ch)
        else:
            out.append(ch)
    return '"' + "".join(out) + '"'


def parse_item(tok):
    """One item: literal or {kind ...}; returns a C initializer."""
    if tok.startswith('"'):
        return f"{{IT_LITERAL, F_NONE, 0, LIM_NONE, 0, {c_string(tok[1:])}}}"
    inner = tok[1:-1].split()
    kind = inner[0]
    args = inner[1:]
    if kind == "int":
        f, k = field_ref(args[0], INT_FIELDS)
        return f"{{IT_INT, {f}, {k}, LIM_NONE, {int(args[1])}, nullptr}}"
    if kind == "text":
        f, _ = field_ref(args[0], TEXT_FIELDS)
        lk, lv = limit_ref(args[1] if len(args) > 1 else None)
        return f"{{IT_TEXT, {f}, 0, {lk}, {lv}, nullptr}}"
    if kind in ("real", "g16", "f24"):
        allowed = REAL_FIELDS | (INT_FIELDS if kind == "f24" else set())
        f, _ = field_ref(args[0], allowed)
        it = {"real": "IT_REAL", "g16": "IT_G16", "f24": "IT_F24"}[kind]
        return f"{{{it}, {f}, 0, LIM_NONE, 0, nullptr}}"
    if kind in NAME_KINDS:
        f, k = field_ref(args[0], INT_FIELDS)
        lk, lv = limit_ref(args[1] if len(args) > 1 else None)
        return f"{{{NAME_KINDS[kind]}, {f}, {k}, {lk}, {lv}, nullptr}}"
    if kind in ("pinf", "cmdline", "cmdword", "truncnote") and not args:
        return f"{{IT_{kind.upper()}, F_NONE, 0, LIM_NONE, 0, nullptr}}"
    raise DataError(f"bad item {tok}")


def parse_condition(text):
    tests = []
    for alt in text.split("|"):
        alt = alt.strip()
        m = re.fullmatch(r"(\w+) nonblank", alt)
        if m:
            f, _ = field_ref(m.group(1), TEXT_FIELDS)
            tests.append(f"{{{f}, OP_NONBLANK, 0}}")
            continue
        m = re.fullmatch(r"(\w+) set", alt)
        if m:
            f, _ = field_ref(m.group(1), INT_FIELDS)
            tests.append(f"{{{f}, OP_SET, 0}}")
            continue
        m = re.fullmatch(r"(\w+)\s*(!=|<=|>=|=|<|>)\s*(-?\d+)", alt)
        if not m:
            raise DataError(f"bad condition {alt}")
        f, _ = field_ref(m.group(1), INT_FIELDS)
        tests.append(f"{{{f}, {OPS[m.group(2)]}, {int(m.group(3))}}}")
    return tests


def tokenize(rest):
    toks = []
    i = 0
    while i < len(rest):
        ch = rest[i]
        if ch == " ":
            i += 1
        elif ch == '"':
            j = i + 1
            s = []
            while j < len(rest) and rest[j] != '"':
                if rest[j] == "\\" and j + 1 < len(rest):
                    s.append(rest[j + 1])
                    j += 2
                else:
                    s.append(rest[j])
                    j += 1
            if j >= len(rest):
                raise DataError("unterminated literal")
            toks.append('"' + "".join(s))
            i = j + 1
        elif ch == "{":
            j = rest.index("}", i)
            toks.append(rest[i:j + 1])
            i = j + 1
        else:
            raise DataError(f"unexpected text: {rest[i:]}")
    return toks


def parse(path):
    entries = []
    with open(path, encoding="utf-8") as f:
        for lineno, raw in enumerate(f, 1):
            line = raw.rstrip("\n").rstrip("\r")
            try:
                if not line.strip() or line.startswith("#"):
                    continue
                if not line.startswith(" "):
                    parts = line.split()
                    if len(parts) not in (3, 4) or (len(parts) == 4 and parts[3] != "special"):
                        raise DataError("bad header")
                    if parts[2] not in CLOSINGS:
                        raise DataError(f"bad closing {parts[2]}")
                    entries.append({"code": int(parts[0]), "name": parts[1],
                                    "closing": CLOSINGS[parts[2]],
                                    "special": len(parts) == 4, "lines": []})
                    continue
                if not entries:
                    raise DataError("line before the first entry")
                rest = line.strip()
                conds = []
                while rest.startswith("["):
                    j = rest.index("]")
                    conds.append(parse_condition(rest[1:j]))
                    rest = rest[j + 1:].strip()
                indent = 2
                m = re.match(r"\((\d+)\)\s*", rest)
                if m:
                    indent = int(m.group(1))
                    rest = rest[m.end():]
                if rest == "blank":
                    tokens = []
                    blank = True
                else:
                    tokens = tokenize(rest)
                    blank = False
                # tokens: the items as written ('"text' or '{kind ...}'), for the help book.
                entries[-1]["lines"].append({"conds": conds, "indent": indent,
                                             "items": [parse_item(t) for t in tokens],
                                             "tokens": tokens, "blank": blank})
            except (DataError, ValueError) as e:
                raise SystemExit(f"{path}:{lineno}: {e}")
    return entries


def generate(entries):
    catalogue = [e for e in entries if e["code"] >= 0]
    codes = [e["code"] for e in catalogue]
    if len(set(codes)) != len(codes):
        raise SystemExit("duplicate message numbers")
    names = [e["name"] for e in entries]
    if len(set(names)) != len(names):
        raise SystemExit("duplicate message names")
    items, tests, conds, lines, ents = [], [], [], [], []
    for e in entries:
        first_line = len(lines)
        for ln in e["lines"]:
            first_cond = len(conds)
            for alternatives in ln["conds"]:
                conds.append((len(tests), len(alternatives)))
                tests.extend(alternatives)
            first_item = len(items)
            items.extend(ln["items"])
            lines.append((ln["indent"], first_cond, len(ln["conds"]), first_item,
                          len(ln["items"])))
        ents.append((e["code"], e["name"], e["closing"], e["special"], first_line,
                     len(e["lines"])))
    out = ["// Generated by tools/gen_messages.py from engine/kernel/data/messages.txt.",
           "// Do not edit: change the data file and run the script.", ""]
    out.append(f"constexpr int MESSAGE_CATALOGUE_SIZE = {len(catalogue)};")
    out.append(f"constexpr int MESSAGE_ENTRY_COUNT = {len(ents)};")
    out.append("")
    out.append("const MessageItem MESSAGE_ITEMS[] = {")
    out += [f"    {x}," for x in items] or ["    {}"]
    out.append("};")
    out.append("const MessageTest MESSAGE_TESTS[] = {")
    out += [f"    {x}," for x in tests] or ["    {}"]
    out.append("};")
    out.append("const MessageCondition MESSAGE_CONDITIONS[] = {")
    out += [f"    {{{a}, {b}}}," for a, b in conds] or ["    {}"]
    out.append("};")
    out.append("const MessageLine MESSAGE_LINES[] = {")
    out += [f"    {{{a}, {b}, {c}, {d}, {e}}}," for a, b, c, d, e in lines]
    out.append("};")
    out.append("const MessageEntry MESSAGE_ENTRIES[] = {")
    for code, name, closing, special, fl, nl in ents:
        out.append(f"    {{{code}, \"{name}\", {closing}, {'true' if special else 'false'}, "
                   f"{fl}, {nl}}},")
    out.append("};")
    inc = "\n".join(out) + "\n"

    hdr = ["// Numbers of the engine's user-visible messages (printed by ERRMSH).",
           "// Generated by tools/gen_messages.py from engine/kernel/data/messages.txt;",
           "// change the data file and run the script rather than editing this file.",
           "#pragma once", "", "#include <cstdint>", ""]
    for e in sorted(catalogue, key=lambda x: x["code"]):
        first = ""
        for ln in e["lines"]:
            for it in ln["items"]:
                m = re.search(r'IT_LITERAL, F_NONE, 0, LIM_NONE, 0, "((?:[^"\\]|\\.)*)"', it)
                if m:
                    first = m.group(1).replace('\\"', '"').replace("\\\\", "\\").strip()
                    break
            if first:
                break
        if len(first) > 60:
            first = first[:57] + "..."
        comment = f"  // {first}" if first else ""
        hdr.append(f"constexpr int32_t {e['name']} = {e['code']};{comment}")
    hdr += ["", "// Numbers outside the catalogue.",
            "constexpr int32_t ERR_UNEXPECTED = 142;          // prints the unexpected-error text",
            "constexpr int32_t ERR_OPTIMIZER_FAILURE = 9999;  // this and above: optimizer-failure text",
            ""]
    return inc, "\n".join(hdr)


def main():
    entries = parse(DATA)
    inc, codes = generate(entries)
    emit({INC: inc, CODES: codes}, "gen_messages.py")

if __name__ == "__main__":
    main()
