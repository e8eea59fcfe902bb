// The chart window: frame, view, tool tips, clipboard and printing.
#include "frontend/views/chart_window.h"

#include <wx/clipbrd.h>
#include <wx/dcbuffer.h>
#include <wx/mstream.h>

#include <algorithm>

#include "engine/kernel/chart_host.h"
#include "frontend/charts/chart_host_table.h"
#include "frontend/shell/praxo_shell.h"
#include "frontend/views/print_windows.h"

namespace {

constexpr int kFrontEndErrorGraphics = 1011;  // "Unable to complete graphics request"
constexpr int ID_CHART_COPY = 40267;
constexpr int ID_CHART_PRINT_PREVIEW = 57609;
constexpr int ID_CHART_PRINT = 57607;
constexpr int ID_CHART_CLOSE_ALL_EXCEPT = 40424;

// Frames enter in their constructor and leave in their destructor, so the list holds the living
// windows in order of creation. It owns none of them.
std::vector<CChildFrameChartDir*> g_windows;

// A bitmap of a BMP file image in memory.
bool BitmapOf(const std::vector<unsigned char>& bmp, wxBitmap& bitmap) {
    // The stream reads the caller's bytes in place. The image is fully decoded before this
    // function returns, so the buffer needn't live longer.
    wxMemoryInputStream stream(bmp.data(), bmp.size());
    wxImage image(stream, wxBITMAP_TYPE_BMP);
    if (!image.IsOk()) return false;
    bitmap = wxBitmap(image);
    return bitmap.IsOk();
}

}  // namespace

// The chart is laid out for the whole client area, so a resize must repaint all of it and not just
// the newly exposed strip.
CChartDirView::CChartDirView(wxWindow* parent, CChartDirDoc* doc)
    : wxWindow(parent, 1, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE), doc_(doc) {
    // wxAutoBufferedPaintDC in OnPaint requires this style. It also stops a separate background
    // erase, which would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CChartDirView::OnPaint, this);
    Bind(wxEVT_MOTION, &CChartDirView::OnMotion, this);
    Bind(wxEVT_CONTEXT_MENU, &CChartDirView::OnContextMenu, this);
}

// The chart is drawn afresh at the present client size on each call, for painting, copying and
// printing alike. A successful drawing also replaces tips_, so the hit rectangles belong to the
// latest layout; a failed one leaves them as they were.
bool CChartDirView::BuildBitmap(wxBitmap& bitmap) {
    const wxSize size = GetClientSize();
    // The screen's pixels per inch across, measured at every drawing.
    SetChartScreenDpi(wxScreenDC().GetPPI().x);
    ChartImage image;
    if (doc_ == nullptr || size.x < 1 || size.y < 1 ||
        !DrawChartDocument(*doc_, size.x, size.y, chartkit::BMP, image))
        return false;
    tips_ = image.tips;
    return BitmapOf(image.image, bitmap);
}

void CChartDirView::OnPaint(wxPaintEvent&) {
    // The white fill comes first, so a chart that can't be drawn leaves a blank window rather than
    // stale pixels.
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    wxBitmap bitmap;
    if (BuildBitmap(bitmap)) dc.DrawBitmap(bitmap, 0, 0);
}

void CChartDirView::OnMotion(wxMouseEvent& event) {
    const wxPoint at = event.GetPosition();
    std::string tip;
    // Bounds are inclusive on both sides, and where rectangles overlap the first in the list wins.
    for (const ChartImage::Tip& t : tips_)
        if (at.x >= t.x1 && at.x <= t.x2 && at.y >= t.y1 && at.y <= t.y2) {
            tip = t.text;
            break;
        }
    // Motion events come in streams, so the tool tip is touched only when its text changes. An
    // empty text means the pointer is over no data point.
    if (tip != tip_) {
        tip_ = tip;
        if (tip.empty()) UnsetToolTip();
        else SetToolTip(wxString::FromUTF8(tip));
    }
    event.Skip();
}

void CChartDirView::OnContextMenu(wxContextMenuEvent&) {
    wxMenu menu;
    menu.Append(ID_CHART_COPY, "&Copy");
    menu.Append(ID_CHART_PRINT_PREVIEW, "Print Pre&view");
    menu.Append(ID_CHART_PRINT, "&Print...");
    menu.Append(ID_FILE_CLOSE, "C&lose");
    menu.Append(ID_CHART_CLOSE_ALL_EXCEPT, "Close &All Except This");
    // The menu runs modally and hands back the chosen id instead of sending a command event.
    // Dismissing it gives an id that falls to the default case.
    const int chosen = GetPopupMenuSelectionFromUser(menu);
    switch (chosen) {
        case ID_CHART_COPY: CopyToClipboard(); break;
        case ID_CHART_PRINT_PREVIEW: PreviewWith(theApp->frame, Printout()); break;
        case ID_CHART_PRINT: OnPrint(); break;
        case ID_FILE_CLOSE: GetParent()->Close(); break;
        case ID_CHART_CLOSE_ALL_EXCEPT:
            if (theApp->frame != nullptr) theApp->frame->CloseAllExceptActive();
            break;
        default: break;
    }
}

