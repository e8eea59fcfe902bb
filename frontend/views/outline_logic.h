// The model browser without widgets: the node stores filled from the
// engine's outline and object view, the tree built from a store, the popup
// menu of each node kind, the report each browser command asks for, and the
// order of engine calls of the browser's reports, its Solution command and
// the quiet generation when it takes the focus. The tree control only shows
// what PlanTree returns.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/shell/front_tables.h"
#include "frontend/views/grid_logic.h"

// One list of nodes in tree order (a node's parent is the nearest earlier
// node one level up), as parallel arrays of `count` entries.
class CTreeStore {
public:
    std::vector<int32_t> images;  // node kind, also its picture
    std::vector<int32_t> levels;  // 0 for the root
    std::vector<int32_t> lines;   // source line (0: none)
    int32_t count = 0;
    std::vector<std::string> texts;  // captions, at most 255 characters

    // Room for n nodes; 0 (store left empty) when memory runs out.
    int Allocate(int n);
    // Node index (from 0); 0 for an index outside the store.
    int SetNode(int index, const std::string& text, int image, int level, int line);
    void Free();
};

constexpr const char* kOutlineRootText = "MODEL:";
constexpr int OUTLINE_NAME_LIMIT = 255;
// The tree keeps parents for levels 0 to 63.
constexpr int OUTLINE_LEVEL_LIMIT = 64;
constexpr int OUTLINE_PICTURE_COUNT = 18;

// Node kinds of the object view (the outline's kinds are the engine's).
constexpr int NODE_MODEL = 0;
constexpr int NODE_SETS = 1;
constexpr int NODE_SET = 6;
constexpr int NODE_ATTRIBUTE = 7;
constexpr int NODE_SCALAR = 10;
constexpr int NODE_ROW = 12;
constexpr int NODE_SCALARS = 16;
constexpr int NODE_ROWS = 17;

// Browser modes.
constexpr int VIEW_MODE_OBJECTS = 0;
constexpr int VIEW_MODE_OUTLINE = 1;

// Commands of the browser and its menus.
constexpr int OUTLINE_EXPAND_ALL = 40174;
constexpr int OUTLINE_COLLAPSE_ALL = 40176;
constexpr int OUTLINE_SOLVE = 40078;
constexpr int OUTLINE_STATISTICS = 40077;
constexpr int OUTLINE_SOLUTION = 40151;
constexpr int OUTLINE_CLOSE_BROWSER = 40088;
constexpr int OUTLINE_OBJECT_VIEW = 40081;
constexpr int OUTLINE_OUTLINE_VIEW = 40080;
constexpr int OUTLINE_GO_TO_SOURCE = 40144;
constexpr int OUTLINE_GRAPH_ATTRIBUTE = 40179;
constexpr int OUTLINE_GRAPH_ROW = 40180;

// What the engine gives the browser.
class OutlineSource {
public:
    virtual ~OutlineSource() = default;
    virtual int OutlineCount() = 0;
    virtual void OutlineEntry(int i, int& kind, int& level, int& line, std::string& name) = 0;
    virtual int ObjectViewCount() = 0;
    virtual void ObjectViewEntry(int i, int& kind, int& level, std::string& name) = 0;
};

// Reloads both stores; an engine list with no entries (or a store that
// cannot be had) gives the single node "MODEL:".
void LoadOutlineStores(OutlineSource& source, CTreeStore& outline, CTreeStore& objectView);

// One item of the tree control, in insertion order.
struct TreeItemPlan {
    int node = 0;     // index in the store
    int parent = -1;  // index of the parent item in the plan; -1 at the top
    int image = 0;
    std::string text;
};
// The items of the store. A node deeper than level 64 hangs under the last
// node of level 63; a node whose level has no earlier parent hangs under the
// nearest shallower one.
std::vector<TreeItemPlan> PlanTree(const CTreeStore& store);

// The popup menu of a node kind; command 0 is a separator.
struct OutlineMenuItem {
    const char* caption;
    int command;
};
struct OutlineMenu {
    int resource = 0;
    std::vector<OutlineMenuItem> items;
};
OutlineMenu MenuForNodeKind(int kind);

// The report a browser command asks for.
struct NodeReport {
    bool grid = false;
    int kind = 0;
};
bool ReportForCommand(int command, NodeReport& report);
// Node kinds whose selection the report commands act on.
bool IsReportNodeKind(int kind);

// Engine items of the browser.
constexpr int ITEM_LINE_WIDTH = 16;     // LINLEN
constexpr int ITEM_ATTRIBUTE_COUNT = 32;
constexpr int ITEM_STATUS_WINDOW = 35;  // STAWIN
constexpr int ITEM_TEXT_WIDTH = 76;
constexpr int ITEM_SET_COUNT = 77;
constexpr int ITEM_REGENERATE = 78;     // MREGEN
// The snapshot slot of the output level TERSEO.
constexpr int SLOT_TERSEO = 22;
constexpr int TERSEO_QUIET = 3;
// Report kinds the engine prints as tables.
constexpr int LIST_REPORT_SET_TABLE = 0;
constexpr int LIST_REPORT_ATTRIBUTE_TABLE = 18;

// Work buffer of a list report: 5 x attributes x sets ints, at least 100.
int ListReportBufferSize(int attributes, int sets);

// What the browser's engine commands need of the program and the engine.
class OutlineHost {
public:
    virtual ~OutlineHost() = default;
    virtual bool EngineIdle() = 0;
    virtual void ChangeBusyCount(int release) = 0;  // 0 adds one, else one less
    virtual void ShowError(int code) = 0;
    virtual bool WindowEmpty() = 0;
    virtual void SendModelToEngine() = 0;
    virtual int GetItem(int item) = 0;
    virtual void SetItem(int item, int value) = 0;
    virtual bool NeedToGenerate() = 0;
    virtual void PushRecordBuffer() = 0;
    // Ends the innermost recording and shows its text in a report window of
    // the kind (when it holds more than blanks); caretToStart puts the caret
    // of the new window at its start.
    virtual void ShowRecordedOutput(DocumentKind kind, bool caretToStart) = 0;
    // SETTABLEREPORT (kind 0), ATTRTABLEREPORT (18), else SETLISTREPORT.
    virtual void ListReport(int kind, const std::string& name, std::vector<int32_t>& buffer) = 0;
    // BUILDLISTTABLE, copied into table and its blocks released; false when
    // the engine could not build it.
    virtual bool BuildListTable(int kind, const std::string& name, ListTable& table) = 0;
    virtual void OpenGridWindow(const std::string& name, ListTable& table) = 0;
    // RESULTSUMMARY and the solution report of the whole model.
    virtual void WriteSolution() = 0;
    // The output level of the current parameter snapshot.
    virtual int OutputLevel() = 0;
    virtual void SetOutputLevel(int level) = 0;
    virtual int GenerateQuietly() = 0;
};

// A report command on the node named.
void RunNodeReport(OutlineHost& host, const NodeReport& report, const std::string& name);
// The browser's Solution command.
void RunBrowserSolution(OutlineHost& host);
// The browser takes the focus: a quiet generation with the status window off
// and no output, which makes the engine announce fresh outlines.
void GenerateForBrowser(OutlineHost& host);
