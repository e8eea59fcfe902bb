// Screenshots of the chart windows (unattended test runs only), read from
// the X server's root window: what the screen really shows.
#include "frontend/views/chart_shots.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <wx/wx.h>

#include "frontend/views/chart_window.h"

namespace {

// The screen's pixels in a rectangle, through a connection of its own.
bool GrabScreen(const wxRect& rect, wxImage& image) {
    // This private connection is closed on the one path that gets past the null check, so a failed
    // grab leaks nothing.
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    XSync(display, False);
    XImage* shot = XGetImage(display, DefaultRootWindow(display), rect.x, rect.y, rect.width, rect.height,
                             AllPlanes, ZPixmap);
    // The shifts below expect eight-bit channels at bits 16, 8 and 0, so shallower screens are
    // refused. A pixel 0x336699 gives red 0x33, green 0x66 and blue 0x99.
    bool ok = shot != nullptr && shot->bits_per_pixel >= 24;
    if (ok) {
        image.Create(rect.width, rect.height);
        for (int y = 0; y < rect.height; ++y)
            for (int x = 0; x < rect.width; ++x) {
                const unsigned long p = XGetPixel(shot, x, y);
                image.SetRGB(x, y, (p & shot->red_mask) >> 16, (p & shot->green_mask) >> 8, p & shot->blue_mask);
            }
    }
    if (shot != nullptr) XDestroyImage(shot);
    XCloseDisplay(display);
    return ok;
}

}  // namespace

std::string ChartScreenShots(const std::string& dir, const std::function<void()>& pump) {
    std::string report;
    // SaveFile needs a handler for the PNG type. The test keeps a second call from adding another,
    // and wxImage owns the handler from here on.
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
    int n = 0;
    for (CChildFrameChartDir* w : ChartWindows()) {
        ++n;
        w->Activate();
        w->view->Refresh();
        // Ten calls of about 50 ms give the activation and the repaint some half a second to reach
        // the screen before its pixels are read.
        for (int i = 0; i < 10; ++i) pump();
        w->view->Update();
        pump();
        const wxRect rect = w->view->GetScreenRect();
        wxImage image;
        // The size is tested first, so XGetImage isn't asked for an empty rectangle.
        bool ok = rect.width > 0 && rect.height > 0 && GrabScreen(rect, image);
        const std::string path = dir + "/chart_shot_" + std::to_string(n) + ".png";
        ok = ok && image.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG);
        // A failed window still gets its line, and its number is used up, so report lines and file
        // names keep matching.
        report += "chart_shot_" + std::to_string(n) + "=" + std::string(w->GetTitle().utf8_str()) + " " +
                  std::to_string(rect.width) + "x" + std::to_string(rect.height) + (ok ? " ok" : " failed") + "\n";
    }
    return report;
}
