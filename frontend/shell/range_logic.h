// Model exchange with spreadsheet ranges without widgets: the name list the
// link returns, the text a range gives a model window, the engine error of a
// link status and the message after a write.
#pragma once

#include <string>
#include <vector>

// The names of a buffer of zero-ended names, at most count of them and none
// past size bytes; empty names are dropped.
std::vector<std::string> SplitRangeNames(const char* buffer, int size, int count);
// A range's text (lines ending with CR LF) as a model window shows it: every
// CR LF becomes one line break of the window (CR LF), and one line break at
// the very end is dropped.
std::string RangeTextToModelText(const std::string& text);
// The engine error for a nonzero status of a range read or write (13 a
// workbook another process kept locked, 14 a write to the record of the
// cells written).
int RangeErrorForStatus(int status);
// "Model successfully written to:" with the workbook and the range.
std::string ModelWrittenText(const std::string& workbook, const std::string& range);
