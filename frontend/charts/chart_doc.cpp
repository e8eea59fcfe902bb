// The chart document's data and its member operations; the preparation of
// the data for drawing is in chart_prepare.cpp.
#include "frontend/charts/chart_doc.h"

#include <algorithm>
#include <cctype>

#include "frontend/shell/front_tables.h"
#include "korva.h"

// Holds a chart's values, their split into objects and groups, and the texts around them, and
// passes each change from the document on to this data. LoadData starts afresh with one object in
// one group; SetValueObjects and SetGroupStarts then give the real split, and SortByObject must
// run before values can be read by object or group. Most setters of the document also call
// changed(), so that the next drawing prepares the data anew. A name's place in this table is its
// chart type number, so the order must match the CHART_ constants.
const char* const ChartTypeNames[CHART_TYPE_COUNT] = {
    "BAR", "BUBBLE", "CONTOUR", "CURVE", "GANTT", "HISTO", "LINE", "NETARC",
    "NETNODE", "PIE", "RADAR", "SCATTER", "SPACETIME", "STBAR", "SURFACE", "TORNADO"};

// Ignores case but wants the whole name: "netarc" gives 7, while "net" gives -1.
int ChartTypeIndex(const std::string& name) {
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (int i = 0; i < CHART_TYPE_COUNT; ++i)
        if (upper == ChartTypeNames[i]) return i;
    return -1;
}

const char* ChartErrorText(int code) {
    switch (code) {
        case CHART_ERR_SHAPE: return "Data objects are not consistent with chart type.";
        case CHART_ERR_MEMORY: return "Insufficient memory to complete chart.";
        case CHART_ERR_FILTER: return "Objects in a chart series must have identical lengths to specify a filter.";
        case CHART_ERR_FORMAT: return "Unable to format data for chart.";
        case CHART_ERR_VALUE: return "An inadmissable data value was found for chart type.";
        case CHART_ERR_BOUNDS: return "Bounds are not supported for this chart type.";
        // The empty text tells ReportChartError to show nothing.
        default: return "";
    }
}

// The texts lie back to back, each with its own zero byte: "A", 0, "BC", 0 with count 2 gives A
// and BC. The block must really hold count texts, because nothing else marks its end. A null
// pointer gives an empty list.
std::vector<std::string> SplitPacked(int count, const char* text) {
    std::vector<std::string> out;
    if (text == nullptr) return out;
    for (int i = 0; i < count; ++i) {
        const std::string s(text);
        text += s.size() + 1;
        out.push_back(s);
    }
    return out;
}

// ---- data operations ----

void ChartData::LoadData(int count, const double* values) {
    // Null values force the count to 0, so the range copied below is empty.
    count = values == nullptr ? 0 : std::max(count, 0);
    m_values.assign(values, values + count);
    // Texts tied to the old values are dropped; the chart type, axis titles and bins stay.
    m_categoryNames.clear();
    m_legends.clear();
    m_legendCount = 0;
    m_labels.clear();
    m_labelsPerValue = false;
    m_yLabels.clear();
    m_sharedCategories = false;
    m_objectCount = 1;
    m_valueObject.assign(count, 0);
    // One object and one group cover everything: five values give the object starts 0, 5 and the
    // group starts 0, 1.
    m_objectStart = {0, count};
    m_groupCount = 1;
    m_groupStart = {0, 1};
}

// Expects one object number for each loaded value; a null array puts all values into the first
// object.
void ChartData::SetValueObjects(int n, const int* objects) {
    int count = std::max(n, 0);
    m_valueObject.assign(m_values.size(), 0);
    for (size_t i = 0; i < m_values.size() && objects != nullptr; ++i) {
        // Objects count from 1; a number below 1 joins the first object.
        m_valueObject[i] = std::max(objects[i], 1) - 1;
        // The count grows to the highest number met: with n 2 and the numbers 1 and 3 there are
        // three objects, the second of them empty.
        count = std::max(count, objects[i]);
    }
    m_objectCount = count;
    // The old starts no longer fit, and until SortByObject builds new ones every object reads as
    // empty.
    m_objectStart.clear();
}

void ChartData::SetGroupStarts(int n, const int* starts) {
    n = starts == nullptr ? 0 : std::max(n, 0);
    m_groupCount = n;
    // Takes n + 1 entries, since group g runs from starts[g] up to but not including starts[g +
    // 1]. The starts 0, 2, 3 describe two groups with two objects and one.
    m_groupStart.assign(starts, starts + (n > 0 ? n + 1 : 0));
}

