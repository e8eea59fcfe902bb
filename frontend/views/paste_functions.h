// The Edit menu's Paste Function templates: each item's caption is the text
// pasted (after a blank) in place of the selection.
#pragma once

#include <string>
#include <vector>

struct PasteFunctionGroup {
    const char* name;
    std::vector<const char*> templates;
};

const std::vector<PasteFunctionGroup>& PasteFunctionGroups();

// The text that replaces the selection for a template.
std::string PasteFunctionText(const std::string& caption);
