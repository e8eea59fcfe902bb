// Text services of the text windows without widgets: listing prefixes, line
// breaks, titles, Command Window trimming, parenthesis matching and the
// plain-text file reads and writes.
#pragma once

#include <cstdint>
#include <string>

#include "frontend/shell/front_tables.h"

// Marker at the head of a px4 document's archive.
constexpr int32_t MODEL_DOCUMENT_MARKER = 101356;

// Removes "  12 ]" listing prefixes in place (lines end at LF); count
// receives the characters kept, the final NUL included.
void StripListingLineNumbers(char* text, int& count);
std::string StripListingLineNumbers(const std::string& text);

// CR CR LF -> CR LF, CR LF kept, lone LF -> CR LF, lone CR kept. Returns
// true when at least one CR CR LF, CR LF or lone LF was met (only then is
// the rewritten text set back).
bool NormalizeLineBreaks(const std::string& text, std::string& out);

// Title of a text window from its kind and name.
std::string TextWindowTitle(DocumentKind kind, const std::string& windowName);
// Name of a new window: "Praxo" and the count of child windows.
std::string NewWindowName(int childCount);

// Keeps lines first .. n-1 of a text whose lines end with line_end, whole.
// first at or beyond the line count leaves the text empty.
std::string DropLeadingLines(const std::string& text, int first, const std::string& line_end);
// Number of lines of a text (one more than its line ends).
int CountLines(const std::string& text, const std::string& line_end);

// Blanks comments ("!" to ";") and quoted text of a text without line feeds.
void BlankCommentsAndQuotes(std::string& text);
// The pair that matches the parenthesis just before caret (text without
// line feeds, blanked); false when none.
bool FindMatchingParentheses(const std::string& blanked, int caret, int& open, int& close);
// Match Parenthesis on a selection [start, end): the new one-character
// selection at `target`; false for no match (error 1001).
bool MatchParenthesis(const std::string& blanked, int start, int end, int& target);

// The most ReadWholeFile takes from a file whose size the system does not
// report (a regular file of size 0, such as a kernel file).
constexpr size_t kUnknownSizeReadLimit = 16u << 20;
// Reads a whole file; false with an error text when it cannot be read or is
// of unknown size and longer than kUnknownSizeReadLimit.
bool ReadWholeFile(const std::string& path, std::string& text, std::string& error);
// The text with every CR LF line break made a line feed alone, as files are
// written on this platform (a lone CR stays).
std::string ToLineFeeds(const std::string& text);
// The bytes a plain file of a window's text holds: the text with line feeds,
// and a line feed after its last line too.
std::string WindowTextAsFile(const std::string& text);
// Writes text exactly to a temporary file beside path and renames it over
// path (the old file stays whole until the new one is complete). Returns the
// bytes written, or -1 with the error text.
int64_t WritePlainTextFile(const std::string& path, const std::string& text, std::string& error);
// The text of a plain file as a window shows it: the whole file but one zero
// byte that ends it (a plain save writes the text and one zero byte).
// nul_line gets the number (from 1) of the line holding any other zero byte,
// 0 when there is none: a window cannot show the text past that byte, so such
// a file is refused rather than shown (and later saved) cut short.
std::string PlainFileText(const std::string& bytes, int64_t& nul_line);
// The refusal of a file whose line holds a zero byte, in the words of the
// engine's message 49 (file and line).
std::string NulLineMessage(const std::string& path, int64_t line);
constexpr int NUL_LINE_MESSAGE_CODE = 49;
