// The engine's chart callbacks over chart documents.
#include "frontend/charts/chart_callbacks.h"

#include <new>

namespace {

// Turns the engine's calls into operations on a chart document whose address is kept in the
// engine's handle word. CHART2CREATE gets the document from the open hook and fills the handle,
// the data calls reach the document through with_document, and CHART2SHOW and CHART2DELETE pass it
// to the host's hooks. These hooks are shared by all charts and must be set before the first chart
// is created, since without an open hook creation returns 0.
ChartWindowHooks hooks;

CChartDirDoc* document(intptr_t* chart) {
    // The handle is taken at its word: any value other than 0 is used as a document address, so it
    // must come from CHART2CREATE.
    if (chart == nullptr || *chart == 0) return nullptr;
    return reinterpret_cast<CChartDirDoc*>(*chart);
}

// Runs an operation on the chart's document; 0 for a null chart, or when the
// operation runs out of memory.
template <class F>
int with_document(intptr_t* chart, F operation) {
    CChartDirDoc* doc = document(chart);
    if (doc == nullptr) return 0;
    try {
        // The result of the operation is the callback's result. Only a lack of memory is turned
        // into 0 here; other exceptions pass through.
        return operation(*doc);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

// A text up to its zero byte (null: empty); the length is not used.
std::string text_of(const char* text) { return text != nullptr ? std::string(text) : std::string(); }

}  // namespace

void SetChartWindowHooks(ChartWindowHooks h) { hooks = std::move(h); }

int CHART2CREATE(intptr_t* chart) {
    if (chart == nullptr) return 0;
    try {
        // An empty hook counts as no document.
        CChartDirDoc* doc = hooks.open ? hooks.open() : nullptr;
        if (doc == nullptr) return 0;
        *chart = reinterpret_cast<intptr_t>(doc);
        // The times the engine sends count from its base year of this moment.
        if (hooks.baseYear) doc->SetDateBaseYear(hooks.baseYear());
        // The model path serves both as the first chart title and as the path from which the
        // window title is made.
        const std::string path = hooks.modelPath ? hooks.modelPath() : std::string();
        doc->SetChartTitle(path);
        if (!path.empty()) doc->SetPathName(path);
        // Comes after SetPathName, because the base name in the title is taken from the path.
        doc->UpdateTitle();
        return 1;
    } catch (...) {
        return 0;
    }
}

int CHART2TYPE(intptr_t* chart, const char* name, int) {
    return with_document(chart, [&](CChartDirDoc& doc) {
        const int index = ChartTypeIndex(text_of(name));
        // An unknown name leaves the chart's type as it was.
        if (index < 0) return 0;
        doc.SetChartType(index);
        return 1;
    });
}

int CHART2TITLE(intptr_t* chart, const char* text, int) {
    return with_document(chart, [&](CChartDirDoc& doc) { doc.SetChartTitle(text_of(text)); return 1; });
}

int CHART2XAXISTITLE(intptr_t* chart, const char* text, int) {
    return with_document(chart, [&](CChartDirDoc& doc) { doc.SetXAxisTitle(text_of(text)); return 1; });
}

int CHART2YAXISTITLE(intptr_t* chart, const char* text, int) {
    return with_document(chart, [&](CChartDirDoc& doc) { doc.SetYAxisTitle(text_of(text)); return 1; });
}

int CHART2ZAXISTITLE(intptr_t* chart, const char* text, int) {
    return with_document(chart, [&](CChartDirDoc& doc) { doc.SetZAxisTitle(text_of(text)); return 1; });
}

int CHART2LEGENDS(intptr_t* chart, const int* count, const char* texts, int) {
    return with_document(chart, [&](CChartDirDoc& doc) {
        // A null count is taken as 0, which removes the legends.
        doc.SetLegendsPacked(count != nullptr ? *count : 0, texts);
        return 1;
    });
}

int CHART2LABELS(intptr_t* chart, const int* count, const char* texts) {
    return with_document(chart, [&](CChartDirDoc& doc) {
        // The labels are marked as one per value, so SortByObject moves them together with the
        // values.
        doc.SetLabelsPacked(count != nullptr ? *count : 0, texts, true);
        return 1;
    });
}

int CHART2YAXISLABELS(intptr_t* chart, const int* count, const char* texts) {
    return with_document(chart, [&](CChartDirDoc& doc) {
        doc.SetYLabelsPacked(count != nullptr ? *count : 0, texts);
        return 1;
    });
}

int CHART2LOADDATA(intptr_t* chart, const int* count, const double* values) {
    return with_document(chart, [&](CChartDirDoc& doc) {
        // Has to come before the labels, legends, objects and groups of the same chart, since
        // loading values clears or resets them all.
        doc.LoadData(count != nullptr ? *count : 0, values);
        return 1;
    });
}

int CHART2LOADOBJECTDATA(intptr_t* chart, const int* count, const int* objects) {
    return with_document(chart, [&](CChartDirDoc& doc) {
        // Needs the values already loaded: one object number is read for each of them.
        doc.SetValueObjects(count != nullptr ? *count : 0, objects);
        return 1;
    });
}

int CHART2LOADGROUPDATA(intptr_t* chart, const int* count, const int* starts) {
    return with_document(chart, [&](CChartDirDoc& doc) {
        // The count is the number of groups; the array holds one entry more, the end of the last
        // group.
        doc.SetGroupStarts(count != nullptr ? *count : 0, starts);
        return 1;
    });
}

int CHART2HISTOBINS(intptr_t* chart, const int* bins) {
    return with_document(chart, [&](CChartDirDoc& doc) {
        // A negative number of bins is stored as 0.
        doc.SetHistoBins(bins != nullptr ? *bins : 0);
        return 1;
    });
}

int CHART2GANTTTASKS(intptr_t* chart, const int* count) {
    return with_document(chart, [&](CChartDirDoc& doc) {
        doc.SetGanttTasks(count != nullptr ? *count : 0);
        return 1;
    });
}

int CHART2STACKEDBARDIR(intptr_t* chart, const int* direction) {
    return with_document(chart, [&](CChartDirDoc& doc) {
        doc.SetStackedBarDir(direction != nullptr ? *direction : 0);
        return 1;
    });
}

int CHART2TORNADOBASE(intptr_t* chart, const double* base) {
    return with_document(chart, [&](CChartDirDoc& doc) {
        doc.SetTornadoBase(base != nullptr ? *base : 0.0);
        return 1;
    });
}

int CHART2SHOW(intptr_t* chart) {
    CChartDirDoc* doc = document(chart);
    // Returns 1 whether or not anything was shown, and errors from the host's hook end here.
    if (doc != nullptr && hooks.show) {
        try {
            hooks.show(doc);
        } catch (...) {
        }
    }
    return 1;
}

int CHART2DELETE(intptr_t* chart) {
    CChartDirDoc* doc = document(chart);
    if (doc == nullptr) return 0;
    *chart = 0;
    // The handle is already 0 at this point, so a further call with it during or after closing
    // finds no document. Releasing the document is left to the hook.
    if (hooks.close) hooks.close(doc);
    return 1;
}
