// The model browser of a text window.
#include "frontend/views/outline_view.h"

#include <wx/dcmemory.h>

#include <cstring>

#include "engine/compiler/generation_trigger.h"
#include "engine/kernel/item_accessor.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/model_outline.h"
#include "engine/reports/list_table.h"
#include "engine/reports/object_view.h"
#include "engine/reports/solution_report.h"
#include "engine/reports/table_reports.h"
#include "engine/solver/result_summary.h"
#include "frontend/shell/praxo_shell.h"
#include "frontend/views/grid_window.h"
#include "frontend/views/text_views.h"

namespace {

// The 18 node pictures (14 x 14): a glyph in the colour of its kind.
void MakeNodeImages(wxImageList& images) {
    struct Picture {
        const char* glyph;
        wxColour colour;
    };
    // The position in the table is the node kind, because PopulateTree uses the kind as image
    // index: entry 6 is the picture of NODE_SET, entry 12 that of NODE_ROW. Reordering the entries
    // would change both pictures and meaning.
    const Picture pictures[OUTLINE_PICTURE_COUNT] = {
        {"\u03a3", wxColour(0, 0, 0)},      {"[..]", wxColour(0, 0, 128)},  {"01", wxColour(0, 0, 128)},
        {"\u25d4", wxColour(0, 128, 128)},  {"\u03a3", wxColour(0, 0, 160)}, {"x\u1d62", wxColour(0, 0, 128)},
        {"{}", wxColour(0, 0, 160)},        {"\U0001d4cd", wxColour(0, 0, 0)}, {"\u2190", wxColour(0, 0, 0)},
        {"\u2192", wxColour(0, 0, 0)},      {"S", wxColour(128, 128, 128)}, {"", wxColour(0, 0, 0)},
        {"f", wxColour(0, 0, 160)},         {"!!", wxColour(255, 0, 0)},    {"\u25ce", wxColour(160, 0, 0)},
        {"?", wxColour(0, 0, 160)},         {"S", wxColour(255, 0, 255)},   {"!!", wxColour(255, 0, 255)},
    };
    images.Create(14, 14, true, OUTLINE_PICTURE_COUNT);
    wxFont font(wxFontInfo(8).Bold());
    for (const Picture& p : pictures) {
        wxBitmap bitmap(14, 14);
        {
            // The inner block ends the life of the device context, which releases the bitmap
            // before it is added to the image list.
            wxMemoryDC dc(bitmap);
            // This green is also the mask colour given to Add, so a glyph drawn in it would
            // vanish.
            dc.SetBackground(wxBrush(wxColour(0, 128, 0)));
            dc.Clear();
            dc.SetFont(font);
            dc.SetTextForeground(p.colour);
            const wxString glyph = wxString::FromUTF8(p.glyph);
            const wxSize size = dc.GetTextExtent(glyph);
            // Centres the glyph: one 8 pixels wide starts at x = 3. A glyph wider than 14 starts
            // at a negative x and is clipped on both sides.
            dc.DrawText(glyph, (14 - size.x) / 2, (14 - size.y) / 2);
        }
        // Pixels of the background colour are transparent.
        images.Add(bitmap, wxColour(0, 128, 0));
    }
}

void SetItemValue(int item, int value) {
    double r = 0;
    int32_t v = value;
    LINKTOPRAX(theApp->work, *theApp->state, 1, item, r, v);
}

// The engine's lists of the browser.
class EngineOutlineSource : public OutlineSource {
public:
    int OutlineCount() override { return GETOUTLOBJCOUNT(theApp->state); }
    void OutlineEntry(int i, int& kind, int& level, int& line, std::string& name) override {
        // Holds 255 characters, the limit SetNode applies too, and a terminator. The last byte is
        // set to zero after the call, so the conversion to std::string stops inside the array.
        char text[256] = {};
        int32_t k = 0, l = 0, n = 0;
        const int32_t index = i;
        GETOUTLOBJ(theApp->work, theApp->state, &index, &k, &l, &n, text, 256);
        text[255] = '\0';
        kind = k, level = l, line = n, name = text;
    }
    int ObjectViewCount() override { return GETOBJVWCOUNT(theApp->state); }
    void ObjectViewEntry(int i, int& kind, int& level, std::string& name) override {
        char text[256] = {};
        int32_t k = 0, l = 0;
        const int32_t index = i;
        GETOBJVWOBJ(theApp->work, theApp->state, &index, &k, &l, text, 256);
        text[255] = '\0';
        kind = k, level = l, name = text;
    }
};

// Each tree item carries the index of its node in the store.
struct NodeData : wxTreeItemData {
    // The tree control owns this object after SetItemData and deletes it together with its item.
    explicit NodeData(int n) : node(n) {}
    int node;
};

// A copy of count elements of a block (none for handle 0).
template <typename T>
std::vector<T> CopyBlock(BLOCK_HANDLE handle, int count) {
    // The result is the caller's own copy, so it stays valid after the engine block is released.
    // The block must hold at least count elements of T.
    std::vector<T> out;
    if (handle == 0 || count <= 0) return out;
    intptr_t address = 0;
    GETBLKADDR(theApp->work, *theApp->state, handle, address);
    out.resize(static_cast<size_t>(count));
    std::memcpy(out.data(), reinterpret_cast<const void*>(address), out.size() * sizeof(T));
    return out;
}

class WindowOutlineHost : public OutlineHost {
public:
    explicit WindowOutlineHost(CTextDoc& doc) : doc_(doc) {}
    bool EngineIdle() override { return theApp->IsEngineIdle() == 1; }
    void ChangeBusyCount(int release) override { theApp->ChangeBusyCount(release); }
    void ShowError(int code) override { theApp->ShowError(code, std::string()); }
    bool WindowEmpty() override { return doc_.IsEmpty(); }
    void SendModelToEngine() override { doc_.SendModelToEngine(); }
    int GetItem(int item) override { return theApp->EngineItem(item); }
    void SetItem(int item, int value) override { SetItemValue(item, value); }
    bool NeedToGenerate() override { return is_true(NEEDTOGENERATE(theApp->work, *theApp->state)); }
    void PushRecordBuffer() override { theApp->output.PushRecordBuffer(); }
    void ShowRecordedOutput(DocumentKind kind, bool caretToStart) override {
        // Remembered to tell a new window from an older one. When the report opens no window the
        // pointer stays the same, and the caret of the earlier report is not moved.
        CTextDoc* before = theApp->lastReportDocument;
        doc_.OpenReportWindow(kind, 1);
        CTextDoc* report = theApp->lastReportDocument;
        if (caretToStart && report != nullptr && report != before && report->GetEditView() != nullptr)
            report->GetEditView()->GotoPos(0);
    }
    void ListReport(int kind, const std::string& name, std::vector<int32_t>& buffer) override {
        // The size goes to the engine by address, so it needs a variable of its own beside the
        // buffer.
        int32_t size = static_cast<int32_t>(buffer.size());
        const int32_t length = static_cast<int32_t>(name.size());
        if (kind == LIST_REPORT_SET_TABLE) {
            SETTABLEREPORT(theApp->work, theApp->state, name.c_str(), length, &size, buffer.data());
        } else if (kind == LIST_REPORT_ATTRIBUTE_TABLE) {
            ATTRTABLEREPORT(theApp->work, theApp->state, name.c_str(), length, &size, buffer.data());
        } else {
            const int32_t k = kind, markFirst = -1;
            SETLISTREPORT(theApp->work, theApp->state, &k, &markFirst, buffer.data(), &size, name.c_str(), length);
        }
    }
    bool BuildListTable(int kind, const std::string& name, ListTable& table) override {
        // The handles start at 0, which CopyBlock takes as no data and the test below as no
        // headings.
        BLOCK_HANDLE h[6] = {0, 0, 0, 0, 0, 0};
        int32_t rows = 0, columns = 0, chars = 0, values = 0;
        const int32_t k = kind;
        const int32_t ok = BUILDLISTTABLE(theApp->work, theApp->state, &k, name.c_str(), static_cast<int32_t>(name.size()),
                                          &h[0], &h[1], &h[2], &h[3], &h[4], &h[5], &rows, &columns, &chars, &values);
        bool built = false;
        // A kind without a grid builds no headings: no window.
        if (ok != 0 && h[4] != 0 && h[5] != 0 && rows >= 0 && columns > 0) {
            try {
                // The blocks differ in length: kinds and indices have one entry per cell, so 3
                // rows and 4 columns need 12, while starts has one per column, and texts and
                // numbers have the counts the engine returned.
                const int cells = rows * columns;
                const auto kinds = CopyBlock<int32_t>(h[0], cells);
                const auto indices = CopyBlock<int32_t>(h[1], cells);
                const auto texts = CopyBlock<char>(h[2], chars);
                const auto numbers = CopyBlock<double>(h[3], values);
                const auto starts = CopyBlock<int32_t>(h[5], columns);
                // Unlike the other blocks the captions are read in place, so the handles may be
                // released only after SetTable has returned.
                intptr_t captions = 0;
                GETBLKADDR(theApp->work, *theApp->state, h[4], captions);
                built = SetTable(table, rows, columns, reinterpret_cast<const char*>(captions), starts.data(),
                                 kinds.data(), indices.data(), texts.data(), numbers.data(), chars, values) == 1;
            } catch (const std::bad_alloc&) {
                built = false;
            }
            // Concerns only a table the engine did build but that could not be copied. When the
            // engine built none, nothing is shown here, and RunNodeReport brings up the recorded
            // messages.
            if (!built) theApp->ShowError(FE_ERROR_NO_MEMORY, std::string());
        }
        // Runs over all six handles on success and failure alike, so no block stays behind when
        // the copy ran out of memory.
        for (BLOCK_HANDLE& b : h) RLSBLK(*theApp->state, b);
        return built;
    }
    void OpenGridWindow(const std::string& name, ListTable& table) override { OpenGridReportWindow(name, table); }
    void WriteSolution() override {
        RESULTSUMMARY(theApp->work, *theApp->state);
        OUTSOL(theApp->work, *theApp->state, 1, " ", 1, 0, " ", 1, 0, -1, 0);
    }
    int OutputLevel() override {
        CPRAXOTolerances t(theApp->state);
        return t.currentInt[SLOT_TERSEO];
    }
    void SetOutputLevel(int level) override {
        CPRAXOTolerances t(theApp->state);
        // Changes one entry in a snapshot taken from the engine's state; the engine sees the new
        // level only through SaveToEngine.
        t.currentInt[SLOT_TERSEO] = level;
        t.SaveToEngine(*theApp->state);
    }
    int GenerateQuietly() override { return doc_.GenerateQuietly(); }

private:
    CTextDoc& doc_;
};

}  // namespace

