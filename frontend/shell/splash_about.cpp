// The splash window shown while the main window comes up, and the About box.
#include <wx/artprov.h>
#include <wx/modalhook.h>
#include <wx/splash.h>
#include <wx/weakref.h>

#include "frontend/shell/praxo_shell.h"

namespace {
constexpr int kSplashMilliseconds = 2500;

// The splash picture: the program's name on a plain panel.
wxBitmap SplashPicture() {
    wxBitmap bitmap(420, 220);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(wxColour(24, 62, 120)));
    dc.Clear();
    dc.SetTextForeground(*wxWHITE);
    dc.SetFont(wxFontInfo(28).Bold().Family(wxFONTFAMILY_SWISS));
    dc.DrawText("Praxo 19.0", 30, 60);
    dc.SetFont(wxFontInfo(11).Family(wxFONTFAMILY_SWISS));
    dc.DrawText("Optimization modeling", 32, 120);
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

// A dialog the user must answer (a start-up error, say) comes in front: the
// splash closes when any modal dialog opens.
class SplashGivesWay : public wxModalDialogHook {
public:
    wxWeakRef<wxSplashScreen> splash;

protected:
    int Enter(wxDialog*) override {
        if (splash) splash->Destroy();
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
};
}  // namespace

void CPRAXOApp::ShowSplash() {
    // Not for an automation start, nor while nobody watches.
    if (embedded || noDialogs || state == nullptr || state->SPLASH == 0 || frame == nullptr) return;
    // Closed by a click or key on it, or after 2.5 seconds.
    auto* splash = new wxSplashScreen(SplashPicture(), wxSPLASH_CENTRE_ON_SCREEN | wxSPLASH_TIMEOUT,
                                      kSplashMilliseconds, frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                      wxBORDER_SIMPLE | wxSTAY_ON_TOP);
    // Without a window manager nothing keeps it on top: raise it now and once
    // more after the start-up work (a closed splash drops the pending call).
    splash->Raise();
    splash->CallAfter([splash] { splash->Raise(); });
    static SplashGivesWay givesWay;
    static const bool registered = (givesWay.Register(), true);
    (void)registered;
    givesWay.splash = splash;
}

void CPRAXOApp::OnAbout() {
    if (noDialogs) return;
    wxDialog dlg(frame, wxID_ANY, "About Praxo");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticBitmap(&dlg, wxID_ANY, wxArtProvider::GetBitmap(wxART_INFORMATION, wxART_MESSAGE_BOX)), 0,
             wxALL, 10);
    auto* texts = new wxBoxSizer(wxVERTICAL);
    texts->Add(new wxStaticText(&dlg, wxID_ANY, "Praxo for Windows"), 0, wxALL, 4);
    texts->Add(new wxStaticText(&dlg, wxID_ANY, "Release 19.0.55 (5 May 2022)"), 0, wxALL, 4);
    row->Add(texts, 1, wxALL, 6);
    sizer->Add(row);
    sizer->Add(new wxButton(&dlg, wxID_OK, "OK"), 0, wxALIGN_RIGHT | wxALL, 8);
    dlg.SetSizerAndFit(sizer);
    dlg.ShowModal();
}
