#!/usr/bin/env python3
"""Builds the desktop program's HTML help book from what the engine already has.

The book is a folder that wxWidgets' HTML help reads: praxo.hhp (the project),
praxo.hhc (contents), praxo.hhk (index) and the pages. Its topics:
- the hand-written general pages of frontend/help/ (index.htm links them in
  contents order; their named anchors become index entries; errors.htm gets
  the list of all messages in place of its <!-- messages --> mark);
- one page per command with stored HELP text (commands.htm lists them by the
  command categories), the text as HELP prints it;
- one page per message number, named error<N>.htm: the number, the text with
  what varies in italics, and what follows the text when it is shown.
  Numbers 0.. come from the engine's catalogue, 1001.. are the program's own
  (FrontEndErrorText), 9999 is a failure inside the solver library.

Usage: tools/gen_help_book.py OUT_DIR [--check]
  --check  compare OUT_DIR with what the sources give instead of writing it
           (exit 1 when a file differs or is missing).
"""
import html
import pathlib
import re
import sys

import gen_commands
import gen_help_texts
import gen_messages
import gen_parameters

ROOT = pathlib.Path(__file__).resolve().parent.parent
PAGES = ROOT / "frontend/help"
FRONT_END_ERRORS = ROOT / "frontend/shell/host_logic.cpp"
TITLE = "Praxo Help"
ERRORS_PAGE = "errors.htm"
COMMANDS_PAGE = "commands.htm"
MESSAGES_MARK = "<!-- messages -->"
OPTIMIZER_FAILURE = 9999
# SET's listing shows the parameters up to this number.
SET_LISTED_PARAMETERS = 133

# What stands in a message for a value known only when it is shown.
PLACEHOLDERS = {"int": "n", "text": "text", "real": "value", "g16": "value", "f24": "value",
                "setname": "set name", "attrname": "attribute name", "rname": "row name",
                "member": "set member", "sosname": "SOS set name", "ccpname": "chance-constrained set name",
                "rowname": "row name", "varname": "variable name", "pinf": "value",
                "cmdline": "input line", "cmdword": "command", "truncnote": "note"}
# What the engine writes after a message's text.
CLOSINGS = {
    "CL_NONE": "",
    "CL_POS": "When the place in the input is known, the input line follows with a mark at that place.",
    "CL_POS_PLUS": "When the place in the input is known, the input line follows with a mark at that place.",
    "CL_LINE": "The model line where the error was found follows.",
    "CL_LINE_POS": "The model line where the error was found follows, or the input line with a mark at the place.",
    "CL_POS_LINE": "The input line with a mark at the place follows, or the model line where the error was found.",
    "CL_LIB": "The solver library's own description of the failure follows.",
    "CL_LIB_IF": "When the solver library describes the failure, its description follows.",
    "CL_R": "R's own error text follows, then the model line where the error was found.",
}


def fail(msg):
    sys.exit(f"gen_help_book: {msg}")


def esc(text):
    return html.escape(text, quote=False)


def page(title, body):
    return (f"<html><head><title>{esc(title)}</title></head><body>\n<h1>{esc(title)}</h1>\n"
            + body + "</body></html>\n")


# ---------------------------------------------------------------- messages

def render_token(token):
    if token.startswith('"'):
        return esc(token[1:])
    kind = token[1:-1].split()[0]
    return f"<i>{PLACEHOLDERS[kind]}</i>"


def message_paragraphs(lines):
    """The message lines of a catalogue entry as paragraphs of HTML lines: a
    blank line starts a new paragraph; a line indented deeper than the text
    keeps its indent."""
    paragraphs, current = [], []
    for line in lines:
        if line["blank"]:
            if current:
                paragraphs.append(current)
            current = []
            continue
        text = ""
        for t in line["tokens"]:
            # A number or name is written in a field of its own after the text.
            if not t.startswith('"') and (text[-1:].isalnum() or text[-1:] == ":"):
                text += " "
            text += render_token(t)
        if not re.search(r"[A-Za-z]", text):
            continue  # a separator that the engine writes between names
        current.append("&nbsp;" * max(0, line["indent"] - 2) + text.strip() if line["indent"] > 2 else text)
    if current:
        paragraphs.append(current)
    return paragraphs


def error_topic(code, paragraphs, note):
    """The page of message number code: its number, its text and the note."""
    body = "".join("<p>" + "<br>\n".join(p) + "</p>\n" for p in paragraphs)
    if note:
        body += f"<p>{esc(note)}</p>\n"
    body += f'<p>See also: <a href="{ERRORS_PAGE}">Error messages</a>.</p>\n'
    return page(f"Error {code}", body)


