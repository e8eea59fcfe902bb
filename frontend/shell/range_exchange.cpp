// Read Model from Range and Write Model to Range: a model's text moves
// between a model window and a named range of a workbook through the
// spreadsheet link. The link lives for one command; the workbook and the
// range name are offered again by the next command in either direction.
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/compiler/link_readers.h"
#include "engine/datalinks/sheet_link.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/item_accessor.h"
#include "frontend/shell/file_dialogs.h"
#include "frontend/shell/praxo_shell.h"
#include "frontend/shell/range_logic.h"
#include "frontend/views/text_views.h"
#include "xlsx_model_exchange.h"
#include "xlsxlink.h"

namespace {

const char kExcelFilter[] = "Excel (*.xl*)|*.xl*|All Files (*.*)|*.*||";
constexpr int kWorkbookHelpContext = 123137;
constexpr int kEngineTextItem = 1;
constexpr int kItemCellsInRange = 90, kItemCellsRequired = 91;

// The link for one command: ended when the command ends.
struct LinkSession {
    int32_t handle = 0;
    bool started = false;
    bool Start() {
        started = XLXINIT(handle) != 0 && handle != 0;
        return started;
    }
    ~LinkSession() {
        if (started) XLXEXIT(handle);
    }
};

void RaiseEngineError(int code) { ERRMSH(theApp->work, *theApp->state, code); }

// The range name goes into the engine's text argument before the error.
void RaiseRangeError(int code, const std::string& range) {
    std::string text = range;
    LINKTOPRAXTEXT(theApp->work, *theApp->state, 1, kEngineTextItem, text.data(),
                   static_cast<int32_t>(text.size()));
    RaiseEngineError(code);
}

// Message 54 for a cell that holds no text to read (a formula without a
// stored value or with one out of date, a missing shared string), naming
// the range and cell and the workbook, as the links name them; false when
// status is none of those.
bool RaiseCellError(int32_t handle, int status, const std::string& range, const std::string& workbook) {
    const int32_t why = status == XLX_NO_STORED_VALUE ? SHEET_CELL_NOT_COMPUTED
                        : status == XLX_STALE_VALUE   ? SHEET_CELL_STALE
                        : status == XLX_BAD_STRING    ? SHEET_CELL_NO_STRING
                                                      : 0;
    if (why == 0) return false;
    char cell[XLX_NAME_ROOM] = {};
    XLXBADCELL(handle, cell);
    PRXTYPE& st = *theApp->state;
    SET_ERRTXT(st, range + (cell[0] != '\0' ? std::string(" (cell ") + cell + ")" : std::string()));
    SET_ERRTXT2(st, workbook);
    st.ERRIA4 = why;
    RaiseEngineError(ERR_ERROR_READING_FROM);
    return true;
}

std::string ActiveWorkbookPath(int32_t handle) {
    char name[XLX_NAME_ROOM] = {};
    XLXGETNAMEOFACTIVEWORKBOOK(handle, name);
    return name;
}

// The defined names of the open workbook; false when there are none.
bool RangeNames(int32_t handle, std::vector<std::string>& names) {
    int32_t size = 0, count = 0;
    if (XLXGETNAMES2(handle, nullptr, size, count) == 0 || size <= 0 || count <= 0) return false;
    std::vector<char> buffer(static_cast<size_t>(size));
    if (XLXGETNAMES2(handle, buffer.data(), size, count) == 0) return false;
    names = SplitRangeNames(buffer.data(), static_cast<int>(buffer.size()), count);
    return !names.empty();
}

// The range dialog: the chosen (or typed) name, "" on Cancel.
std::string ChooseRange(const std::vector<std::string>& names, const std::string& preselected, int read) {
    CRangeNamesDlg dlg(names, preselected, read, theApp->frame);
    return dlg.DoModal() == wxID_OK ? dlg.chosenName : std::string();
}

// Only workbooks of the .xlsx kind (.xlsx, .xlsm) open.
bool OpenWorkbook(int32_t handle, const std::string& path) {
    std::string ext;
    GetFileExtension(path, ext);
    if ((ext == "xlsx" || ext == "xlsm") && XLXOPENFILE(handle, path.c_str()) != 0) return true;
    theApp->ShowError(FE_ERROR_OPEN_FILE, path);
    return false;
}

}  // namespace

