// K-best solution selection without widgets: the candidate lines, which
// buttons are live, and the order of the engine calls of Select and View.
// Both buttons enter the engine only while it is idle, and hold the busy
// counter for as long as they are inside it.
#pragma once

#include <string>
#include <vector>

// Engine message when the model window of the run is gone.
constexpr int KBEST_ERROR_MODEL_CLOSED = 274;
constexpr const char* kKBestRestoreFailed = "An error has occurred.";

// One line of the candidate list (solution number from 1).
std::string CandidateLine(int number, double objective, bool tradeoffShown, double tradeoff);

struct KBestButtons {
    bool view = false, select = false;
};
// View with any selected line, Select with exactly one.
KBestButtons ButtonsFor(int selectedCount);

// What Select and View need of the program and the engine.
class KBestHost {
public:
    virtual ~KBestHost() = default;
    virtual bool EngineIdle() = 0;
    virtual void ChangeBusyCount(int release) = 0;  // 0 adds one, else one less
    virtual void ShowError(int code) = 0;           // front-end error
    virtual void Message(const std::string& text) = 0;
    virtual void EngineError(int code) = 0;          // ERRMSH
    virtual bool ModelOpen() = 0;
    virtual void BringModelToTop() = 0;
    virtual void Hide() = 0;
    virtual int RestoreSolution(int number) = 0;     // RESTOREMULTISOL's status
    virtual void EndRun() = 0;
    // The model's Solution dialog; false when it is not confirmed.
    virtual bool AskSolutionReport() = 0;
    // One report or chart per selected line (0-based lines).
    virtual void BuildReports(const std::vector<int>& lines) = 0;
};

// Select: makes the one selected solution current and finishes the run with it.
void SelectSolution(KBestHost& host, const std::vector<int>& selected);
// View: reports on the selected solutions, then solution `restoreNumber` is current again.
void ViewSolutions(KBestHost& host, const std::vector<int>& selected, int restoreNumber);
