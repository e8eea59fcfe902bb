// The chart document: what the engine's chart callbacks (or the solution
// dialog) give a chart window, kept as received, and a prepared copy that
// the drawing reads. No widgets here: praxo draws the same document without a
// window, and praxo-gui wraps it in its chart window.
#pragma once

#include <cmath>
#include <cstdint>
#include <ctime>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "frontend/shell/front_tables.h"

// Chart types (index), in the order of their names.
enum ChartType {
    CHART_BAR = 0, CHART_BUBBLE, CHART_CONTOUR, CHART_CURVE, CHART_GANTT, CHART_HISTO, CHART_LINE,
    CHART_NETARC, CHART_NETNODE, CHART_PIE, CHART_RADAR, CHART_SCATTER, CHART_SPACETIME, CHART_STBAR,
    CHART_SURFACE, CHART_TORNADO, CHART_TYPE_COUNT
};
extern const char* const ChartTypeNames[CHART_TYPE_COUNT];
// The index of a type name (any case), -1 for a name not in the list.
int ChartTypeIndex(const std::string& name);

// Chart error codes and their messages.
enum ChartError {
    CHART_ERR_SHAPE = 0,     // data not shaped as the chart type needs
    CHART_ERR_MEMORY = 1,    // also: histogram failure
    CHART_ERR_FILTER = 2,    // series of different lengths under a filter
    CHART_ERR_FORMAT = 3,    // the data could not be prepared
    CHART_ERR_VALUE = 4,     // a bad node number
    CHART_ERR_BOUNDS = 5,    // bounds given for a type that has none
};
// The message of a code; empty for an unknown code.
const char* ChartErrorText(int code);

// What a chart shows. The document holds one as received and one prepared.
struct ChartData {
    bool m_fromSolutionDialog = false;
    bool m_labelsPerValue = false;
    bool m_sharedCategories = false;
    bool m_threeD = true;
    bool m_labelBins = true;
    int m_digits = 8;
    double m_upperBound = std::numeric_limits<double>::infinity();
    double m_lowerBound = -std::numeric_limits<double>::infinity();
    int m_chartType = CHART_LINE;
    std::vector<double> m_values;
    std::string m_title;
    std::vector<std::string> m_legends;  // may hold more slots than m_legendCount
    int m_legendCount = 0;
    std::string m_xAxisTitle, m_yAxisTitle, m_zAxisTitle;
    std::vector<std::string> m_categoryNames;
    std::vector<std::string> m_labels;
    std::vector<std::string> m_yLabels;
    int m_objectCount = 0;
    std::vector<int> m_valueObject;  // object (from 0) of each value
    std::vector<int> m_objectStart;  // m_objectCount + 1 entries once sorted; empty when dropped
    int m_groupCount = 0;
    std::vector<int> m_groupStart;   // m_groupCount + 1 entries
    std::vector<int> m_binCounts;
    std::vector<std::vector<double>> m_netX, m_netY;
    std::vector<int> m_netNodeCount;
    double m_timeMin = 1e200, m_timeMax = -1e200;
    int m_bins = 0;
    int m_ganttTasks = 0;
    int m_stackedBarDir = 0;
    double m_tornadoBase = 0.0;

    int valueCount() const { return static_cast<int>(m_values.size()); }
    int labelCount() const { return static_cast<int>(m_labels.size()); }
    int yLabelCount() const { return static_cast<int>(m_yLabels.size()); }

    // Replaces the values; the data is then one object in one group, and the
    // objects, groups, labels, y labels, legends and category names are gone.
    void LoadData(int count, const double* values);
    // Object numbers (from 1) of the values; the object starts are dropped
    // until SortByObject builds them again.
    void SetValueObjects(int n, const int* objects);
    void SetGroupStarts(int n, const int* starts);
    void SetLabels(int count, const std::vector<std::string>& strings, bool perValue);
    void SetLabelsPacked(int count, const char* text, bool perValue);
    void SetLabelsOrAxisTitles(int count, const std::vector<std::string>& strings, bool perValue);
    void SetYLabels(int count, const std::vector<std::string>& strings);
    void SetYLabelsPacked(int count, const char* text);
    void SetLegends(int count, const std::vector<std::string>& strings);
    void SetLegendsPacked(int count, const char* text);
    void SetBinCounts(int n, const int* counts);
    void SortByObject();
    void BuildCategoryNames(const std::vector<std::string>& names);
    int GetObjectLength(int k) const;
    int GetObjectValues(int k, double* out) const;
    int GetGroupObjectCount(int g) const;
    int GetGroupValues(int g, double* out) const;
};

