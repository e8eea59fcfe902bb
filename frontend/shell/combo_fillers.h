// Combo boxes listing the model's scalar variables, sets, attributes or rows
// (the names the engine holds), and two small window utilities.
#pragma once

#include <wx/wx.h>

// Each appends the names 1..count in order and stops at the first name the
// box refuses.
void FillScalarVariableCombo(wxComboBox* combo);
void FillSetCombo(wxComboBox* combo);
void FillAttributeCombo(wxComboBox* combo);
void FillRowNameCombo(wxComboBox* combo);

// A message box titled "Error" with the system's text for the last error.
void ShowLastSystemError();
// The application's fixed font for a control.
void ApplyFixedFont(wxWindow* control);
