// The Solution command's dialog of a model window (Solver | Solution): the
// report or chart of chosen objects of the current solution. The command
// itself (busy test, sending the model) is the document's; this shows the
// document's dialog and builds what it asks for.
#pragma once

class CTextDoc;

void ShowSolutionDialog(CTextDoc& doc);