// The control hides its root, so the nodes at the top of a plan are children of an invisible item.
// Code that walks the tree starts below that root, and code that reads the selection has to rule
// it out.
COutlineView::COutlineView(wxWindow* parent, CTextDoc* doc)
    : wxTreeCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                 wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxTR_SINGLE),
      doc_(doc) {
    OnInitialUpdate();
    Bind(wxEVT_SET_FOCUS, &COutlineView::OnFocus, this);
    Bind(wxEVT_TREE_ITEM_ACTIVATED, &COutlineView::OnActivated, this);
    Bind(wxEVT_RIGHT_DOWN, &COutlineView::OnRightDown, this);
    Bind(wxEVT_MENU, [this](wxCommandEvent& e) { OnCommand(e.GetId()); });
    // Outlines announced during a run show once the run is over, while the
    // column is on the screen (not at every announcement).
    Bind(wxEVT_IDLE, [this](wxIdleEvent& e) {
        e.Skip();
        if (treeDirty != 0 && IsShownOnScreen() && theApp != nullptr && theApp->IsEngineIdle() == 1) PopulateTree();
    });
}

void COutlineView::OnInitialUpdate() {
    MakeNodeImages(nodeImages);
    // SetImageList does not take ownership, so the images are kept in a member and not in a local
    // variable.
    SetImageList(&nodeImages);
    DeleteAllItems();
    const wxTreeItemId root = AddRoot("");
    // This first item has no NodeData; GoToSelectedSource finds a null pointer for it and does
    // nothing.
    AppendItem(root, kOutlineRootText, NODE_MODEL, NODE_MODEL);
    SetBackgroundColour(wxColour(230, 230, 230));
}