void CChartDirView::CopyToClipboard() {
    wxBitmap bitmap;
    if (!BuildBitmap(bitmap)) {
        theApp->ShowError(kFrontEndErrorGraphics);
        return;
    }
    if (!wxTheClipboard->Open()) {
        theApp->ShowError(kFrontEndErrorGraphics);
        return;
    }
    wxTheClipboard->Clear();
    // The clipboard takes ownership of the data object, so it must not be deleted here, even when
    // SetData fails.
    const bool set = wxTheClipboard->SetData(new wxBitmapDataObject(bitmap));
    // Closed before any error is shown, so other programs aren't locked out of the clipboard while
    // the message is up.
    wxTheClipboard->Close();
    if (!set) theApp->ShowError(kFrontEndErrorGraphics);
}

PrintoutMaker CChartDirView::Printout() {
    // The maker captures the view itself, so it must not be called after the view is gone. Each
    // call draws the chart again, and null tells the caller that the drawing failed.
    return [this]() -> wxPrintout* {
        wxBitmap bitmap;
        if (!BuildBitmap(bitmap)) return nullptr;
        return NewBitmapPrintout(bitmap, GetParent()->GetLabel(), BitmapPlacement::Fit);
    };
}

void CChartDirView::OnPrint() {
    if (!PrintWith(this, Printout())) theApp->ShowError(kFrontEndErrorGraphics);
}

CChildFrameChartDir::CChildFrameChartDir(CMainFrame* parent, std::unique_ptr<CChartDirDoc> doc)
    : wxAuiMDIChildFrame(parent, wxID_ANY, ""), doc_(std::move(doc)) {
    // The frame owns the document and the view only borrows it. The view is a child window, so
    // wxWidgets deletes it with the frame.
    view = new CChartDirView(this, doc_.get());
    g_windows.push_back(this);
}

CChildFrameChartDir::~CChildFrameChartDir() {
    g_windows.erase(std::remove(g_windows.begin(), g_windows.end(), this), g_windows.end());
}

const std::vector<CChildFrameChartDir*>& ChartWindows() { return g_windows; }

CChartDirDoc* OpenChartWindow(CMainFrame* parent) {
    if (parent == nullptr) return nullptr;
    auto doc = std::make_unique<CChartDirDoc>();
    doc->showMessage = [](const std::string& text) { theApp->Message(text, "Praxo", wxOK | wxICON_INFORMATION); };
    // Taken before the move empties doc. The caller gets a borrowed pointer that lasts as long as
    // the frame.
    CChartDirDoc* raw = doc.get();
    auto* frame = new CChildFrameChartDir(parent, std::move(doc));
    frame->SetTitle(wxString::FromUTF8(raw->UpdateTitle()));
    frame->Show();
    frame->Activate();
    return raw;
}

namespace {

CChildFrameChartDir* FrameOf(CChartDirDoc* doc) {
    // Only addresses are compared, so a document whose window has already gone is never
    // dereferenced; the hooks below then do nothing.
    for (CChildFrameChartDir* w : g_windows)
        if (w->document() == doc) return w;
    return nullptr;
}

}  // namespace

void InstallChartWindows() {
    ChartWindowHooks hooks;
    hooks.open = [] {
        // Cleared first, so an open that sets no document returns null and not the one left from
        // an earlier call.
        theApp->lastChartDocument = nullptr;
        theApp->OpenNewWindow(KIND_CHART);
        return theApp->lastChartDocument;
    };
    hooks.close = [](CChartDirDoc* doc) {
        // Destroy sends no close event, so nothing can veto the closing.
        if (CChildFrameChartDir* w = FrameOf(doc)) w->Destroy();
    };
    hooks.show = [](CChartDirDoc* doc) {
        if (CChildFrameChartDir* w = FrameOf(doc)) {
            w->SetTitle(wxString::FromUTF8(doc->UpdateTitle()));
            w->view->Refresh();
        }
    };
    hooks.modelPath = [] { return theApp->lastSentPath; };
    hooks.baseYear = [] { return theApp->state != nullptr ? static_cast<int>(theApp->state->BASEYR) : 1900; };
    SetChartWindowHooks(hooks);
    set_chart_callbacks(ChartCallbackTable<ChartCallbacks>());
}
