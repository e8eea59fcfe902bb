// Functions of a text window that its browser and the Solver menu share.
#include "frontend/shell/app_dialogs.h"
#include "frontend/shell/host_logic.h"
#include "frontend/views/solution_dialog.h"
#include "frontend/views/text_views.h"

COutlineView* CTextDoc::GetOutlineView() { return frame != nullptr ? frame->outline : nullptr; }

CLOOKDlg& CTextDoc::LookDialog() {
    // A child of the window's frame: it goes with the frame.
    if (lookDialog == nullptr) lookDialog = new CLOOKDlg(frame, theApp->EngineItem(ITEM_MODLINES));
    return *lookDialog;
}

int CTextDoc::CanRun() { return theApp->IsEngineIdle() == 1 && !IsEmpty() ? 1 : 0; }

void CTextDoc::OnSolution() { ShowSolutionDialog(*this); }
