// K-best selection: candidate lines and the engine calls of Select and View.
#include "frontend/views/kbest_logic.h"

#include <cstdio>

#include "engine/kernel/error_codes.h"
#include "frontend/shell/host_logic.h"

// Formats the candidate list, decides which buttons are live, and runs the two commands against a
// KBestHost. Both commands test for an open model and an idle engine before a Busy guard raises
// the busy counter, so their early returns have nothing to release. The guard's destructor lowers
// the counter on whichever path leaves the function.
std::string CandidateLine(int number, double objective, bool tradeoffShown, double tradeoff) {
    char line[96];
    if (tradeoffShown)
        std::snprintf(line, sizeof line, " %-4d  %13.7g %13.7g", number, objective, tradeoff);
    else
        std::snprintf(line, sizeof line, " %-4d  %13.7g           N/A", number, objective);
    return line;
}

KBestButtons ButtonsFor(int selectedCount) { return {selectedCount > 0, selectedCount == 1}; }

namespace {

// Holds the busy counter while the engine is in use.
class Busy {
public:
    explicit Busy(KBestHost& host) : host_(host) { host_.ChangeBusyCount(0); }
    ~Busy() { host_.ChangeBusyCount(1); }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    KBestHost& host_;
};

}  // namespace

void SelectSolution(KBestHost& host, const std::vector<int>& selected) {
    if (selected.size() != 1) return;
    if (!host.ModelOpen()) {
        host.EngineError(KBEST_ERROR_MODEL_CLOSED);
        host.Hide();
        return;
    }
    if (!host.EngineIdle()) {
        host.ShowError(FE_ERROR_BUSY);
        return;
    }
    host.BringModelToTop();
    Busy busy(host);
    const int status = host.RestoreSolution(selected[0] + 1);
    if (status == 1) {
        host.EngineError(ERR_GENERATOR_OUT_OF_MEMORY);
    } else if (status != 0) {
        host.Message(kKBestRestoreFailed);
    } else {
        // Reached only with status 0; after a failure the window stays open for another choice.
        host.EndRun();
        host.Hide();
    }
}

void ViewSolutions(KBestHost& host, const std::vector<int>& selected, int restoreNumber) {
    if (!host.ModelOpen()) {
        host.EngineError(KBEST_ERROR_MODEL_CLOSED);
        host.Hide();
        return;
    }
    if (selected.empty()) return;
    if (!host.EngineIdle()) {
        host.ShowError(FE_ERROR_BUSY);
        return;
    }
    const bool confirmed = host.AskSolutionReport();
    // The dialog may have let another command start meanwhile.
    if (!host.EngineIdle()) {
        host.ShowError(FE_ERROR_BUSY);
        return;
    }
    Busy busy(host);
    // An unconfirmed dialog skips the reports, yet the restore below still runs. restoreNumber is
    // already a solution number, hence no +1.
    if (confirmed) host.BuildReports(selected);
    host.RestoreSolution(restoreNumber);
}
