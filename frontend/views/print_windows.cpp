#include "frontend/views/print_windows.h"

#include <wx/wx.h>
// After wx.h: the AUI and printing headers test the library's feature switches.
#include <wx/aui/tabmdi.h>
#include <wx/generic/printps.h>
#include <wx/print.h>
#include <wx/printdlg.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frontend/charts/chart_view.h"
#include "frontend/shell/praxo_shell.h"
#include "frontend/views/chart_window.h"
#include "frontend/views/picture_window.h"
#include "frontend/views/text_views.h"
#include "platform/files/replacing_files.h"

namespace {

// The printer, paper and margins chosen in Print Setup, kept for every print
// and preview of the session.
wxPageSetupDialogData& PageSetupData() {
    static wxPageSetupDialogData data;
    return data;
}

// A text window's pages: its text as it stands when printing starts, in the
// window's fonts and colours, at the screen's size on paper, inside margins
// of an inch. Lines too long for the page go on in the next row; tabs become
// blanks.
class TextPrintout : public wxPrintout {
public:
    TextPrintout(CTextView* view, const wxString& title) : wxPrintout(title) { TakeText(view); }

    void OnPreparePrinting() override {
        Layout();
        pages_.clear();
        int y = 0;
        for (size_t r = 0; r < rows_.size(); ++r) {
            if (pages_.empty() || (y + rows_[r].height > area_.height && y > 0)) {
                pages_.push_back(r);
                y = 0;
            }
            y += rows_[r].height;
        }
        if (pages_.empty()) pages_.push_back(0);
    }
    bool HasPage(int page) override { return page >= 1 && page <= static_cast<int>(pages_.size()); }
    void GetPageInfo(int* minPage, int* maxPage, int* from, int* to) override {
        *minPage = *from = 1;
        *maxPage = *to = static_cast<int>(pages_.size());
    }
    bool OnPrintPage(int page) override {
        if (!HasPage(page)) return false;
        Layout();
        wxDC* dc = GetDC();
        dc->SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        const size_t first = pages_[static_cast<size_t>(page - 1)];
        const size_t end = static_cast<size_t>(page) < pages_.size() ? pages_[static_cast<size_t>(page)] : rows_.size();
        int y = area_.y;
        for (size_t r = first; r < end && r < rows_.size(); ++r) {
            for (const Piece& p : rows_[r].pieces) {
                const Run& run = runs_[p.run];
                dc->SetFont(run.font);
                dc->SetTextForeground(run.colour);
                dc->DrawText(run.text.Mid(p.from, p.to - p.from), area_.x + p.x, y);
            }
            y += rows_[r].height;
        }
        return true;
    }

private:
    struct Run {
        wxString text;
        wxFont font;
        wxColour colour;
    };
    struct Piece {
        size_t run, from, to;
        int x;
    };
    struct Row {
        std::vector<Piece> pieces;
        int height = 0;
    };

    // A style's font, built from its parts (the control's own font of a
    // style loses the face). A font of fixed width keeps its columns on paper
    // too: printers that choose fonts by family get the fixed-width one.
    static wxFont StyleFont(CTextView* view, int style) {
        wxFont font(wxFontInfo(view->StyleGetSize(style))
                        .FaceName(view->StyleGetFaceName(style))
                        .Bold(view->StyleGetBold(style))
                        .Italic(view->StyleGetItalic(style))
                        .Underlined(view->StyleGetUnderline(style)));
        if (font.IsFixedWidth() && font.GetFamily() != wxFONTFAMILY_TELETYPE && font.GetFamily() != wxFONTFAMILY_MODERN)
            font.SetFamily(wxFONTFAMILY_TELETYPE);
        return font;
    }

    // The text line by line, in runs of one style each.
    void TakeText(CTextView* view) {
        defaultFont_ = StyleFont(view, wxSTC_STYLE_DEFAULT);
        const int tabWidth = std::max(view->GetTabWidth(), 1);
        for (int line = 0; line < view->GetLineCount(); ++line) {
            lineStarts_.push_back(runs_.size());
            const wxMemoryBuffer styled =
                view->GetStyledText(view->PositionFromLine(line), view->GetLineEndPosition(line));
            const auto* bytes = static_cast<const unsigned char*>(styled.GetData());
            const size_t count = styled.GetDataLen() / 2;
            size_t column = 0;
            for (size_t k = 0; k < count;) {
                const int style = bytes[2 * k + 1];
                std::string utf8;
                for (; k < count && bytes[2 * k + 1] == style; ++k) utf8 += static_cast<char>(bytes[2 * k]);
                wxString text;
                for (const wxUniChar c : wxString::FromUTF8(utf8)) {
                    if (c == '\t') {
                        const size_t blanks = tabWidth - column % tabWidth;
                        text.Append(' ', blanks);
                        column += blanks;
                    } else {
                        text += c;
                        ++column;
                    }
                }
                runs_.push_back({text, StyleFont(view, style), view->StyleGetForeground(style)});
            }
        }
        lineStarts_.push_back(runs_.size());
    }