void ChartData::SetLabels(int count, const std::vector<std::string>& strings, bool perValue) {
    m_sharedCategories = false;
    if (count > 0 && !strings.empty()) {
        m_labelsPerValue = perValue;
        m_labels.assign(strings.begin(), strings.begin() + std::min<size_t>(count, strings.size()));
        // Missing texts are filled up with empty ones, so a later index below count is valid.
        m_labels.resize(count);
    } else {
        m_labels.clear();
        m_labelsPerValue = false;
    }
}

void ChartData::SetLabelsPacked(int count, const char* text, bool perValue) {
    SetLabels(count, SplitPacked(count, text), perValue);
}

void ChartData::SetLabelsOrAxisTitles(int count, const std::vector<std::string>& strings, bool perValue) {
    const int t = m_chartType;
    // In this case the strings name the axes in the order x, y and, for surfaces, z. The data
    // labels are left as they are.
    if (m_fromSolutionDialog &&
        (t == CHART_BUBBLE || t == CHART_CONTOUR || t == CHART_CURVE || t == CHART_SCATTER || t == CHART_SURFACE)) {
        if (count > 0 && strings.size() > 0) m_xAxisTitle = strings[0];
        if (count > 1 && strings.size() > 1) m_yAxisTitle = strings[1];
        if (t == CHART_SURFACE && count > 2 && strings.size() > 2) m_zAxisTitle = strings[2];
        return;
    }
    SetLabels(count, strings, perValue);
    if (t == CHART_NETARC || t == CHART_NETNODE) {
        // Only empty titles are filled in, so a title set earlier is kept.
        if (m_xAxisTitle.empty()) m_xAxisTitle = "X";
        if (m_yAxisTitle.empty()) m_yAxisTitle = "Y";
    }
}

void ChartData::SetYLabels(int count, const std::vector<std::string>& strings) {
    if (count > 0 && !strings.empty()) {
        m_yLabels.assign(strings.begin(), strings.begin() + std::min<size_t>(count, strings.size()));
        m_yLabels.resize(count);
    } else {
        m_yLabels.clear();
    }
}

void ChartData::SetYLabelsPacked(int count, const char* text) { SetYLabels(count, SplitPacked(count, text)); }

void ChartData::SetLegends(int count, const std::vector<std::string>& strings) {
    count = std::max(count, 0);
    m_legendCount = count;
    m_legends.clear();
    if (count > 0) {
        m_legends.assign(strings.begin(), strings.begin() + std::min<size_t>(count, strings.size()));
        // Keeps the list as long as m_legendCount, with empty names at the end if too few were
        // given.
        m_legends.resize(count);
    }
}

void ChartData::SetLegendsPacked(int count, const char* text) { SetLegends(count, SplitPacked(count, text)); }

void ChartData::SetBinCounts(int n, const int* counts) {
    m_bins = n;
    // Null counts give an empty list, though m_bins still takes n.
    m_binCounts.assign(counts, counts + (counts != nullptr && n > 0 ? n : 0));
}

// Groups the values by object with a counting sort that keeps the order within an object, and
// builds m_objectStart on the way. The values 5, 6, 7 of objects 1, 0, 1 become 6, 5, 7 with the
// starts 0, 1, 3.
void ChartData::SortByObject() {
    const int n = valueCount();
    const int objects = std::max(m_objectCount, 0);
    if (static_cast<int>(m_valueObject.size()) != n) m_valueObject.resize(n, 0);
    std::vector<int> start(objects + 1, 0);
    for (int i = 0; i < n; ++i) {
        // Object numbers outside the range are moved to the nearest object, so they cannot index
        // outside start.
        const int k = std::clamp(m_valueObject[i], 0, std::max(objects - 1, 0));
        m_valueObject[i] = k;
        // Counted one place further on, so that the running sum below turns the counts into start
        // positions.
        if (objects > 0) ++start[k + 1];
    }
    for (int k = 0; k < objects; ++k) start[k + 1] += start[k];
    // Without objects the values keep their order and no object can be read.
    if (objects == 0) {
        m_objectStart = {0};
        return;
    }
    // A working copy that moves on as values are placed; start itself must stay intact to become
    // m_objectStart.
    std::vector<int> next(start.begin(), start.end() - 1);
    std::vector<double> values(n);
    std::vector<int> owner(n);
    std::vector<int> where(n);
    for (int i = 0; i < n; ++i) {
        const int to = next[m_valueObject[i]]++;
        values[to] = m_values[i];
        owner[to] = m_valueObject[i];
        where[i] = to;
    }
    // Labels follow their values only if there is one for each value; any beyond n keep their
    // places.
    if (m_labelsPerValue && labelCount() >= n) {
        std::vector<std::string> labels(m_labels);
        for (int i = 0; i < n; ++i) labels[where[i]] = m_labels[i];
        m_labels = std::move(labels);
    }
    m_values = std::move(values);
    m_valueObject = std::move(owner);
    m_objectStart = std::move(start);
}

