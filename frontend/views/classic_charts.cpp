// The older chart calls: they fill the same report request as the Solution
// dialog and draw it with the dialog's report builder.
#include "frontend/views/classic_charts.h"

#include <cctype>
#include <new>
#include <string>

#include "engine/kernel/classic_chart_host.h"
#include "frontend/shell/praxo_shell.h"
#include "frontend/views/solution_dialog.h"
#include "frontend/views/text_views.h"

namespace {

// The engine's handle is an integer holding the request's address. A null handle pointer and a
// zero handle both give null, which the setters and Display answer with 0.
SolutionRequest* Request(const intptr_t* chart) {
    return chart == nullptr ? nullptr : reinterpret_cast<SolutionRequest*>(*chart);
}
std::string Text(const char* text) { return text != nullptr ? text : ""; }

int Create(PRXTYPE*, intptr_t* chart) {
    if (chart == nullptr) return 0;
    // The nothrow form turns a lack of memory into a zero handle and a result of 0, instead of an
    // exception thrown into the engine.
    auto* request = new (std::nothrow) SolutionRequest();
    *chart = reinterpret_cast<intptr_t>(request);
    if (request == nullptr) return 0;
    request->outputType = 1;
    request->namesText = '*';  // a character: from a literal, GCC 12 warns of a copy that cannot overlap
    return 1;
}
int TemplateString(intptr_t* chart, const char* text, int32_t) {
    SolutionRequest* s = Request(chart);
    if (s == nullptr) return 0;
    s->namesText = Text(text);
    return 1;
}
int Type(intptr_t* chart, const char* name, int32_t) {
    SolutionRequest* s = Request(chart);
    if (s == nullptr) return 0;
    // The name is upper-cased and must then match a table entry in full. Its index is what the
    // request stores; an unknown name returns 0 and keeps the earlier type.
    std::string upper = Text(name);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (int i = 0; i < SOLUTION_CHART_TYPES; ++i)
        if (upper == kSolutionChartNames[i]) {
            s->chartType = i;
            return 1;
        }
    return 0;
}
int Header(intptr_t* chart, const char* text, int32_t) {
    SolutionRequest* s = Request(chart);
    if (s == nullptr) return 0;
    s->headerText = Text(text);
    return 1;
}
int Legend(intptr_t* chart, const int32_t* mode, const char* text, int32_t) {
    SolutionRequest* s = Request(chart);
    // A mode outside 0 to 3 is refused before anything is stored, so the request keeps its former
    // legend.
    if (s == nullptr || mode == nullptr || *mode < 0 || *mode > 3) return 0;
    s->legendMode = *mode;
    s->legendNames = *mode == 1 ? std::string() : Text(text);
    return 1;
}
int AxisLabels(intptr_t* chart, const int32_t* mode, const char* text, int32_t) {
    SolutionRequest* s = Request(chart);
    if (s == nullptr || mode == nullptr || *mode < 0 || *mode > 3) return 0;
    s->axisMode = *mode;
    // Mode 1 leaves the earlier axis names in place, whereas Legend empties its names for that
    // mode.
    if (*mode != 1) s->axisNames = Text(text);
    return 1;
}
int HistoBins(intptr_t* chart, const int32_t* bins) {
    SolutionRequest* s = Request(chart);
    if (s == nullptr || bins == nullptr) return 0;
    // Zero and negative counts are both stored as 0.
    s->bins = *bins > 0 ? *bins : 0;
    return 1;
}
int Display(intptr_t* chart) {
    SolutionRequest* s = Request(chart);
    if (s == nullptr || theApp == nullptr) return 0;
    // The window whose run is in progress, or the Command Window.
    CTextDoc* doc = nullptr;
    // The output document is used only if it is still in the list of documents; otherwise the
    // Command Window takes the report, and without one the call returns 0.
    for (CTextDoc* d : theApp->documents)
        if (d == theApp->outputDocument) doc = d;
    if (doc == nullptr) doc = theApp->FindCommandWindow();
    if (doc == nullptr) return 0;
    BuildSolutionReportFor(*doc, *s, {});
    return 1;
}
int Delete(intptr_t* chart) {
    if (chart != nullptr) {
        // Deleting a null request does nothing. Zeroing the handle afterwards makes a second
        // Delete harmless and lets later setters see that no request is left.
        delete Request(chart);
        *chart = 0;
    }
    return 1;
}

}  // namespace

void InstallClassicCharts() {
    // Value-initialised, so a callback not assigned below is null and not garbage.
    ClassicChartCallbacks t{};
    t.CHARTCREATE = Create;
    t.CHARTTEMPLATESTRING = TemplateString;
    t.CHARTTYPE = Type;
    t.CHARTHEADER = Header;
    t.CHARTLEGEND = Legend;
    t.CHARTAXISLABELS = AxisLabels;
    t.CHARTHISTOBINS = HistoBins;
    t.CHARTDISPLAY = Display;
    t.CHARTDELETE = Delete;
    set_classic_chart_callbacks(t);
}
