#!/usr/bin/env python3
"""The help book's generator on small tables: messages, the program's own
messages, commands with their HELP paragraphs and two general pages in; the
topics, the list of messages, contents, index and project out."""
import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tools"))
import gen_help_book  # noqa: E402
import gen_messages  # noqa: E402

MESSAGES = """\
3 ERR_OVERLENGTH_LINE -
  "Overlength line, characters may have been lost off end."
  "so that line length does not exceed:" {int TXTWIDTH 4}
  blank
  (1) {text ERRTXT2 40}
11 ERR_SYNTAX_ERROR pos+
  "Invalid input.  A syntax error has occurred."
70 ERR_SUBSCRIPT_OUT_RANGE_ATTRIBUTE line special
  "Subscript out of range on attribute:"
  (5) {attrname ERRIA2}
  (5) ", "
-1 ERR_UNEXPECTED_TEXT -
  "An unexpected error occurred."
-2 ERR_OPTIMIZER_FAILURE_TEXT -
  "The optimizer failed due to a serious error."
"""
FRONT_END = r'''
const char* FrontEndErrorText(int code) {
    switch (code) {
    case 1003:
        return "Praxo is busy.\n\nTo stop the solver, "
               "click on: Interrupt.";
    case 1006: return "Could not open file: %s";
    default: return "An error has occurred.";
    }
}
'''
GENERAL = {
    "index.htm": '<html><head><title>Praxo Help</title></head><body><ul>'
                 '<li><a href="commands.htm">Commands</a></li><li><a href="errors.htm">Errors</a></li>'
                 '</ul></body></html>\n',
    "errors.htm": '<html><head><title>Error messages</title></head><body>'
                  '<h2><a name="list">All messages</a></h2>\n<!-- messages -->\n</body></html>\n',
}
CATEGORIES = {1: "Information", 3: "Display"}
COMMANDS = [(2, "LOOK", 3, 0), (13, "REV", 0, 1), (21, "HELP", 1, 1), (31, "x", 0, 0)]
PARAGRAPHS = {
    0: [("text", " To get help, type \"HELP name\".")],
    2: [("text", " LOOK command:"), ("empty", ""), ("text", " Use \"LOOK\" to examine the <model>.")],
    13: [("text", " RVRT command:"), ("empty", ""), ("text", " Undoes DIVERT.")],
    21: [("text", " HELP command:"), ("empty", ""), ("text", " Type HELP.")],
}


class HelpBook(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with tempfile.TemporaryDirectory() as d:
            path = pathlib.Path(d) / "messages.txt"
            path.write_text(MESSAGES)
            messages = gen_help_book.engine_messages(gen_messages.parse(str(path)))
        messages.update(gen_help_book.front_end_messages(FRONT_END))
        cls.files = gen_help_book.book(GENERAL, CATEGORIES, COMMANDS, PARAGRAPHS, messages, [])

    def test_one_topic_per_message_number(self):
        topics = sorted(n for n in self.files if n.startswith("error"))
        self.assertEqual(topics, ["error1003.htm", "error1006.htm", "error11.htm", "error3.htm",
                                  "error70.htm", "error9999.htm", "errors.htm"])
        page = self.files["error3.htm"]
        self.assertIn("<title>Error 3</title>", page)
        self.assertIn("<h1>Error 3</h1>", page)
        self.assertIn("<p>Overlength line, characters may have been lost off end.<br>\n"
                      "so that line length does not exceed: <i>n</i></p>\n<p><i>text</i></p>", page)
        self.assertIn("The optimizer failed due to a serious error.", self.files["error9999.htm"])

    def test_what_follows_the_text_and_separators(self):
        self.assertIn("input line follows with a mark", self.files["error11.htm"])
        page = self.files["error70.htm"]
        self.assertIn("&nbsp;&nbsp;&nbsp;<i>attribute name</i>", page)
        self.assertNotIn("&nbsp;,", page)
        self.assertIn("The model line where the error was found follows.", page)

    def test_the_programs_own_messages(self):
        page = self.files["error1003.htm"]
        self.assertIn("<p>Praxo is busy.</p>\n<p>To stop the solver, click on: Interrupt.</p>", page)
        self.assertIn("comes from the program's windows", page)
        self.assertIn("Could not open file: <i>path</i>", self.files["error1006.htm"])

    def test_list_of_messages_in_the_errors_page(self):
        page = self.files["errors.htm"]
        self.assertNotIn("<!-- messages -->", page)
        self.assertIn('<li><a href="error11.htm">11</a>: Invalid input.  A syntax error has occurred.</li>', page)

    def test_one_topic_per_command_with_help(self):
        page = self.files["command_look.htm"]
        self.assertIn("<h1>LOOK command</h1>", page)
        self.assertIn('<pre>\n  Use "LOOK" to examine the &lt;model&gt;.\n</pre>', page)
        self.assertNotIn("LOOK command:", page)
        # A paragraph shared with another command keeps that command's header.
        self.assertIn("<h1>REV command</h1>", self.files["command_rev.htm"])
        self.assertIn("RVRT command:", self.files["command_rev.htm"])
        listing = self.files["commands.htm"]
        self.assertIn('type "HELP name"', listing)
        self.assertLess(listing.index("<h2>Information</h2>"), listing.index("<h2>Display</h2>"))
        self.assertIn('<h2>Other commands</h2>\n<ul>\n<li><a href="command_rev.htm">REV</a>', listing)

    def test_contents_index_and_project(self):
        hhc = self.files["praxo.hhc"]
        self.assertLess(hhc.index('value="Commands"'), hhc.index('value="command_look.htm"'))
        self.assertLess(hhc.index('value="Error messages"'), hhc.index('value="11: Invalid input.'))
        hhk = self.files["praxo.hhk"]
        for name, local in (("All messages", "errors.htm#list"), ("LOOK", "command_look.htm"),
                            ("Error 1003", "error1003.htm")):
            self.assertIn(f'<param name="Name" value="{name}"><param name="Local" value="{local}">', hhk)
        hhp = self.files["praxo.hhp"]
        self.assertIn("Default topic=index.htm", hhp)
        listed = hhp.split("[FILES]\n")[1].split()
        self.assertEqual(listed, sorted(n for n in self.files if n.endswith(".htm")))


if __name__ == "__main__":
    unittest.main()