void CPRAXOApp::OnReadModelFromRange() {
    LinkSession link;
    if (!link.Start()) return RaiseEngineError(ERR_UNABLE_INITIALIZE_WORKBOOK_OLE);
    if (rangeWorkbookPath.empty()) rangeWorkbookPath = ActiveWorkbookPath(link.handle);
    std::string path = rangeWorkbookPath;
    DoFileDialog(1, path, "Excel workbook for import...", kWorkbookHelpContext, "", lastFilterIndex, kExcelFilter);
    if (path.empty()) return;
    rangeWorkbookPath = path;
    if (!OpenWorkbook(link.handle, path)) return;
    std::vector<std::string> names;
    if (!RangeNames(link.handle, names)) return RaiseEngineError(ERR_COMMAND_DISREGARDED);
    rangeName = ChooseRange(names, rangeName, 1);
    if (rangeName.empty()) return RaiseEngineError(ERR_COMMAND_DISREGARDED);

    int32_t size = 0;
    int status = XLXGETSIZEOFTEXTRANGE(link.handle, rangeName.c_str(), size);
    std::string text;
    if (status == 0) {
        std::vector<char> buffer(static_cast<size_t>(std::max(size, 0)) + 1, '\0');
        int32_t capacity = static_cast<int32_t>(buffer.size()), count = 0;
        status = XLXREADSCRIPT(link.handle, rangeName.c_str(), buffer.data(), capacity, count);
        text.assign(buffer.data());
    }
    if (status != 0 && RaiseCellError(link.handle, status, rangeName, path)) return;
    if (status != 0) return RaiseRangeError(RangeErrorForStatus(status), rangeName);

    if (frame != nullptr) frame->CloseEmptyUntitled();
    CTextDoc* d = OpenDefaultModelWindow();
    if (d == nullptr) return RaiseEngineError(ERR_COMMAND_DISREGARDED);
    d->SetWindowText(RangeTextToModelText(text));
    d->SetModified(true);
    frame->PlaceSingleWindow();
}

void CPRAXOApp::OnWriteModelToRange() {
    if (rangeWorkbookPath.empty()) rangeWorkbookPath = ActiveWorkbookPath(0);
    std::string path = rangeWorkbookPath;
    DoFileDialog(1, path, "Excel workbook for model ouput...", kWorkbookHelpContext, "", lastFilterIndex,
                 kExcelFilter);
    if (path.empty()) return;
    rangeWorkbookPath = path;
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && chdir(slash == 0 ? "/" : path.substr(0, slash).c_str()) != 0) {
        // The folder stays as it was; the write names the workbook in full.
    }
    LinkSession link;
    if (!link.Start()) return RaiseEngineError(ERR_UNABLE_INITIALIZE_WORKBOOK_OLE);
    if (!OpenWorkbook(link.handle, path)) return;

    int other = 0;
    CTextView* view = frame != nullptr ? frame->FindActiveView(other) : nullptr;
    const std::string model = view != nullptr ? view->document->GetPlainText() : std::string();
    if (model.empty()) return RaiseEngineError(ERR_COMMAND_DISREGARDED);

    std::vector<std::string> names;
    if (!RangeNames(link.handle, names)) return RaiseEngineError(ERR_COMMAND_DISREGARDED);
    rangeName = ChooseRange(names, rangeName, 0);
    if (rangeName.empty()) return RaiseEngineError(ERR_COMMAND_DISREGARDED);

    int32_t required = 0, inRange = 0;
    const int status = XLXWRITESTRINGTORANGE(link.handle, path.c_str(), rangeName.c_str(), model.c_str(), required,
                                             inRange);
    if (status == XLX_RECORD) return RaiseRangeError(RangeErrorForStatus(status), SHEET_RECORD_TEXT(rangeName));
    if (status == XLX_LOCKED) {
        SET_ERRTXT(*state, SHEET_LOCKED_TEXT(path));
        return RaiseEngineError(RangeErrorForStatus(status));
    }
    if (status != 0) return RaiseRangeError(RangeErrorForStatus(status), rangeName);
    if (required > inRange) {
        double r = 0;
        LINKTOPRAX(work, *state, 1, kItemCellsInRange, r, inRange);
        LINKTOPRAX(work, *state, 1, kItemCellsRequired, r, required);
        return RaiseRangeError(ERR_RANGE_TOO_SMALL_RECEIVE, rangeName);
    }
    Message(ModelWrittenText(path, rangeName), "Praxo", wxOK | wxICON_INFORMATION);
}