void COutlineView::LoadOutline() {
    // Only the stores are refilled here. The flag makes PopulateTree rebuild the items later, from
    // the idle handler or when the browser is used, so several announcements during a run cost one
    // rebuild.
    treeDirty = 1;
    if (theApp == nullptr || theApp->state == nullptr) return;
    EngineOutlineSource source;
    LoadOutlineStores(source, outlineStore, objectViewStore);
}

void COutlineView::PopulateTree() {
    // A clean tree needs no work, and a call that arrives while the items are being built must not
    // delete them under the outer loop.
    if (treeDirty == 0 || populating_ != 0 || IsBeingDeleted()) return;
    populating_ = 1;
    // Outlines announced while the tree is built mark it dirty again.
    treeDirty = 0;
    const CTreeStore& store = CurrentStore();
    // The plan holds its own copies of the captions, so the loop below does not read the store
    // again if the outlines are reloaded meanwhile.
    const std::vector<TreeItemPlan> plan = PlanTree(store);
    CMainFrame* frame = theApp != nullptr ? theApp->frame : nullptr;
    const bool bar = frame != nullptr && frame->BeginProgress(store.count, "Building model outline ...") != 0;
    Freeze();
    DeleteAllItems();
    const wxTreeItemId root = AddRoot("");
    std::vector<wxTreeItemId> items;
    items.reserve(plan.size());
    for (const TreeItemPlan& p : plan) {
        // PlanTree lists a parent before its children, so the item for p.parent is already in
        // items; -1 means directly below the hidden root.
        const wxTreeItemId parent = p.parent < 0 ? root : items[static_cast<size_t>(p.parent)];
        // The picture is given for the normal and the selected state. It is also where
        // SelectedKind, OnRightDown and OnCommand read the node's kind from.
        const wxTreeItemId item = AppendItem(parent, wxString::FromUTF8(p.text), p.image, p.image);
        SetItemData(item, new NodeData(p.node));
        items.push_back(item);
        if (bar) frame->StepProgress(p.node);
    }
    Thaw();
    populating_ = 0;
    if (bar) frame->EndProgress();
}

