// Rules of the program's file dialog and range-name chooser that need no
// widgets: the name-box extension that follows the chosen file type, the
// filter pairs of an MFC-style filter text, and the range-name preselection.
#pragma once

#include <string>
#include <vector>

// The (description, pattern) pairs of a filter "A (*.a)|*.a|B|*.b||".
std::vector<std::pair<std::string, std::string>> SplitFilter(const std::string& filter);

// The extension (with its dot) that a filter entry stands for: its pattern is
// a single "*.ext" with at most three characters after the dot and no wild
// card in them; "" otherwise (also for "*.*" and an index outside the filter).
std::string FilterEntryExtension(const std::string& filter, int index);

// The file-type change of the file dialog: when the newly chosen entry stands
// for one extension and the name box holds a name with an extension and no
// quote characters, that extension is replaced (drive, directory and name
// stay). Returns true and sets `changed` when the name changes.
bool NameForFileType(const std::string& filter, int newIndex, const std::string& name, std::string& changed);

// The extension (without its dot) that a name typed without one gets, from
// the dialog's default-extension argument: "pxs" and "*.pxs" give "pxs"; a
// filter text ("MPS Files (*.mps)|*.mps||") gives its first entry's
// extension; "" when there is none to give (also for wild cards).
std::string DefaultExtension(const std::string& given);

// The extension (without its dot) that a name typed without one gets in a
// dialog with the filter and default-extension argument given, when entry
// `chosen` (from 0) of the filter is the file type chosen: that entry's own
// extension when it stands for one, else the default extension; "" when the
// dialog has no default extension (the name then stays as typed).
std::string TypedNameExtension(const std::string& filter, int chosen, const std::string& defaultExtension);

// The index of the first name that begins with `prefix`, ignoring case; -1
// when none does (an empty prefix takes the first name).
int FindNameByPrefix(const std::vector<std::string>& names, const std::string& prefix);

// Caption of the range-name chooser.
const char* RangeNamesCaption(int read);