def error_summary(paragraphs):
    """The first line of a message as plain text, for contents and lists."""
    first = paragraphs[0][0] if paragraphs and paragraphs[0] else ""
    return html.unescape(re.sub(r"<[^>]+>", "", first)).replace("\xa0", " ").strip()


def engine_messages(entries):
    """{code: (paragraphs, note)} for the engine's catalogue; the optimizer
    failure text (entry -2) is number 9999."""
    out = {}
    for e in entries:
        code = e["code"]
        if code == -2:
            code = OPTIMIZER_FAILURE
        elif code < 0:
            continue
        out[code] = (message_paragraphs(e["lines"]), CLOSINGS[e["closing"]])
    return out


def front_end_messages(source):
    """{code: (paragraphs, note)} from the cases of FrontEndErrorText."""
    body = source[source.index("FrontEndErrorText(int code)"):]
    body = body[:body.index("default:")]
    out = {}
    for m in re.finditer(r"case (\d+):\s*return\s+((?:\"(?:[^\"\\]|\\.)*\"\s*)+);", body):
        text = "".join(re.findall(r"\"((?:[^\"\\]|\\.)*)\"", m.group(2)))
        text = text.replace('\\"', '"').replace("\\\\", "\\")
        paragraphs = [[esc(part).replace("%s", "<i>path</i>")] for part in text.split("\\n\\n")]
        out[int(m.group(1))] = (paragraphs, "This message comes from the program's windows, not from the engine.")
    if not out:
        fail(f"no messages found in {FRONT_END_ERRORS.name}")
    return out


# ---------------------------------------------------------------- commands

def set_rows(parameters):
    """SET's listing with each parameter's default value."""
    rows = []
    for _, cells in parameters:
        number, keyword, kind, int_default = int(cells[0]), cells[1], cells[2], cells[3]
        if number > SET_LISTED_PARAMETERS:
            break
        if kind == "real":
            value = cells[6]
        elif kind == "special" and keyword in ("HURDLE", "HRDLMS") and int_default == "0":
            value = "NONE"
        else:
            value = int_default
        rows.append(f"  {number:>4}   {keyword:<6}{value:>16}   {cells[9]}")
    return rows


def command_lines(items, parameters):
    """A HELP paragraph as the lines HELP prints (the live listings of SET and
    APISET: SET's with the default values, APISET's left to the program)."""
    lines = []
    for kind, text in items:
        if kind == "empty":
            lines.append("")
        elif kind in ("text", "entry"):
            lines.append(" " + text)
        elif kind == "set-rows":
            lines += set_rows(parameters)
            lines += ["", " The values shown are the defaults; SET in the Command Window lists the current ones."]
    return lines


def command_header(word, items):
    """The paragraph's own header line (" LOOK command:") without its colon,
    or None when the paragraph has none or is another command's."""
    first = items[0][1].strip() if items and items[0][0] == "text" else ""
    if first.endswith("command:") and first.startswith(word):
        return first.rstrip(":")
    return None


def command_page(word):
    return f"command_{word.lower()}.htm"


# ---------------------------------------------------------------- the book

def anchors(text):
    return re.findall(r'<a name="([^"]+)">([^<]+)</a>', text)


def linked_pages(text):
    return [h for h in re.findall(r'<a href="([^"#]+)">', text)]


def page_title(text):
    m = re.search(r"<title>([^<]*)</title>", text)
    return html.unescape(m.group(1)) if m else ""


def sitemap_item(name, local):
    return (f'<li><object type="text/sitemap"><param name="Name" value="{html.escape(name)}">'
            f'<param name="Local" value="{local}"></object>')


