// The model browser without widgets.
#include "frontend/views/outline_logic.h"

#include <algorithm>
#include <new>

#include "frontend/shell/host_logic.h"

// Holds the browser's decisions apart from its widgets. LoadOutlineStores copies the engine's two
// lists into CTreeStore objects, PlanTree turns a store into items with parents, MenuForNodeKind
// offers the commands for a node, and ReportForCommand maps a chosen command to the report that
// RunNodeReport then produces. The functions that drive the engine go through OutlineHost and
// share a pattern: test that the engine is idle, save the settings they change, do the work,
// restore the settings. The reports and the Solution command also hold the busy count and record
// the engine's output for a report window.
int CTreeStore::Allocate(int n) {
    // The old nodes go before anything can fail, so a 0 result leaves an empty store and not stale
    // nodes.
    Free();
    if (n < 0) return 0;
    try {
        const size_t size = static_cast<size_t>(n);
        images.assign(size, 0);
        levels.assign(size, 0);
        lines.assign(size, 0);
        texts.assign(size, std::string());
    } catch (const std::bad_alloc&) {
        Free();
        return 0;
    }
    // Set last, once all four arrays have n entries; SetNode relies on it to accept an index for
    // each of them.
    count = n;
    return 1;
}

int CTreeStore::SetNode(int index, const std::string& text, int image, int level, int line) {
    if (index < 0 || index >= count) return 0;
    const size_t i = static_cast<size_t>(index);
    texts[i] = text.substr(0, OUTLINE_NAME_LIMIT);
    images[i] = image;
    levels[i] = level;
    lines[i] = line;
    return 1;
}

void CTreeStore::Free() {
    images.clear();
    levels.clear();
    lines.clear();
    texts.clear();
    count = 0;
}

namespace {
void RootOnly(CTreeStore& store, int line) {
    if (store.Allocate(1)) store.SetNode(0, kOutlineRootText, NODE_MODEL, 0, line);
}
}  // namespace

void LoadOutlineStores(OutlineSource& source, CTreeStore& outline, CTreeStore& objectView) {
    outline.Free();
    const int n = source.OutlineCount();
    if (n <= 0) {
        RootOnly(outline, 1);
    } else if (outline.Allocate(n)) {
        // The engine numbers its entries from 1 and the store from 0, so entry 1 becomes node 0.
        for (int i = 1; i <= n; ++i) {
            int kind = 0, level = 0, line = 0;
            std::string name;
            source.OutlineEntry(i, kind, level, line, name);
            outline.SetNode(i - 1, name, kind, level, line);
        }
    }
    objectView.Free();
    const int m = source.ObjectViewCount();
    if (m <= 0) {
        RootOnly(objectView, 0);
    } else if (objectView.Allocate(m)) {
        for (int i = 1; i <= m; ++i) {
            int kind = 0, level = 0;
            std::string name;
            source.ObjectViewEntry(i, kind, level, name);
            objectView.SetNode(i - 1, name, kind, level, 0);
        }
    }
}

std::vector<TreeItemPlan> PlanTree(const CTreeStore& store) {
    std::vector<TreeItemPlan> plan;
    // The store's fields are public, so the shorter of count and the caption array limits the
    // loop.
    const int n = std::min<int>(store.count, static_cast<int>(store.texts.size()));
    if (n <= 0) {
        // This item names node 0 although the store is empty; GoToSelectedSource turns it away
        // because 0 is not below a count of 0.
        plan.push_back({0, -1, NODE_MODEL, kOutlineRootText});
        return plan;
    }
    // The item last inserted at each level; -1 none yet.
    int lastAt[OUTLINE_LEVEL_LIMIT];
    std::fill(std::begin(lastAt), std::end(lastAt), -1);
    plan.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const size_t k = static_cast<size_t>(i);
        // A negative level is treated as 0, which puts the node at the top and keeps the index
        // into lastAt valid.
        const int level = std::max(store.levels[k], 0);
        int parent = -1;
        // Searches upward from the level above for the first level that has a node. With levels 0,
        // 1, 3, the third node finds nothing at level 2 and takes node 1 at level 1. If no
        // shallower level has a node, parent stays -1.
        if (level > 0) {
            // Parents are kept for levels 0 to 63 only: deeper nodes hang
            // under the last node of level 63.
            for (int up = std::min(level - 1, OUTLINE_LEVEL_LIMIT - 1); up >= 0 && parent < 0; --up) parent = lastAt[up];
        }
        // A kind outside 0 to 17 falls back to picture 0. The view reads the kind back from the
        // picture, so such a node also gets the menu of NODE_MODEL.
        const int image = store.images[k] >= 0 && store.images[k] < OUTLINE_PICTURE_COUNT ? store.images[k] : 0;
        // One item is added per node in store order, so plan index and node index agree, and the
        // node indexes in lastAt can serve as parent indexes in the plan.
        plan.push_back({i, parent, image, store.texts[k]});
        if (level < OUTLINE_LEVEL_LIMIT) lastAt[level] = i;
    }
    return plan;
}