// Engine services the preparation needs: the calendar of the engine's scalar
// time and the histogram of the solver library.
struct ChartServices {
    // Calendar fields of a scalar time; false when it has none.
    std::function<bool(double, int&, int&, int&, int&, int&, double&)> dateFields;
    // As the solver library's histogram (low = high = 0: the data's range;
    // bins <= 0 on entry: the library chooses; no arrays: the count only).
    std::function<int(int count, double* values, int* bins, int* counts, double* mean, double* share,
                      double* cumulative, double* left, double* right)>
        histogram;
};
// Services over the solver library, with scalar times counted in seconds
// from 1 January of base_year.
ChartServices DefaultChartServices(int base_year = 1900);

// The chart document of a chart window (window kind 22).
class CChartDirDoc {
public:
    CChartDirDoc();
    explicit CChartDirDoc(ChartServices services);

    // The data as received. Change it through the setters below only.
    const ChartData& received() const { return data_; }
    // The prepared data the drawing reads (valid while prepared()).
    const ChartData& data() const { return view_; }
    ChartData& preparedData() { return view_; }
    bool prepared() const { return m_prepared; }

    void SetChartType(int index);
    void SetChartTitle(const std::string& text);
    void SetXAxisTitle(const std::string& text);
    void SetYAxisTitle(const std::string& text);
    void SetZAxisTitle(const std::string& text);
    void SetDigits(int n);
    void SetThreeD(bool flag);
    void SetLabelBins(bool flag);
    void SetUpperBound(double v);
    void SetLowerBound(double v);
    void SetBins(int n);
    void SetHistoBins(int bins);  // engine: below 0 stored as 0
    void SetGanttTasks(int count);
    void SetStackedBarDir(int direction);
    void SetTornadoBase(double base);
    void SetFromSolutionDialog(bool flag);
    // Scalar times (GANTT) count in seconds from 1 January of this year.
    void SetDateBaseYear(int year);
    void LoadData(int count, const double* values);
    void SetValueObjects(int n, const int* objects);
    void SetGroupStarts(int n, const int* starts);
    void SetLabels(int count, const std::vector<std::string>& strings, bool perValue);
    void SetLabelsPacked(int count, const char* text, bool perValue);
    void SetYLabelsPacked(int count, const char* text);
    void SetLegends(int count, const std::vector<std::string>& strings);
    void SetLegendsPacked(int count, const char* text);
    void SetLabelsOrAxisTitles(int count, const std::vector<std::string>& strings, bool perValue);

    // Makes the prepared copy from the data as received (once until a setter
    // changes the data). False when the chart cannot be drawn.
    bool PrepareData();

    // Shows a chart error message at most once in the document's life.
    void ReportChartError(int code);
    int64_t lastErrorTime() const { return m_lastErrorTime; }
    // Where messages go (a message box in praxo-gui, standard error in praxo).
    std::function<void(const std::string&)> showMessage;

    // The window title: the kind's name, " - " and the base name.
    void SetPathName(const std::string& path);
    const std::string& baseName() const { return m_baseName; }
    std::string UpdateTitle();
    const std::string& title() const { return windowTitle_; }
    int m_kind = KIND_CHART;

private:
    void changed() { m_prepared = false; }
    bool PrepareDates(ChartData& d);
    bool BuildNetwork(ChartData& d);
    bool ApplyBounds(ChartData& d);
    bool FilterSingles(ChartData& d);
    bool FilterPairs(ChartData& d);
    bool FilterTriples(ChartData& d);
    bool FilterTuples(ChartData& d, int width);
    bool AnalyzeCategories(ChartData& d);
    bool BuildHistogram(ChartData& d);

    ChartData data_;
    ChartData view_;
    ChartServices services_;
    bool m_prepared = false;
    int64_t m_lastErrorTime = 0;
    std::string m_pathName;
    std::string m_baseName;
    std::string windowTitle_;
};

// Splits a packed text (strings each ended by a zero byte) into count strings.
std::vector<std::string> SplitPacked(int count, const char* text);