void COutlineView::ExpandAll(int expand) {
    PopulateTree();  // the items of the latest outline
    const wxTreeItemId root = GetRootItem();
    if (!root.IsOk()) return;
    wxTreeItemIdValue cookie;
    // Works on each child of the hidden root and leaves the root itself alone.
    for (wxTreeItemId top = GetFirstChild(root, cookie); top.IsOk(); top = GetNextChild(root, cookie)) {
        if (expand)
            ExpandAllChildren(top);
        else
            CollapseAllChildren(top);
    }
    if (expand) {
        // Expanding moves the rows, so the selected item, or the first one without a selection, is
        // scrolled back into view.
        wxTreeItemId shown = GetSelection();
        if (!shown.IsOk()) shown = GetFirstChild(root, cookie);
        if (shown.IsOk()) EnsureVisible(shown);
    }
}

int COutlineView::SelectedKind() {
    const wxTreeItemId item = GetSelection();
    // Without a usable selection the answer is NODE_MODEL, the same kind a right-click beside the
    // items gets.
    return item.IsOk() && item != GetRootItem() ? GetItemImage(item) : NODE_MODEL;
}

namespace {
void ListItems(wxTreeCtrl& tree, const wxTreeItemId& parent, int depth, std::string& out) {
    wxTreeItemIdValue cookie;
    // Depth first, with two spaces per level: an item at depth 2 is indented by four. Each call
    // has its own cookie, so the recursion does not disturb the walk of its caller.
    for (wxTreeItemId c = tree.GetFirstChild(parent, cookie); c.IsOk(); c = tree.GetNextChild(parent, cookie)) {
        out += std::string(static_cast<size_t>(2 * depth), ' ') + std::string(tree.GetItemText(c).utf8_str()) + "\n";
        ListItems(tree, c, depth + 1, out);
    }
}

wxTreeItemId FindCaption(wxTreeCtrl& tree, const wxTreeItemId& parent, const wxString& text) {
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = tree.GetFirstChild(parent, cookie); c.IsOk(); c = tree.GetNextChild(parent, cookie)) {
        // An item is tested before its children and they before its next sibling, so among equal
        // captions the topmost in the tree wins. An invalid id means no match.
        if (tree.GetItemText(c) == text) return c;
        const wxTreeItemId found = FindCaption(tree, c, text);
        if (found.IsOk()) return found;
    }
    return wxTreeItemId();
}
}  // namespace