OutlineMenu MenuForNodeKind(int kind) {
    // Shared ending of the menus built by the lambda below. The NODE_MODEL menu is written out in
    // full because its entries come in another order.
    const std::vector<OutlineMenuItem> tail = {
        {"Expand All", OUTLINE_EXPAND_ALL}, {"Collapse All", OUTLINE_COLLAPSE_ALL}, {"Close Browser", OUTLINE_CLOSE_BROWSER}};
    auto with = [&tail](int resource, std::vector<OutlineMenuItem> items) {
        items.insert(items.end(), tail.begin(), tail.end());
        return OutlineMenu{resource, items};
    };
    switch (kind) {
    case NODE_MODEL:
        return {221,
                {{"Expand All", OUTLINE_EXPAND_ALL},
                 {"Collapse All", OUTLINE_COLLAPSE_ALL},
                 {"Solve", OUTLINE_SOLVE},
                 {"Statistics", OUTLINE_STATISTICS},
                 {"Solution", OUTLINE_SOLUTION},
                 {"Close Browser", OUTLINE_CLOSE_BROWSER}}};
    case NODE_SETS: return with(227, {{"Table", 40126}, {"List", 40123}, {"List with Attributes", 40125}});
    case NODE_SET:
        return with(223, {{"Grid", 40155},
                          {"Grid with Attributes", 40156},
                          {"List Table", 40095},
                          {"List", 40099},
                          {"List with Attributes", 40100}});
    case NODE_ATTRIBUTE:
        return with(224, {{"Grid Primal", 40157},
                          {"Grid All", 40159},
                          {"List Table", 40142},
                          {"List Primal", 40112},
                          {"List All", 40113},
                          {"Graph", OUTLINE_GRAPH_ATTRIBUTE}});
    case NODE_SCALAR:
        return with(226, {{"Grid Primal", 40168}, {"Grid All", 40169}, {"List Primal", 40109}, {"List All", 40133}});
    case NODE_ROW:
        return with(225, {{"Grid Slack", 40161},
                          {"Grid All", 40163},
                          {"List Slack", 40107},
                          {"List All", 40108},
                          {"Graph", OUTLINE_GRAPH_ROW}});
    case NODE_SCALARS:
        return with(7372, {{"Grid Primal", 40170}, {"Grid All", 40173}, {"List Primal", 40139}, {"List All", 40140}});
    case NODE_ROWS:
        return with(228, {{"Grid Slack", 40165}, {"Grid All", 40167}, {"List Slack", 40130}, {"List All", 40132}});
    default: return with(230, {});
    }
}

bool ReportForCommand(int command, NodeReport& report) {
    struct Entry {
        int command;
        bool grid;
        int kind;
    };
    static const Entry kEntries[] = {
        {40126, false, 0},  {40123, false, 10}, {40125, false, 11}, {40095, false, 0},  {40099, false, 1},
        {40100, false, 2},  {40142, false, 18}, {40112, false, 3},  {40113, false, 4},  {40107, false, 5},
        {40108, false, 6},  {40109, false, 7},  {40133, false, 8},  {40130, false, 14}, {40132, false, 15},
        {40139, false, 16}, {40140, false, 17}, {40155, true, 1},   {40156, true, 2},   {40157, true, 3},
        {40159, true, 4},   {40161, true, 5},   {40163, true, 6},   {40168, true, 7},   {40169, true, 8},
        {40165, true, 14},  {40167, true, 15},  {40170, true, 16},  {40173, true, 17},
    };
    for (const Entry& e : kEntries)
        if (e.command == command) {
            // The same kind number serves both forms: 40099 gives list report 1 and 40155 grid
            // report 1. A command that is not in the table leaves report unchanged.
            report = {e.grid, e.kind};
            return true;
        }
    return false;
}