void ChartData::BuildCategoryNames(const std::vector<std::string>& names) {
    m_categoryNames.clear();
    if (m_objectCount <= 0 || m_groupCount <= 0) return;
    // Values per group: 12 values in 3 groups allow 4 names. The test above also keeps the
    // division from meeting a group count of 0.
    const size_t n = m_values.size() / m_groupCount;
    m_categoryNames.assign(names.begin(), names.begin() + std::min(n, names.size()));
}

int ChartData::GetObjectLength(int k) const {
    // An incomplete list of starts, as after SetValueObjects, gives 0 instead of a read past its
    // end.
    if (k < 0 || k >= m_objectCount || static_cast<int>(m_objectStart.size()) < m_objectCount + 1) return 0;
    return m_objectStart[k + 1] - m_objectStart[k];
}

int ChartData::GetObjectValues(int k, double* out) const {
    const int n = GetObjectLength(k);
    // Returns the length even if nothing is copied, so callers first ask with null and then pass a
    // buffer of that size.
    if (n > 0 && out != nullptr) std::copy_n(m_values.begin() + m_objectStart[k], n, out);
    return n;
}

int ChartData::GetGroupObjectCount(int g) const {
    if (g < 0 || g >= m_groupCount || static_cast<int>(m_groupStart.size()) < m_groupCount + 1 ||
        static_cast<int>(m_objectStart.size()) < m_objectCount + 1)
        return 0;
    // Descending starts count as an empty group.
    return std::max(m_groupStart[g + 1] - m_groupStart[g], 0);
}

// Joins the values of the group's objects in order; with a null target it only counts them. The
// running count is also the offset at which the next object is written.
int ChartData::GetGroupValues(int g, double* out) const {
    const int objects = GetGroupObjectCount(g);
    int count = 0;
    for (int k = m_groupStart.empty() ? 0 : m_groupStart[g], i = 0; i < objects; ++i, ++k) {
        count += GetObjectValues(k, out != nullptr ? out + count : nullptr);
    }
    return count;
}

// ---- services ----

ChartServices DefaultChartServices(int base_year) {
    ChartServices s;
    // The base year is copied into the function, which therefore outlives this call. It returns
    // true when the library call returns 0; the weekday is asked for but not passed on.
    s.dateFields = [base_year](double value, int& y, int& mo, int& d, int& h, int& mi, double& sec) {
        int weekday = 0;
        return KSdateYmdhms(value, base_year, 1, 1, 0, 0, 0.0, &y, &mo, &d, &h, &mi, &sec, &weekday) == 0;
    };
    s.histogram = [](int count, double* values, int* bins, int* counts, double* mean, double* share,
                     double* cumulative, double* left, double* right) {
        return KSgetHistogram(nullptr, count, values, nullptr, 0.0, 0.0, bins, counts, mean, share, cumulative,
                              left, right);
    };
    return s;
}

// ---- the document ----

CChartDirDoc::CChartDirDoc() : services_(DefaultChartServices()) {}
CChartDirDoc::CChartDirDoc(ChartServices services) : services_(std::move(services)) {}

