// Printing of the desktop program's windows through the toolkit's printing:
// text windows (models, reports, the Command Window) as their editor lays
// them out on pages, chart windows as the chart fitted to one page, picture
// windows stretched over one page. One page setup (File | Print Setup)
// serves every print and preview.
#pragma once

#include <wx/bitmap.h>
#include <wx/string.h>

#include <functional>

class wxWindow;
class wxPrintout;
class CMainFrame;
class CTextView;

// Makes a new printout of one window; a preview takes two of them.
using PrintoutMaker = std::function<wxPrintout*()>;

// The pages of a text window's text.
wxPrintout* NewTextPrintout(CTextView* view, const wxString& title);
// One page holding a bitmap: Fit scales it to 90% of the page (the smaller
// ratio) and centres it; Stretch spreads it over the whole page.
enum class BitmapPlacement { Fit, Stretch };
wxPrintout* NewBitmapPrintout(const wxBitmap& bitmap, const wxString& title, BitmapPlacement placement);

// Prints what make gives, through the print dialog; false when printing
// failed (a cancelled dialog is no failure).
bool PrintWith(wxWindow* parent, const PrintoutMaker& make);
// Opens the print preview of what make gives; false when none could be made.
bool PreviewWith(wxWindow* parent, const PrintoutMaker& make);

// File | Print, Print Preview and Print Setup on the main frame's active
// window (text, chart or picture window; a picture has no preview).
bool CanPrintActiveWindow(CMainFrame* frame);
bool CanPreviewActiveWindow(CMainFrame* frame);
void PrintActiveWindow(CMainFrame* frame);
void PreviewActiveWindow(CMainFrame* frame);
void PrintSetup(wxWindow* parent);