bool IsReportNodeKind(int kind) {
    switch (kind) {
    case NODE_SETS:
    case NODE_SET:
    case NODE_ATTRIBUTE:
    case NODE_SCALAR:
    case NODE_ROW:
    case NODE_SCALARS:
    case NODE_ROWS: return true;
    default: return false;
    }
}

int ListReportBufferSize(int attributes, int sets) {
    // Multiplied as long long because the product can exceed an int: 30000 x 30000 x 5 is
    // 4500000000, which the clamp then cuts to 268435456. 100 attributes and 50 sets give 25000;
    // no sets at all give 100.
    const long long size = 5LL * std::max(attributes, 0) * std::max(sets, 0);
    return static_cast<int>(std::clamp<long long>(size, 100, 1LL << 28));
}

void RunNodeReport(OutlineHost& host, const NodeReport& report, const std::string& name) {
    if (!host.EngineIdle()) {
        host.ShowError(FE_ERROR_BUSY);
        return;
    }
    host.SendModelToEngine();
    host.ChangeBusyCount(0);
    // No status window for a report on a model that needs no generation.
    const int savedStatus = host.GetItem(ITEM_STATUS_WINDOW);
    if (!host.NeedToGenerate()) host.SetItem(ITEM_STATUS_WINDOW, 0);
    host.PushRecordBuffer();
    if (!report.grid) {
        const int savedWidth = host.GetItem(ITEM_LINE_WIDTH);
        // List reports are printed at the text width; the old line width returns after the report,
        // whether or not the buffer could be had.
        host.SetItem(ITEM_LINE_WIDTH, host.GetItem(ITEM_TEXT_WIDTH));
        std::vector<int32_t> buffer;
        try {
            buffer.assign(static_cast<size_t>(ListReportBufferSize(host.GetItem(ITEM_ATTRIBUTE_COUNT),
                                                                   host.GetItem(ITEM_SET_COUNT))),
                          0);
        } catch (const std::bad_alloc&) {
            buffer.clear();
        }
        // The requested size is at least 100, so an empty buffer can only mean that the allocation
        // failed.
        if (buffer.empty())
            host.ShowError(FE_ERROR_NO_MEMORY);
        else
            host.ListReport(report.kind, name, buffer);
        host.SetItem(ITEM_LINE_WIDTH, savedWidth);
        // Called after a failed allocation too, since it ends the recording started by
        // PushRecordBuffer above.
        host.ShowRecordedOutput(KIND_REPORT, true);
    } else {
        ListTable table;
        if (host.BuildListTable(report.kind, name, table)) host.OpenGridWindow(name, table);
        // Engine messages (a table that could not be built) in a report window.
        host.ShowRecordedOutput(KIND_REPORT, false);
    }
    // Both branches meet here, so the status item and the busy count are restored for lists and
    // grids alike.
    host.SetItem(ITEM_STATUS_WINDOW, savedStatus);
    host.ChangeBusyCount(1);
}

void RunBrowserSolution(OutlineHost& host) {
    if (!host.EngineIdle()) {
        host.ShowError(FE_ERROR_BUSY);
        return;
    }
    if (host.WindowEmpty()) return;
    host.SendModelToEngine();
    host.ChangeBusyCount(0);
    host.PushRecordBuffer();
    host.WriteSolution();
    host.ShowRecordedOutput(4, false);
    host.ChangeBusyCount(1);
}

void GenerateForBrowser(OutlineHost& host) {
    // Returns without an error message: this runs when the browser takes the focus, not on a
    // command the user gave.
    if (!host.EngineIdle() || host.WindowEmpty()) return;
    const int regenerate = host.GetItem(ITEM_REGENERATE);
    const int status = host.GetItem(ITEM_STATUS_WINDOW);
    // Both items and the output level are saved before the first change and put back after the
    // generation, whatever GenerateQuietly returns.
    host.SetItem(ITEM_REGENERATE, 0);
    host.SetItem(ITEM_STATUS_WINDOW, 0);
    const int level = host.OutputLevel();
    host.SetOutputLevel(TERSEO_QUIET);
    host.GenerateQuietly();
    host.SetOutputLevel(level);
    host.SetItem(ITEM_REGENERATE, regenerate);
    host.SetItem(ITEM_STATUS_WINDOW, status);
}
