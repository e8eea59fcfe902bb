/*
 * The four fillers share one loop that asks the engine for a count and then reads each name by its
 * number into a reused buffer. Names are added to what the box already holds, and nothing happens
 * without a box or an engine state.
 */
#include "frontend/shell/combo_fillers.h"

#include <cerrno>
#include <cstring>
#include <functional>

#include "engine/kernel/item_accessor.h"
#include "frontend/shell/praxo_shell.h"

namespace {
using NameReader = void (*)(WORKWORD*, PRXTYPE&, int32_t, char*, int32_t, int32_t&);

void Fill(wxComboBox* combo, int countItem, NameReader read, int bufferSize) {
    if (combo == nullptr || theApp == nullptr || theApp->state == nullptr) return;
    const int count = theApp->EngineItem(countItem);
    std::vector<char> buffer(static_cast<size_t>(bufferSize) + 1);
    for (int i = 1; i <= count; ++i) {
        int32_t length = 0;
        read(theApp->work, *theApp->state, i, buffer.data(), bufferSize, length);
        // The clamp keeps a negative or oversized reported length from reaching outside the
        // buffer.
        const std::string name(buffer.data(), static_cast<size_t>(std::clamp(length, 0, bufferSize)));
        if (combo->Append(wxString::FromUTF8(name)) == wxNOT_FOUND) break;  // the box refused it
    }
}
}  // namespace

void FillScalarVariableCombo(wxComboBox* combo) { Fill(combo, 31, GTSCLR, 128); }
void FillSetCombo(wxComboBox* combo) { Fill(combo, 77, GETSETNAME, 300); }
void FillAttributeCombo(wxComboBox* combo) { Fill(combo, 32, GTATTR, 66); }
void FillRowNameCombo(wxComboBox* combo) { Fill(combo, 33, GTROWN, 66); }

void ShowLastSystemError() {
    // The text is copied first because later calls may change errno; call this right after the
    // failure.
    const std::string text = std::strerror(errno);
    if (theApp == nullptr || theApp->noDialogs) {
        std::fprintf(stderr, "Error: %s\n", text.c_str());
        return;
    }
    // This is reached only when dialogs are allowed; otherwise the text went to stderr, so
    // unattended runs do not block.
    wxMessageBox(wxString::FromUTF8(text), "Error", wxOK | wxICON_INFORMATION);
}

void ApplyFixedFont(wxWindow* control) {
    if (control != nullptr) control->SetFont(wxFont(wxFontInfo(10).Family(wxFONTFAMILY_TELETYPE)));
}