    // The width of each leading part of text, character by character (not
    // every device context measures parts of a text itself).
    static std::vector<int> RunningWidths(wxDC& dc, const wxString& text) {
        std::vector<int> widths;
        std::map<wxUniChar, int> known;
        int sum = 0;
        for (const wxUniChar c : text) {
            auto [at, added] = known.emplace(c, 0);
            if (added) at->second = dc.GetTextExtent(wxString(c)).x;
            widths.push_back(sum += at->second);
        }
        return widths;
    }

    // Logical units are screen pixels; the runs are broken into rows that fit
    // between the margins.
    void Layout() {
        MapScreenSizeToPage();
        const wxRect page = GetLogicalPageRect();
        int ppiX = 0, ppiY = 0;
        GetPPIScreen(&ppiX, &ppiY);
        area_ = wxRect(page.x + ppiX, page.y + ppiY, std::max(page.width - 2 * ppiX, 1),
                       std::max(page.height - 2 * ppiY, 1));
        wxDC* dc = GetDC();
        rows_.clear();
        dc->SetFont(defaultFont_);
        const int plainHeight = dc->GetCharHeight();
        for (size_t line = 0; line + 1 < lineStarts_.size(); ++line) {
            rows_.emplace_back();
            int x = 0;
            for (size_t r = lineStarts_[line]; r < lineStarts_[line + 1]; ++r) {
                const wxString& text = runs_[r].text;
                dc->SetFont(runs_[r].font);
                const int height = dc->GetCharHeight();
                if (text.empty()) continue;
                const std::vector<int> widths = RunningWidths(*dc, text);
                size_t from = 0;
                int before = 0;  // width of the run's characters ahead of this piece
                for (size_t k = 0; k < text.length(); ++k) {
                    if (x + widths[k] - before <= area_.width || (x == 0 && k == from)) continue;
                    if (k > from) rows_.back().pieces.push_back({r, from, k, x});
                    rows_.back().height = std::max({rows_.back().height, height, plainHeight});
                    rows_.emplace_back();
                    x = 0;
                    from = k;
                    before = k > 0 ? widths[k - 1] : 0;
                }
                rows_.back().pieces.push_back({r, from, text.length(), x});
                rows_.back().height = std::max(rows_.back().height, height);
                x += widths[text.length() - 1] - before;
            }
            rows_.back().height = std::max(rows_.back().height, plainHeight);
        }
    }