std::string COutlineView::Listing() {
    std::string out;
    if (GetRootItem().IsOk()) ListItems(*this, GetRootItem(), 0, out);
    return out;
}

bool COutlineView::SelectByCaption(const std::string& text) {
    if (!GetRootItem().IsOk()) return false;
    const wxTreeItemId item = FindCaption(*this, GetRootItem(), wxString::FromUTF8(text));
    if (!item.IsOk()) return false;
    SelectItem(item);
    return true;
}

void COutlineView::OnFocus(wxFocusEvent& event) {
    event.Skip();
    // The click that focused the browser may start a double-click on a tree
    // that is about to be rebuilt.
    ignoreDoubleClick_ = 1;
    TakeFreshOutline();
}

void COutlineView::TakeFreshOutline() {
    // The generation can make the engine announce outlines; OutlinesReady then has LoadOutline
    // refill the stores and mark the tree dirty, which the PopulateTree call below picks up. When
    // the document cannot run, only outlines already announced are shown.
    if (doc_ != nullptr && doc_->CanRun()) {
        WindowOutlineHost host(*doc_);
        GenerateForBrowser(host);
    }
    PopulateTree();
}

void COutlineView::OnActivated(wxTreeEvent& event) {
    // Swallows one activation after the browser got the focus and clears the flag, so the next
    // double-click works.
    if (ignoreDoubleClick_) {
        ignoreDoubleClick_ = 0;
        return;
    }
    event.Skip();
    if (viewMode == VIEW_MODE_OUTLINE) GoToSelectedSource();
}

void COutlineView::GoToSelectedSource() {
    const wxTreeItemId item = GetSelection();
    if (!item.IsOk() || item == GetRootItem() || doc_ == nullptr) return;
    const auto* data = dynamic_cast<const NodeData*>(GetItemData(item));
    const CTreeStore& store = CurrentStore();
    // The index was stored when the items were built and the store may have been reloaded since,
    // so it is checked against the present count.
    if (data == nullptr || data->node < 0 || data->node >= store.count) return;
    CTextView* v = doc_->GetEditView();
    if (v == nullptr) return;
    const int line = store.lines[static_cast<size_t>(data->node)];
    v->SetFocus();
    v->GoToLine(line);
    const int start = v->GetCurrentPos();
    // Selects from the caret to the start of the next line, so the line break is part of the
    // selection.
    v->SetSelection(start, v->PositionFromLine(v->LineFromPosition(start) + 1));
}

