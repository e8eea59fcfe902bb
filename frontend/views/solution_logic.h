// The Solution Report or Chart dialog without widgets: what the dialog
// edits (SolutionRequest), the check of its OK button, the recorded-values list
// that the engine fills through RECVAR, and the report builder that turns a
// request into a solution report or a chart for the current solution
// or for stored K-best solutions. The window side implements SolutionHost.
#pragma once

#include <cmath>
#include <string>
#include <vector>

// Front-end error when a chart cannot be made.
constexpr int FE_ERROR_GRAPHICS = 1011;

// Messages of the OK check.
constexpr const char* kLowerBoundMessage = "Input a number or 'None' for a lower bound.";
constexpr const char* kUpperBoundMessage = "Input a number or 'None' for an upper bound.";
constexpr const char* kBinsMessage = "Input a non-negative integer for bin count.  Input 0 to let Praxo decide.";

// Dialog controls the check sends the focus back to.
constexpr int SOLUTION_LOWER_EDIT = 1142;
constexpr int SOLUTION_UPPER_EDIT = 1143;
constexpr int SOLUTION_BINS_EDIT = 1241;

// Chart types in the dialog's order, and the chart document's number of each.
constexpr int SOLUTION_CHART_TYPES = 12;
enum SolutionChartType {
    SOL_BAR = 0, SOL_BUBBLE, SOL_CONTOUR, SOL_CURVE, SOL_HISTO, SOL_LINE, SOL_NETARC, SOL_NETNODE, SOL_PIE,
    SOL_RADAR, SOL_SCATTER, SOL_SURFACE
};
extern const char* const kSolutionChartNames[SOLUTION_CHART_TYPES];
// The chart document's type of a dialog type (out of range: BAR's).
int ChartDocumentType(int chartType);

// What to report or chart, and how.
struct SolutionRequest {
    std::string noneText = "None";
    double upperBound = HUGE_VAL;
    double lowerBound = -HUGE_VAL;
    int bins = 0;
    std::string namesText;
    int nonzeroOnly = 0;
    std::string headerText;
    int outputType = 0;  // 0 text, 1 chart
    int chartType = 0;   // dialog order
    int valueKind = 0;   // 0 primal, 1 dual
    std::string lowerText = "None", upperText = "None";
    std::string binsText = "0";
    int threeD = 1;
    std::string legendNames;
    int axisMode = 0;    // 0 default, 1 none, 2 set, 3 user specified
    int legendMode = 0;  // as axisMode
    std::string axisNames;
};

// A bound as the dialog shows it: "%g", or "None" for no bound.
std::string BoundText(double bound);

// The OK check. Text output takes the fields as they are. Chart output reads
// the bounds and the bin count; a field in error gives its message and the
// control to focus, and nothing else changes.
struct SolutionCheck {
    bool ok = true;
    int control = 0;
    std::string message;
    bool binsSet = false;  // a valid count was stored (the engine's NUMBIN takes it)
};
SolutionCheck AcceptSolutionRequest(SolutionRequest& request);

// A names box's entry chosen from its list goes in at the edit selection
// [start, end) that was remembered when the list dropped down: the text
// before it (with a blank after it), the entry, then a blank and the text
// that followed. A text without any blank gets one at its end. caret: the
// position after the inserted entry.
std::string InsertChosenName(const std::string& text, int start, int end, const std::string& entry, int& caret);

// The object names the user typed, normalised: blanks inside parentheses
// dropped, runs of blanks made one, empty ':'-groups dropped.
struct SolutionNames {
    std::string text;                              // stored back into namesText
    std::vector<std::vector<std::string>> groups;  // the names of each ':'-group
    std::vector<std::string> flat;                 // all names in order
    std::string flatText;                          // the names joined by blanks
};
SolutionNames NormalizeSolutionNames(const std::string& namesText);

// The recorded-values list: named pairs the engine reports through RECVAR,
// each with the object it belongs to (-1 until the builder assigns one).
class CVStream {
public:
    // Appends a record; 0 (and the list emptied) when it cannot grow.
    int Add(const std::string& name, double value1, double value2);
    void Finish();
    void Clear();
    int count() const { return static_cast<int>(names_.size()); }
    const std::string& name(int i) const { return names_[static_cast<size_t>(i)]; }
    double value1(int i) const { return first_[static_cast<size_t>(i)]; }
    double value2(int i) const { return second_[static_cast<size_t>(i)]; }
    int object(int i) const { return objects_[static_cast<size_t>(i)]; }
    void SetObject(int i, int object) { objects_[static_cast<size_t>(i)] = object; }

private:
    std::vector<std::string> names_;
    std::vector<double> first_, second_;
    std::vector<int> objects_;
};

// What a chart window receives (in the chart document's terms).
struct SolutionChartPlan {
    int chartType = 0;  // chart document numbering
    int digits = 7;
    double upperBound = HUGE_VAL, lowerBound = -HUGE_VAL;
    bool threeD = true;
    std::vector<double> values;
    int objectCount = 0;
    std::vector<int> objects;  // object (from 1) of each value
    int bins = 0;
    bool labelBins = false;
    enum LabelKind { LABELS_NONE, LABELS_PER_VALUE, LABELS_PACKED, LABELS_OR_AXIS_TITLES } labelKind = LABELS_NONE;
    std::vector<std::string> labels;
    std::vector<int> groupStarts;  // group count + 1 entries; empty: not set
    bool legendsSet = false;
    std::vector<std::string> legends;
    bool titleSet = false;
    std::string title;
};

// What the builder needs of the program and the engine.
class SolutionHost {
public:
    virtual ~SolutionHost() = default;
    virtual void SaveParameters() = 0;
    virtual void RestoreParameters() = 0;
    virtual void SetTerseOutput() = 0;               // TERSEO 3: nothing printed
    virtual int Precision() = 0;                     // the parameter PRECIS
    virtual int RestoreSolution(int number) = 0;     // RESTOREMULTISOL (from 1)
    virtual void ChangeBusyCount(int release) = 0;   // 0 adds one, else one less
    virtual void PushRecordBuffer() = 0;
    // Ends the recording: text output shows it as a solution report (kind 4),
    // retitled "%s - Solution %d" for a stored solution (number from 1, 0:
    // the current solution); chart output drops it.
    virtual void EndRecording(bool show, int storedNumber) = 0;
    virtual void ResultSummary() = 0;
    // OUTSOL of the pattern; `record` keeps the values RECVAR hands over.
    virtual void OutSol(const std::string& pattern, bool nonzeroOnly, const std::string& header, bool record) = 0;
    virtual CVStream& Values() = 0;
    // Engine queries for labels and titles.
    virtual bool SetMembers(const std::string& setName, std::vector<std::string>& members) = 0;
    virtual bool NodeLabels(int chartType, const std::vector<std::string>& attributes,
                            std::vector<std::string>& labels) = 0;
    virtual std::string ModelTitle() = 0;
    virtual std::string ModelPath() = 0;
    // A chart window with the plan; false when none could be made.
    virtual bool OpenChart(const SolutionChartPlan& plan) = 0;
    virtual void ShowError(int code) = 0;
};

// Writes the requested report or charts for the current solution (count below
// 1) or for each listed stored solution (0-based numbers).
void BuildSolutionReport(SolutionHost& host, SolutionRequest& request, const std::vector<int>& solutions);

// The chart of the values recorded for one pass (exposed for the tests).
SolutionChartPlan PlanSolutionChart(SolutionHost& host, const SolutionRequest& request, const SolutionNames& names,
                                    const CVStream& values, int storedNumber);