    std::vector<Run> runs_;
    std::vector<size_t> lineStarts_;  // each line's first run, then the end
    wxFont defaultFont_;
    wxRect area_;
    std::vector<Row> rows_;
    std::vector<size_t> pages_;  // each page's first row
};

// One bitmap on one page. The device context scales the bitmap's own pixels,
// so a chart drawn at the window's size reaches the printer unresampled. A
// fitted bitmap has the window's title above it, in the page's top margin.
class BitmapPrintout : public wxPrintout {
public:
    BitmapPrintout(const wxBitmap& bitmap, const wxString& title, BitmapPlacement placement)
        : wxPrintout(title), bitmap_(bitmap), placement_(placement) {}
    bool OnPrintPage(int) override {
        wxDC* dc = GetDC();
        if (dc == nullptr || !bitmap_.IsOk()) return false;
        int pw = 0, ph = 0;
        dc->GetSize(&pw, &ph);
        const int bw = bitmap_.GetWidth(), bh = bitmap_.GetHeight();
        PrintPlacement p{0, 0, pw, ph, 0.0};
        if (placement_ == BitmapPlacement::Fit) p = PlaceOnPage(pw, ph, bw, bh);
        if (p.width <= 0 || p.height <= 0 || bw <= 0 || bh <= 0) return false;
        double ux = 1.0, uy = 1.0;
        dc->GetUserScale(&ux, &uy);
        if (placement_ == BitmapPlacement::Fit) {
            // The caption's height is a fortieth of the page's.
            wxFont font(wxFontInfo().Family(wxFONTFAMILY_SWISS));
            font.SetPixelSize(wxSize(0, std::max(wxRound(ph / 40 / uy), 1)));
            dc->SetFont(font);
            dc->SetTextForeground(*wxBLACK);
            const wxSize text = dc->GetTextExtent(GetTitle());
            dc->DrawText(GetTitle(), wxRound(p.left / ux), wxRound(std::max(p.top - ph / 80, 0) / uy) - text.y);
        }
        const double sx = static_cast<double>(p.width) / bw, sy = static_cast<double>(p.height) / bh;
        dc->SetUserScale(ux * sx, uy * sy);
        dc->DrawBitmap(bitmap_, wxRound(p.left / (ux * sx)), wxRound(p.top / (uy * sy)));
        dc->SetUserScale(ux, uy);
        return true;
    }
    bool HasPage(int page) override { return page == 1; }
    void GetPageInfo(int* minPage, int* maxPage, int* from, int* to) override {
        *minPage = *maxPage = *from = *to = 1;
    }

private:
    wxBitmap bitmap_;
    BitmapPlacement placement_;
};

// PRAXO_GUI_PRINT_FILE=PATH makes every Print write PostScript to PATH
// instead of asking for a printer (the tests print without a printer or a
// dialog this way). The pages go to a scratch file beside PATH; once the
// document is complete, it becomes PATH's contents through the one writer
// of whole files.
bool PrintToFile(const std::string& path, wxPrintout& printout) {
    const size_t slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string scratch = directory + "." + base + ".XXXXXX";
    const int fd = ::mkstemp(scratch.data());
    if (fd < 0) return false;
    ::close(fd);
    wxPrintDialogData data(PageSetupData().GetPrintData());
    data.GetPrintData().SetFilename(wxString::FromUTF8(scratch));
    data.GetPrintData().SetPrintMode(wxPRINT_MODE_FILE);
    // Every page: without a dialog nobody chooses them.
    data.SetFromPage(1);
    data.SetToPage(INT_MAX);
    wxPostScriptPrinter printer(&data);
    const bool printed = printer.Print(nullptr, &printout, false);
    std::ifstream in(scratch, std::ios::binary);
    const std::string document((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(scratch.c_str());
    // The document is whole only when its last page was ended.
    const std::string end = "showpage\n";
    return printed && document.size() >= end.size() &&
           document.compare(document.size() - end.size(), end.size(), end) == 0 &&
           write_whole_file(path.c_str(), document.data(), document.size());
}

// The active window's printout, or an empty maker when it cannot be printed.
PrintoutMaker ActivePrintout(CMainFrame* frame, bool& canPreview) {
    canPreview = false;
    if (frame == nullptr) return {};
    wxAuiMDIChildFrame* child = frame->GetActiveChild();
    if (auto* text = dynamic_cast<CSplitterFrame*>(child)) {
        canPreview = true;
        CTextView* view = text->view;
        return [view, title = text->GetTitle()] { return NewTextPrintout(view, title); };
    }
    if (auto* chart = dynamic_cast<CChildFrameChartDir*>(child)) {
        canPreview = true;
        return chart->view->Printout();
    }
    if (auto* picture = dynamic_cast<CChildFrameGraph*>(child)) return picture->view->Printout();
    return {};
}

}  // namespace

wxPrintout* NewTextPrintout(CTextView* view, const wxString& title) { return new TextPrintout(view, title); }

wxPrintout* NewBitmapPrintout(const wxBitmap& bitmap, const wxString& title, BitmapPlacement placement) {
    return new BitmapPrintout(bitmap, title, placement);
}

bool PrintWith(wxWindow* parent, const PrintoutMaker& make) {
    std::unique_ptr<wxPrintout> printout(make());
    if (!printout) return false;
    if (const char* file = std::getenv("PRAXO_GUI_PRINT_FILE"); file != nullptr && *file != '\0')
        return PrintToFile(file, *printout);
    if (theApp->noDialogs) return true;
    wxPrintDialogData data(PageSetupData().GetPrintData());
    wxPrinter printer(&data);
    const bool printed = printer.Print(parent, printout.get(), true);
    if (printed) PageSetupData().SetPrintData(printer.GetPrintDialogData().GetPrintData());
    return printed || wxPrinter::GetLastError() != wxPRINTER_ERROR;
}

bool PreviewWith(wxWindow* parent, const PrintoutMaker& make) {
    wxPrintout* shown = make();
    wxPrintout* printed = shown != nullptr ? make() : nullptr;
    if (shown == nullptr || printed == nullptr) {
        delete shown;
        return false;
    }
    const wxString title = shown->GetTitle();
    wxPrintDialogData data(PageSetupData().GetPrintData());
    auto* preview = new wxPrintPreview(shown, printed, &data);
    if (!preview->IsOk()) {
        delete preview;
        return false;
    }
    auto* frame = new wxPreviewFrame(preview, parent, "Print Preview - " + title);
    frame->Initialize();
    frame->Show();
    return true;
}

bool CanPrintActiveWindow(CMainFrame* frame) {
    bool preview = false;
    return static_cast<bool>(ActivePrintout(frame, preview));
}

bool CanPreviewActiveWindow(CMainFrame* frame) {
    bool preview = false;
    return ActivePrintout(frame, preview) && preview;
}

void PrintActiveWindow(CMainFrame* frame) {
    bool preview = false;
    const PrintoutMaker make = ActivePrintout(frame, preview);
    if (make && !PrintWith(frame, make))
        theApp->Message("The document could not be printed.", "Praxo", wxOK | wxICON_INFORMATION);
}

void PreviewActiveWindow(CMainFrame* frame) {
    bool preview = false;
    const PrintoutMaker make = ActivePrintout(frame, preview);
    if (make && preview && !PreviewWith(frame, make))
        theApp->Message("The document could not be previewed.", "Praxo", wxOK | wxICON_INFORMATION);
}

void PrintSetup(wxWindow* parent) {
    if (theApp->noDialogs) return;
    wxPageSetupDialog dialog(parent, &PageSetupData());
    if (dialog.ShowModal() == wxID_OK) PageSetupData() = dialog.GetPageSetupDialogData();
}