void COutlineView::OnRightDown(wxMouseEvent& event) {
    // The tree takes the focus only after the menu: the menu acts on the
    // tree the focus would give.
    if (FindFocus() != this)
        TakeFreshOutline();
    else
        PopulateTree();
    int flags = 0;
    // Comes after the refresh above, because a rebuild deletes the items and an id found earlier
    // would be dead.
    const wxTreeItemId item = HitTest(event.GetPosition(), flags);
    int kind = NODE_MODEL;
    if (item.IsOk() && (flags & (wxTREE_HITTEST_ONITEMICON | wxTREE_HITTEST_ONITEMLABEL |
                                 wxTREE_HITTEST_ONITEMSTATEICON)) != 0) {
        // OnCommand takes its node from the selection, so the clicked item must be selected before
        // the menu opens. A click beside the items keeps the old selection and gets the model
        // menu.
        SelectItem(item);
        kind = GetItemImage(item);
    }
    const OutlineMenu spec = MenuForNodeKind(kind);
    wxMenu menu;
    for (const OutlineMenuItem& i : spec.items) menu.Append(i.command, i.caption);
    // 221 is the resource number MenuForNodeKind gives to the NODE_MODEL menu alone, so the mode
    // entries appear only there.
    if (spec.resource == 221) {
        // The two modes of the browser.
        menu.AppendSeparator();
        menu.AppendRadioItem(OUTLINE_OBJECT_VIEW, "Object View")->Check(viewMode == VIEW_MODE_OBJECTS);
        menu.AppendRadioItem(OUTLINE_OUTLINE_VIEW, "Outline View")->Check(viewMode == VIEW_MODE_OUTLINE);
    }
    // Returns once the menu is closed, which is why a local wxMenu is enough; the chosen command
    // reaches OnCommand through the wxEVT_MENU handler bound in the constructor.
    PopupMenu(&menu, event.GetPosition());
    event.Skip();
}

void COutlineView::OnCommand(int command) {
    if (doc_ == nullptr) return;
    NodeReport report;
    switch (command) {
    case OUTLINE_EXPAND_ALL: ExpandAll(1); return;
    case OUTLINE_COLLAPSE_ALL: ExpandAll(0); return;
    case OUTLINE_CLOSE_BROWSER:
        // Just hides the column of the splitter; the view and its stores stay as they are.
        if (IsLanguageModelKind(doc_->kind) && doc_->frame != nullptr) doc_->frame->splitter->HideColumn(1);
        return;
    case OUTLINE_SOLVE: doc_->OnSolve(); return;
    case OUTLINE_STATISTICS:
        if (!doc_->IsEmpty()) doc_->OnModelStatistics();
        return;
    case OUTLINE_SOLUTION: {
        WindowOutlineHost host(*doc_);
        RunBrowserSolution(host);
        return;
    }
    case OUTLINE_OBJECT_VIEW:
    case OUTLINE_OUTLINE_VIEW:
        viewMode = command == OUTLINE_OUTLINE_VIEW ? VIEW_MODE_OUTLINE : VIEW_MODE_OBJECTS;
        // LoadOutline fills both stores, so a change of mode needs no engine call. Without the
        // flag PopulateTree would find a clean tree and return at once.
        treeDirty = 1;
        PopulateTree();
        return;
    case OUTLINE_GO_TO_SOURCE: GoToSelectedSource(); return;
    default: break;
    }
    if (!ReportForCommand(command, report)) return;  // Graph has no action
    const wxTreeItemId item = GetSelection();
    // The report goes by the selected node, so the hidden root and kinds without reports end here,
    // before the engine is touched.
    if (!item.IsOk() || item == GetRootItem() || !IsReportNodeKind(GetItemImage(item))) return;
    // The caption doubles as the name the engine looks up, converted back to the UTF-8 it came in.
    const std::string name(GetItemText(item).utf8_str());
    WindowOutlineHost host(*doc_);
    RunNodeReport(host, report, name);
}

void OutlinesReady() {
    if (theApp == nullptr || theApp->frame == nullptr) return;
    int other = 0;
    CTextDoc* d = theApp->frame->FindActiveDocument(other);
    // The active window may be a report or other text; the outlines then go to the document
    // TakeOutputDocument recorded for the run. A document without a browser is passed over.
    if (d == nullptr || !IsLanguageModelKind(d->kind)) d = theApp->outputDocument;
    if (d != nullptr && d->GetOutlineView() != nullptr) d->GetOutlineView()->LoadOutline();
}
