// Edit | Find and Edit | Replace: the standard find and replace dialog over
// the editor of the text window shown.
#pragma once

class wxWindow;

// Opens the dialog titled "Find" (or "Replace"), closing one already open.
void OpenFindDialog(wxWindow* parent, bool replace);
// Closes the dialog when it is open.
void CloseFindDialog();
bool FindDialogShown();
