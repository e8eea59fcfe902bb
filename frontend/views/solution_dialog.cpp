// The Solution Report or Chart dialog and the report builder over the
// program's windows and the engine.
#include "frontend/views/solution_dialog.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/compiler/model_title.h"
#include "engine/kernel/item_accessor.h"
#include "engine/reports/query_exports.h"
#include "engine/reports/solution_report.h"
#include "engine/solver/kbest_store.h"
#include "engine/solver/result_summary.h"
#include "frontend/shell/combo_fillers.h"
#include "frontend/shell/praxo_shell.h"
#include "frontend/shell/tolerances.h"
#include "frontend/views/chart_window.h"
#include "frontend/views/text_views.h"

namespace {

// Parameter slots of the snapshot (parameter number less one).
constexpr int SLOT_TERSEO = 22;
// This index into the engine parameters is used in two places: ShowSolutionDialog reads the bin
// count from it and OnOK writes an accepted count back to it.
constexpr int SLOT_NUMBIN = 120;
constexpr int kHelpSolutionDialog = 131222;

// The request and the engine calls hold UTF-8 bytes while the controls hold wxString. Text crosses
// between them through these two helpers, so characters outside ASCII survive in both directions.
std::string Narrow(const wxString& s) { return std::string(s.utf8_str()); }
wxString Wide(const std::string& s) { return wxString::FromUTF8(s); }

// The builder's recording switch: RECVAR values are kept only during a pass.
bool g_recording = false;

// The combo box shows its text with the first entry that starts with it selected.
void ShowComboText(wxComboBox* box, const std::string& text) {
    // The match is a case-sensitive prefix test at position 0: the text COST finds an entry COST(
    // A) but not TOTAL_COST. An empty text is a prefix of everything, so it is kept from selecting
    // the first entry.
    for (unsigned i = 0; i < box->GetCount(); ++i)
        if (!text.empty() && Narrow(box->GetString(i)).rfind(text, 0) == 0) {
            box->SetSelection(static_cast<int>(i));
            break;
        }
    // Selecting an entry also puts the whole entry into the edit field, so the wanted text is
    // written last. In the other order COST would end up as COST( A).
    box->SetValue(Wide(text));
}

}  // namespace

CSolutionDlg* CSolutionDlg::current = nullptr;
std::function<void(const std::string&)> CSolutionDlg::messageHook;