def book(general, categories, commands, paragraphs, messages, parameters):
    """{file name: text} of the whole book.
    general: {file name: text} of the hand-written pages (index.htm first in contents);
    commands: (number, word, category, hidden) rows; paragraphs: {number: items};
    messages: {code: (paragraphs, note)}."""
    files = {}
    # Commands.
    topics = []  # (word, title, file)
    for number, word, category, _ in commands:
        if number not in paragraphs or word == gen_commands.PLACEHOLDER:
            continue
        items = paragraphs[number]
        title = command_header(word, items)
        if title is not None:
            items = items[2:]  # the header and its empty line: the page's heading
        else:
            title = f"{word} command"
        name = command_page(word)
        files[name] = page(title, "<pre>\n" + esc("\n".join(command_lines(items, parameters))) + "\n</pre>\n"
                           + f'<p>See also: <a href="{COMMANDS_PAGE}">Commands</a>.</p>\n')
        topics.append((number, word, category, title, name))
    listing = "<pre>\n" + esc("\n".join(command_lines(paragraphs.get(0, []), parameters))) + "\n</pre>\n"
    for c in sorted(categories) + [0]:
        members = [t for t in topics if t[2] == c]
        if not members:
            continue
        listing += f"<h2>{esc(categories.get(c, 'Other commands'))}</h2>\n<ul>\n"
        listing += "".join(f'<li><a href="{t[4]}">{esc(t[1])}</a></li>\n' for t in members) + "</ul>\n"
    files[COMMANDS_PAGE] = page("Commands", listing)
    # Messages.
    error_items = []  # (code, summary, file)
    for code in sorted(messages):
        paras, note = messages[code]
        name = f"error{code}.htm"
        files[name] = error_topic(code, paras, note)
        error_items.append((code, error_summary(paras), name))
    # General pages.
    if "index.htm" not in general:
        fail("the general pages have no index.htm")
    for name, text in general.items():
        if name == ERRORS_PAGE:
            if MESSAGES_MARK not in text:
                fail(f"{ERRORS_PAGE} has no {MESSAGES_MARK} mark")
            text = text.replace(MESSAGES_MARK, "<ul>\n" + "".join(
                f'<li><a href="{f}">{c}</a>: {esc(s)}</li>\n' for c, s, f in error_items) + "</ul>")
        files[name] = text
    order = [p for p in linked_pages(general["index.htm"]) if p in files]
    for p in order:
        if p not in general and p != COMMANDS_PAGE:
            fail(f"index.htm links {p}, which is not a page of the book")
    # Contents: the pages the home page links (the book itself opens the home
    # page), under them the topics.
    hhc = ["<html><body><ul>"]
    for p in order:
        hhc.append(sitemap_item(page_title(files[p]), p))
        children = ([(t[3], t[4]) for t in topics] if p == COMMANDS_PAGE else
                    [(f"{c}: {s}", f) for c, s, f in error_items] if p == ERRORS_PAGE else [])
        if children:
            hhc += ["<ul>"] + [sitemap_item(n, f) for n, f in children] + ["</ul>"]
    hhc += ["</ul></body></html>", ""]
    # Index: the general pages' anchors, the commands and the message numbers.
    keys = []
    for name, text in general.items():
        keys += [(label, f"{name}#{anchor}") for anchor, label in anchors(text)]
    keys += [(word, f) for _, word, _, _, f in topics]
    keys += [(f"Error {c}", f) for c, _, f in error_items]
    hhk = ["<html><body><ul>"] + [sitemap_item(k, f) for k, f in keys] + ["</ul></body></html>", ""]
    files["praxo.hhc"] = "\n".join(hhc)
    files["praxo.hhk"] = "\n".join(hhk)
    pages = sorted(n for n in files if n.endswith(".htm"))
    files["praxo.hhp"] = "\n".join(
        ["[OPTIONS]", "Compatibility=1.1 or later", "Contents file=praxo.hhc", "Index file=praxo.hhk",
         "Default topic=index.htm", f"Title={TITLE}", "", "[FILES]"] + pages + [""])
    return files


def read_sources():
    general = {p.name: p.read_text(encoding="utf-8") for p in sorted(PAGES.glob("*.htm"))}
    categories, commands = gen_commands.read_rows()
    paragraphs = gen_help_texts.resolve(*gen_help_texts.read())
    messages = engine_messages(gen_messages.parse(gen_messages.DATA))
    front = front_end_messages(FRONT_END_ERRORS.read_text(encoding="utf-8"))
    if set(front) & set(messages):
        fail("a number of the program's own messages is also one of the engine's")
    messages.update(front)
    return general, categories, commands, paragraphs, messages, gen_parameters.read_rows()


def write(folder, files):
    """Writes each file through a temporary file beside it and a rename;
    the project file last, so that a complete book is in place once it is."""
    folder.mkdir(parents=True, exist_ok=True)
    for name in sorted(files, key=lambda n: n == "praxo.hhp"):
        target = folder / name
        if target.exists() and target.read_text(encoding="utf-8") == files[name]:
            continue
        temp = folder / (name + ".tmp")
        temp.write_text(files[name], encoding="utf-8")
        temp.replace(target)


def main():
    args = [a for a in sys.argv[1:] if a != "--check"]
    if len(args) != 1:
        sys.exit("usage: tools/gen_help_book.py OUT_DIR [--check]")
    folder = pathlib.Path(args[0])
    files = book(*read_sources())
    if "--check" in sys.argv[1:]:
        stale = [n for n, text in sorted(files.items())
                 if not (folder / n).exists() or (folder / n).read_text(encoding="utf-8") != text]
        for n in stale:
            print(f"{folder / n} is out of date: run tools/gen_help_book.py {folder}", file=sys.stderr)
        sys.exit(1 if stale else 0)
    write(folder, files)


if __name__ == "__main__":
    main()
