// The model browser in the second column of a text window: the objects of
// the model the engine last generated (Object View) or the model's outline
// (Outline View) as a tree, with a popup menu per node kind that opens list
// and grid reports of the node, solves the model or reports its solution.
#pragma once

#include <wx/treectrl.h>

#include "frontend/views/outline_logic.h"

class CTextDoc;

class COutlineView : public wxTreeCtrl {
public:
    COutlineView(wxWindow* parent, CTextDoc* doc);

    int treeDirty = 1;
    wxImageList nodeImages;
    CTreeStore objectViewStore;
    CTreeStore outlineStore;
    int viewMode = VIEW_MODE_OBJECTS;

    // Reloads both stores from the engine and marks the tree dirty.
    void LoadOutline();
    // Rebuilds the tree from the store of the mode when it is dirty.
    void PopulateTree();
    void ExpandAll(int expand);
    // The browser's commands (menu items of its popup menus).
    void OnCommand(int command);
    // The node kind of the selected item (0 with none).
    int SelectedKind();
    // The captions of the items in tree order, each indented by two blanks
    // per level (what the tree shows, for checks).
    std::string Listing();
    // Selects the first item whose caption is text; false when none is.
    bool SelectByCaption(const std::string& text);

private:
    void OnInitialUpdate();
    void OnFocus(wxFocusEvent&);
    // What gaining the focus does: a quiet generation when the window can
    // run (the engine then announces fresh outlines), then the tree rebuilt.
    void TakeFreshOutline();
    void OnActivated(wxTreeEvent&);
    void OnRightDown(wxMouseEvent&);
    void GoToSelectedSource();
    const CTreeStore& CurrentStore() const { return viewMode == VIEW_MODE_OUTLINE ? outlineStore : objectViewStore; }

    CTextDoc* doc_;
    int ignoreDoubleClick_ = 0;
    int populating_ = 0;  // the progress bar lets messages through
};

// The engine announced fresh outlines: the active text window's browser
// reloads them.
void OutlinesReady();