// The dialog keeps a reference to the request, not a copy, so the request must outlive it. The
// controls are created first, then filled from the request, then enabled to match, and the events
// are bound last. The request itself changes only in OnOK, after the fields have passed the check.
CSolutionDlg::CSolutionDlg(wxWindow* parent, SolutionRequest& request)
    : wxDialog(parent, 150, "Solution Report or Chart", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      request_(request) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, 4, 6);
    grid->AddGrowableCol(1);
    names = new wxComboBox(this, 1028, "", wxDefaultPosition, wxSize(320, -1));
    header = new wxTextCtrl(this, 1029, "");
    grid->Add(new wxStaticText(this, wxID_ANY, "Attribute(s) or Row Name(s):"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(names, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, "Header Text:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(header, 1, wxEXPAND);
    top->Add(grid, 0, wxEXPAND | wxALL, 6);
    nonzero = new wxCheckBox(this, 1027, "&Nonzero Vars and Binding Rows Only");
    top->Add(nonzero, 0, wxLEFT | wxRIGHT, 6);
    const wxString outputs[] = {"Text", "Chart"};
    output = new wxRadioBox(this, 1127, "Output Type:", wxDefaultPosition, wxDefaultSize, 2, outputs, 2);
    top->Add(output, 0, wxALL, 6);

    auto* props = new wxStaticBoxSizer(wxVERTICAL, this, "Chart Properties:");
    wxString types[SOLUTION_CHART_TYPES];
    // The position of a caption is what gets stored as the request's chart type. The order must
    // therefore stay the same as in kSolutionChartNames, in the table of ChartDocumentType and in
    // the SOL_ constants.
    static const char* const kCaptions[SOLUTION_CHART_TYPES] = {"Bar",     "Bubble", "Contour", "Curve",
                                                                "Histo",   "Line",   "NetArc",  "NetNode",
                                                                "Pie",     "Radar",  "Scatter", "Surface"};
    for (int i = 0; i < SOLUTION_CHART_TYPES; ++i) types[i] = kCaptions[i];
    chartType = new wxRadioBox(this, 1129, "Type:", wxDefaultPosition, wxDefaultSize, SOLUTION_CHART_TYPES, types, 4);
    props->Add(chartType, 0, wxEXPAND | wxALL, 4);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    const wxString kinds[] = {"Primal", "Dual"};
    valueKind = new wxRadioBox(this, 1130, "Values:", wxDefaultPosition, wxDefaultSize, 2, kinds, 2);
    row->Add(valueKind, 0, wxALL, 4);
    auto* bounds = new wxFlexGridSizer(2, 4, 4);
    // OnOK looks up a refused field by the control number in the check result, so the numbers of
    // these three edits must agree with the SOLUTION_ edit constants.
    lower = new wxTextCtrl(this, 1142, "");
    upper = new wxTextCtrl(this, 1143, "");
    bins = new wxTextCtrl(this, 1241, "");
    bounds->Add(new wxStaticText(this, wxID_ANY, "Lower:"), 0, wxALIGN_CENTER_VERTICAL);
    bounds->Add(lower);
    bounds->Add(new wxStaticText(this, wxID_ANY, "Upper:"), 0, wxALIGN_CENTER_VERTICAL);
    bounds->Add(upper);
    bounds->Add(new wxStaticText(this, wxID_ANY, "Histo Bins:"), 0, wxALIGN_CENTER_VERTICAL);
    bounds->Add(bins);
    row->Add(bounds, 0, wxALL, 4);
    threeD = new wxCheckBox(this, 1258, "Use &3D and Shading");
    row->Add(threeD, 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    props->Add(row);
    // The axis and legend boxes share these captions, and their positions are the stored modes: 0
    // default, 1 none, 2 set, 3 user specified. UpdateControls and PlanSolutionChart test these
    // numbers directly.
    const wxString modes[] = {"Default", "None", "Set", "User Specified"};
    auto* labels = new wxBoxSizer(wxHORIZONTAL);
    axisMode = new wxRadioBox(this, 1259, "Axis Labels:", wxDefaultPosition, wxDefaultSize, 4, modes, 2);
    axisNames = new wxComboBox(this, 1251, "", wxDefaultPosition, wxSize(160, -1));
    labels->Add(axisMode, 0, wxALL, 4);
    labels->Add(axisNames, 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    legendMode = new wxRadioBox(this, 1262, "Legend:", wxDefaultPosition, wxDefaultSize, 4, modes, 2);
    legendNames = new wxComboBox(this, 1030, "", wxDefaultPosition, wxSize(160, -1));
    labels->Add(legendMode, 0, wxALL, 4);
    labels->Add(legendNames, 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    props->Add(labels);
    top->Add(props, 0, wxEXPAND | wxALL, 6);
    // These controls depend on the output type alone. The bins field and the two label name boxes
    // are left out because UpdateControls ties each of them to a further condition.
    chartControls_ = {chartType, valueKind, lower, upper, threeD, axisMode, legendMode};

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, wxID_OK, "OK"), 0, wxALL, 4);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALL, 4);
    buttons->Add(new wxButton(this, wxID_HELP, "&Help"), 0, wxALL, 4);
    top->Add(buttons, 0, wxEXPAND | wxALL, 4);
    SetSizerAndFit(top);

    // Dialog start: the fields show the last choices.
    std::string namesText = request_.namesText;
    // The report builder writes its normalised names back into the request, and there a blank
    // field has become a lone star. Trimming and then clearing the star shows such a field as
    // blank again.
    const size_t a = namesText.find_first_not_of(' ');
    namesText = a == std::string::npos ? "" : namesText.substr(a, namesText.find_last_not_of(' ') - a + 1);
    if (namesText == "*") namesText.clear();
    FillScalarVariableCombo(names);
    FillAttributeCombo(names);
    FillRowNameCombo(names);
    FillSetCombo(axisNames);
    FillSetCombo(legendNames);
    ShowComboText(names, namesText);
    ShowComboText(axisNames, request_.axisNames);
    ShowComboText(legendNames, request_.legendNames);
    header->SetValue(Wide(request_.headerText));
    nonzero->SetValue(request_.nonzeroOnly != 0);
    output->SetSelection(request_.outputType != 0 ? 1 : 0);
    // The stored numbers are used as radio box positions, so they are forced into range first;
    // wxWidgets does not accept a position outside the box.
    chartType->SetSelection(std::clamp(request_.chartType, 0, SOLUTION_CHART_TYPES - 1));
    valueKind->SetSelection(request_.valueKind != 0 ? 1 : 0);
    // An infinite bound is shown as None, which AcceptSolutionRequest reads back as no bound.
    lower->SetValue(Wide(BoundText(request_.lowerBound)));
    upper->SetValue(Wide(BoundText(request_.upperBound)));
    bins->SetValue(wxString::Format("%d", request_.bins));
    threeD->SetValue(request_.threeD != 0);
    axisMode->SetSelection(std::clamp(request_.axisMode, 0, 3));
    legendMode->SetSelection(std::clamp(request_.legendMode, 0, 3));
    // Setting a radio box from code sends no event, so the first enabling has to be done by hand,
    // and only after the selections above are in place.
    UpdateControls();

    KeepChosenNames(names);
    KeepChosenNames(axisNames);
    for (wxRadioBox* box : {output, chartType, axisMode, legendMode})
        box->Bind(wxEVT_RADIOBOX, [this](wxCommandEvent&) { UpdateControls(); });
    // This handler does not call Skip, so the default OK handling of wxDialog, which would close
    // the window, does not run and OnOK decides. Cancel has no handler here and takes the default
    // way out, leaving the request as it was.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
    Bind(wxEVT_BUTTON, [](wxCommandEvent&) { theApp->OpenHelpTopic(kHelpSolutionDialog); }, wxID_HELP);
}

// Choosing from a combo box normally replaces its whole text. To build a list of names instead,
// the text and edit selection are remembered when the list drops down, and InsertChosenName merges
// the entry into them after the choice. With VOL in the box and the caret at its end, choosing
// COST gives "VOL COST " with the caret at 8.
void CSolutionDlg::KeepChosenNames(wxComboBox* box) {
    struct Remembered {
        std::string text;
        long from = 0, to = 0;
    };
    // Both handlers and the deferred call need the same record after this method has returned, so
    // they share ownership of it.
    auto remembered = std::make_shared<Remembered>();
    box->Bind(wxEVT_COMBOBOX_DROPDOWN, [box, remembered](wxCommandEvent& e) {
        long from = 0, to = 0;
        box->GetSelection(&from, &to);
        std::string text = Narrow(box->GetValue());
        // One word: the chosen entry goes after it.
        if (!text.empty() && text.find(' ') == std::string::npos) {
            // The added blank lies behind the caret, which is put back to the start of the old
            // selection. The remembered positions were taken before the blank was added and still
            // fit, because the text grew only at its end.
            text += ' ';
            box->ChangeValue(Wide(text));
            box->SetInsertionPoint(from);
        }
        *remembered = {text, from, to};
        e.Skip();
    });
    box->Bind(wxEVT_COMBOBOX, [box, remembered](wxCommandEvent& e) {
        // The entry is read now and captured by value, since the text of the box is overwritten
        // before the deferred call runs.
        const std::string entry = Narrow(box->GetStringSelection());
        // The box puts the entry in as its text afterwards: the result follows that.
        box->CallAfter([box, remembered, entry] {
            int caret = 0;
            const std::string text = InsertChosenName(remembered->text, static_cast<int>(remembered->from),
                                                      static_cast<int>(remembered->to), entry, caret);
            // ChangeValue sends no text event, unlike SetValue, so the merge does not look like
            // typing.
            box->ChangeValue(Wide(text));
            box->SetInsertionPoint(caret);
        });
        e.Skip();
    });
}

// Derives every enabled state from the current selections, so it can be called at any time and in
// any order. The radio box events and the constructor both rely on that.
void CSolutionDlg::UpdateControls() {
    const bool chart = output->GetSelection() == 1;
    for (wxWindow* w : chartControls_) w->Enable(chart);
    // Bins matter to a histogram only. The name boxes below open for modes 2 and 3, the ones in
    // which the user supplies the names.
    bins->Enable(chart && chartType->GetSelection() == SOL_HISTO);
    axisNames->Enable(chart && axisMode->GetSelection() >= 2);
    legendNames->Enable(chart && legendMode->GetSelection() >= 2);
    // Charts do not filter their values, so the tick is removed and not just greyed. Going back to
    // Text enables the box but does not bring the tick back.
    if (chart) nonzero->SetValue(false);
    nonzero->Enable(!chart);
}

void CSolutionDlg::OnOK() {
    // The fields are gathered in a copy because AcceptSolutionRequest changes its argument even
    // when it later refuses a field. The copy also carries over values that are not read from a
    // control, such as the numeric bounds when the output is Text.
    SolutionRequest s = request_;
    s.namesText = Narrow(names->GetValue());
    s.headerText = Narrow(header->GetValue());
    s.nonzeroOnly = nonzero->GetValue() ? 1 : 0;
    s.outputType = output->GetSelection();
    s.chartType = chartType->GetSelection();
    s.valueKind = valueKind->GetSelection();
    s.lowerText = Narrow(lower->GetValue());
    s.upperText = Narrow(upper->GetValue());
    s.binsText = Narrow(bins->GetValue());
    s.threeD = threeD->GetValue() ? 1 : 0;
    s.axisMode = axisMode->GetSelection();
    s.axisNames = Narrow(axisNames->GetValue());
    s.legendMode = legendMode->GetSelection();
    s.legendNames = Narrow(legendNames->GetValue());
    const SolutionCheck check = AcceptSolutionRequest(s);
    if (!check.ok) {
        // A message box would wait for a user, so a hook, when one is set, receives the message
        // instead.
        if (messageHook)
            messageHook(check.message);
        else
            wxMessageBox(Wide(check.message), "Praxo", wxOK | wxICON_EXCLAMATION, this);
        // The cast is unchecked: a check may only name controls that are text fields.
        auto* field = static_cast<wxTextCtrl*>(FindWindow(check.control));
        if (field != nullptr) {
            field->SetFocus();
            if (check.control == SOLUTION_BINS_EDIT) field->SelectAll();
        }
        return;
    }
    // The bin count is written to the engine only if a number was entered for a chart; an empty
    // field leaves the engine's value alone. The snapshot is loaded, changed in one slot and saved
    // whole, so the other parameters keep their values.
    if (check.binsSet && theApp->state != nullptr) {
        CPRAXOTolerances t(theApp->state);
        t.currentInt[SLOT_NUMBIN] = s.bins;
        t.SaveToEngine(*theApp->state);
    }
    request_ = s;
    EndModal(wxID_OK);
}

// The static pointer is set just for the time the modal loop runs, so other code can reach the
// open dialog and finds null once it has closed.
int CSolutionDlg::DoModal() {
    current = this;
    const int r = ShowModal();
    current = nullptr;
    return r;
}

// ================================================================ builder

namespace {

// Connects the report builder, which knows neither windows nor the engine, to both of them. One
// host serves one call of BuildSolutionReport and refers to the model window's document, which
// must stay alive for that long. The builder must call SaveParameters before RestoreParameters, as
// the snapshot travels between them in saved_.
class WindowSolutionHost : public SolutionHost {
public:
    explicit WindowSolutionHost(CTextDoc& doc) : doc_(doc) {}

    void SaveParameters() override { saved_.LoadFromEngine(*theApp->state); }
    void RestoreParameters() override { saved_.SaveToEngine(*theApp->state); }
    // Changes the engine's own parameter, not a local setting. It stays changed until
    // RestoreParameters writes the saved snapshot back at the end of the build.
    void SetTerseOutput() override {
        CPRAXOTolerances t(theApp->state);
        t.currentInt[SLOT_TERSEO] = 3;
        t.SaveToEngine(*theApp->state);
    }
    int Precision() override { return theApp->state->PRECIS; }
    // The number counts from 1, and a status other than 0 makes the builder stop.
    int RestoreSolution(int number) override {
        int32_t status = 0;
        RESTOREMULTISOL(theApp->work, *theApp->state, number, status);
        return status;
    }
    void ChangeBusyCount(int release) override { theApp->ChangeBusyCount(release); }
    void PushRecordBuffer() override { theApp->output.PushRecordBuffer(); }
    // Takes back the buffer of the matching PushRecordBuffer before any early return, so pushes
    // and pops stay paired even when the text is thrown away. A chart passes show as false and its
    // text is discarded here. A report with nothing but blanks opens no window.
    void EndRecording(bool show, int stored) override {
        char* text = theApp->output.PopRecordBuffer();
        if (text == nullptr) {
            if (show) theApp->ShowError(FE_ERROR_REPORT_MEMORY);
            return;
        }
        // The popped text belongs to the caller and comes from the C allocator. It is copied and
        // freed at once, so the returns below need no cleanup.
        const std::string report = text;
        std::free(text);
        if (!show || !IsNonBlank(report)) return;
        CTextDoc* d = theApp->OpenNewWindow(KIND_SOLUTION_REPORT);
        if (d == nullptr) {
            theApp->ShowError(FE_ERROR_NO_COMMAND_WINDOW);
            return;
        }
        d->windowName = doc_.windowName;
        d->UpdateTitle();
        d->SetWindowText(report);
        // Clearing the mark comes after the text is set, so that filling the window does not leave
        // the report counted as edited.
        d->SetModified(false);
        theApp->lastReportDocument = d;
        // Zero stands for the current solution, which gets no suffix. The suffix is appended to
        // the finished frame title, so it has to follow UpdateTitle.
        if (stored > 0 && d->frame != nullptr)
            d->frame->SetTitle(d->frame->GetTitle() + wxString::Format(" - Solution %d", stored));
    }
    void ResultSummary() override { RESULTSUMMARY(theApp->work, *theApp->state); }
    void OutSol(const std::string& pattern, bool nonzeroOnly, const std::string& header, bool record) override {
        // The engine's flag has the opposite sense: 1 asks for everything, 0 for the nonzero part.
        const int32_t all = nonzeroOnly ? 0 : 1;
        const int32_t headerLength = static_cast<int32_t>(header.size());
        const int32_t patternLength = static_cast<int32_t>(pattern.size());
        const int32_t messages = 1, fixedOnly = 0;
        // The values come back through RecordReportedValue while OUTSOL runs. The switch is open
        // for exactly this call, so reports written at other times leave the list alone.
        g_recording = record;
        OUTSOL(theApp->work, *theApp->state, all, header.c_str(), headerLength, headerLength, pattern.c_str(),
               patternLength, patternLength, messages, fixedOnly);
        g_recording = false;
    }
    // Hands out the program's single list by reference. RecordReportedValue adds to the same list,
    // which is how the builder sees the values of an OutSol call.
    CVStream& Values() override { return theApp->recordedValues; }
    // Searches the engine's sets, numbered from 1, for a name equal apart from case. Members are
    // appended, so the caller's earlier entries stay. The result is true for a set that exists but
    // is empty, and false only if no set has the name.
    bool SetMembers(const std::string& setName, std::vector<std::string>& members) override {
        const int sets = theApp->EngineItem(77);
        for (int32_t s = 1; s <= sets; ++s) {
            char name[64];
            int32_t length = 0;
            GETSETNAME(theApp->work, theApp->state, &s, name, sizeof name, &length);
            // The reported length is limited to the buffer size, so the string is never built from
            // bytes beyond the array.
            if (!NamesEqual(std::string(name, static_cast<size_t>(std::clamp(length, 0, 64))), setName)) continue;
            const int32_t count = GETSETLENGTH(theApp->work, theApp->state, &s);
            for (int32_t m = 1; m <= count; ++m) {
                char member[257];
                // The length goes in as the room available and comes back as the length of the
                // member name, so it must be set again for each member.
                int32_t len = sizeof member;
                GETSETMEMBERNAME(theApp->work, theApp->state, &s, &m, &len, member, sizeof member);
                members.emplace_back(member, static_cast<size_t>(std::clamp(len, 0, 256)));
            }
            return true;
        }
        return false;
    }
    bool NodeLabels(int chartType, const std::vector<std::string>& attributes,
                    std::vector<std::string>& labels) override {
        // Attributes beyond the fourth are ignored, and places without an attribute keep index 0.
        int32_t numbers[4] = {0, 0, 0, 0};
        for (size_t i = 0; i < 4 && i < attributes.size(); ++i)
            numbers[i] = GETATTRINDEX(theApp->work, theApp->state, attributes[i].c_str(),
                                      static_cast<int32_t>(attributes[i].size()));
        const int32_t type = chartType;
        int32_t capacity = 0, count = 0;
        char none[1] = {0};
        // The first call offers no room and only asks for the size; the second fills a buffer of
        // that size. Nothing needed counts as no labels.
        const int32_t needed = GETNODELABELS(theApp->work, theApp->state, &type, numbers, &capacity, none, 0, &count);
        if (needed <= 0) return false;
        // One zero byte more than needed, so that strlen stops inside the buffer even at the last
        // label.
        std::vector<char> buffer(static_cast<size_t>(needed) + 1, '\0');
        capacity = needed;
        GETNODELABELS(theApp->work, theApp->state, &type, numbers, &capacity, buffer.data(), needed, &count);
        const char* p = buffer.data();
        // The labels lie one after another, each ended by a zero byte. A buffer holding A, zero,
        // BC, zero with a count of 2 gives A and BC.
        for (int32_t i = 0; i < count; ++i) {
            labels.emplace_back(p);
            p += std::strlen(p) + 1;
        }
        return true;
    }
    std::string ModelTitle() override { return MODEL_TITLE_TEXT(theApp->work, *theApp->state); }
    std::string ModelPath() override { return doc_.pathName; }
    bool OpenChart(const SolutionChartPlan& p) override {
        // Opening the window reports its document through this pointer. Clearing it first makes a
        // null afterwards mean failure, and not an older chart that happens to be remembered.
        theApp->lastChartDocument = nullptr;
        theApp->OpenNewWindow(KIND_CHART);
        CChartDirDoc* c = theApp->lastChartDocument;
        if (c == nullptr) return false;
        c->SetFromSolutionDialog(true);
        c->SetPathName(doc_.windowName);
        c->SetChartType(p.chartType);
        c->SetDigits(p.digits);
        c->SetUpperBound(p.upperBound);
        c->SetLowerBound(p.lowerBound);
        c->SetThreeD(p.threeD);
        c->LoadData(static_cast<int>(p.values.size()), p.values.data());
        c->SetValueObjects(p.objectCount, p.objects.data());
        c->SetBins(p.bins);
        c->SetLabelBins(p.labelBins);
        const int labels = static_cast<int>(p.labels.size());
        switch (p.labelKind) {
        case SolutionChartPlan::LABELS_PER_VALUE: c->SetLabels(labels, p.labels, true); break;
        case SolutionChartPlan::LABELS_PACKED: c->SetLabels(labels, p.labels, false); break;
        case SolutionChartPlan::LABELS_OR_AXIS_TITLES: c->SetLabelsOrAxisTitles(labels, p.labels, false); break;
        case SolutionChartPlan::LABELS_NONE: break;
        }
        // The last entry is the total and not the start of a group, so the number of groups is one
        // less than the size. Starts of 0, 2, 5 describe two groups.
        if (!p.groupStarts.empty())
            c->SetGroupStarts(static_cast<int>(p.groupStarts.size()) - 1, p.groupStarts.data());
        if (p.legendsSet) c->SetLegends(static_cast<int>(p.legends.size()), p.legends);
        if (p.titleSet) c->SetChartTitle(p.title);
        // The window was opened before the document had its data, so the frames showing it get a
        // new title and are redrawn now.
        for (CChildFrameChartDir* w : ChartWindows())
            if (w->document() == c) {
                w->SetTitle(Wide(c->UpdateTitle()));
                w->view->Refresh();
            }
        return true;
    }
    void ShowError(int code) override { theApp->ShowError(code); }

private:
    // Lengths are compared first, which lets the loop index both strings. The cast to unsigned
    // char is needed because toupper is undefined for negative values.
    static bool NamesEqual(const std::string& a, const std::string& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
                return false;
        return true;
    }
    CTextDoc& doc_;
    CPRAXOTolerances saved_;
};

}  // namespace

// The builder writes the normalised names back into the request, so the caller's request may
// differ afterwards.
void BuildSolutionReportFor(CTextDoc& doc, SolutionRequest& request, const std::vector<int>& solutions) {
    WindowSolutionHost host(doc);
    BuildSolutionReport(host, request, solutions);
}

// With dialogs switched off the answer is the same as for Cancel, so callers build nothing. The
// dialog edits the document's own request, which is how the choices last until the next time.
bool AskSolutionRequest(CTextDoc& doc) {
    if (theApp->noDialogs) return false;
    CSolutionDlg dlg(theApp->frame, doc.solutionDialog);
    return dlg.DoModal() == wxID_OK;
}

// The order matters: the engine must be idle before the model is sent, and the model must be there
// before parameters are read or a solution is reported. A failed send ends the command without a
// further message here.
void ShowSolutionDialog(CTextDoc& doc) {
    if (!IsModelKind(doc.kind)) return;
    if (!theApp->IsEngineIdle()) {
        theApp->ShowError(FE_ERROR_BUSY);
        return;
    }
    if (!doc.SendModelToEngine()) return;
    // The bins start from the engine's NUMBIN.
    CPRAXOTolerances t(theApp->state);
    doc.solutionDialog.bins = t.currentInt[SLOT_NUMBIN];
    // An empty list of solutions stands for the current one.
    if (AskSolutionRequest(doc)) BuildSolutionReportFor(doc, doc.solutionDialog, {});
}

// Called for values reported by the engine. Outside a recording OutSol call the value is dropped,
// and so is one without a name.
void RecordReportedValue(const char* name, double value1, double value2) {
    if (g_recording && theApp != nullptr && name != nullptr) theApp->recordedValues.Add(name, value1, value2);
}

void SetValueRecording(bool on) { g_recording = on; }

void ReleaseReportedValues() {
    if (theApp != nullptr) theApp->recordedValues.Clear();
}