// Every change makes the next drawing prepare again from the data as
// received, so nothing is converted twice.
void CChartDirDoc::SetChartType(int index) { data_.m_chartType = index; changed(); }
void CChartDirDoc::SetChartTitle(const std::string& text) { data_.m_title = text; changed(); }
void CChartDirDoc::SetXAxisTitle(const std::string& text) { data_.m_xAxisTitle = text; changed(); }
void CChartDirDoc::SetYAxisTitle(const std::string& text) { data_.m_yAxisTitle = text; changed(); }
void CChartDirDoc::SetZAxisTitle(const std::string& text) { data_.m_zAxisTitle = text; changed(); }
void CChartDirDoc::SetDigits(int n) {
    // A number outside 1 to 17 is ignored. The new one goes into both data_ and view_ without
    // changed(), so it takes effect without preparing the data again.
    if (n >= 1 && n <= 17) data_.m_digits = view_.m_digits = n;
}
// Written to both copies for the same reason as the digits.
void CChartDirDoc::SetThreeD(bool flag) { data_.m_threeD = view_.m_threeD = flag; }
void CChartDirDoc::SetLabelBins(bool flag) { data_.m_labelBins = flag; changed(); }
void CChartDirDoc::SetUpperBound(double v) { data_.m_upperBound = v; changed(); }
void CChartDirDoc::SetLowerBound(double v) { data_.m_lowerBound = v; changed(); }
// Negative numbers down to -2 are kept here, whereas SetHistoBins turns them all into 0.
void CChartDirDoc::SetBins(int n) { data_.m_bins = std::max(n, -2); changed(); }
void CChartDirDoc::SetHistoBins(int bins) { data_.m_bins = std::max(bins, 0); changed(); }
void CChartDirDoc::SetGanttTasks(int count) { data_.m_ganttTasks = count; changed(); }
void CChartDirDoc::SetStackedBarDir(int direction) { data_.m_stackedBarDir = direction; changed(); }
void CChartDirDoc::SetTornadoBase(double base) { data_.m_tornadoBase = base; changed(); }
void CChartDirDoc::SetFromSolutionDialog(bool flag) { data_.m_fromSolutionDialog = flag; changed(); }
void CChartDirDoc::LoadData(int count, const double* values) { data_.LoadData(count, values); changed(); }
void CChartDirDoc::SetValueObjects(int n, const int* objects) { data_.SetValueObjects(n, objects); changed(); }
void CChartDirDoc::SetGroupStarts(int n, const int* starts) { data_.SetGroupStarts(n, starts); changed(); }
void CChartDirDoc::SetLabels(int count, const std::vector<std::string>& strings, bool perValue) {
    data_.SetLabels(count, strings, perValue);
    changed();
}
void CChartDirDoc::SetLabelsPacked(int count, const char* text, bool perValue) {
    data_.SetLabelsPacked(count, text, perValue);
    changed();
}
void CChartDirDoc::SetYLabelsPacked(int count, const char* text) { data_.SetYLabelsPacked(count, text); changed(); }
void CChartDirDoc::SetLabelsOrAxisTitles(int count, const std::vector<std::string>& strings, bool perValue) {
    data_.SetLabelsOrAxisTitles(count, strings, perValue);
    changed();
}
void CChartDirDoc::SetLegends(int count, const std::vector<std::string>& strings) {
    data_.SetLegends(count, strings);
    changed();
}
void CChartDirDoc::SetLegendsPacked(int count, const char* text) { data_.SetLegendsPacked(count, text); changed(); }

void CChartDirDoc::ReportChartError(int code) {
    // Only the first error is reported while the time is set, so a builder that fails on every
    // drawing does not repeat its message.
    if (m_lastErrorTime != 0) return;
    // At least 1, because 0 means that no error has been reported, and std::time can return -1.
    m_lastErrorTime = std::max<int64_t>(static_cast<int64_t>(std::time(nullptr)), 1);
    const char* text = ChartErrorText(code);
    if (text[0] != '\0' && showMessage) showMessage(text);
}

// Does not touch the window title; UpdateTitle has to be called afterwards.
void CChartDirDoc::SetPathName(const std::string& path) { m_pathName = path; }

std::string CChartDirDoc::UpdateTitle() {
    // Without a path the base name set before is kept.
    if (!m_pathName.empty()) m_baseName = GetBaseFileName(m_pathName);
    // A kind outside the table gives an empty name, and the title is then the base name alone. The
    // separator appears only when both parts are present.
    const std::string kind = m_kind >= 0 && m_kind < DOCUMENT_KIND_COUNT ? WindowKindNames[m_kind] : "";
    if (kind.empty()) windowTitle_ = m_baseName;
    else if (m_baseName.empty()) windowTitle_ = kind;
    else windowTitle_ = kind + " - " + m_baseName;
    return windowTitle_;
}
