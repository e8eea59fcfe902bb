// The Solution Report or Chart dialog's rules and the report builder.
#include "frontend/views/solution_logic.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <new>

#include "frontend/shell/front_tables.h"

// Checks the dialog's fields, normalises the names typed there and drives the building of text
// reports and charts, without touching windows or the engine directly. A request first passes
// AcceptSolutionRequest, which turns its text fields into numbers. BuildSolutionReport then runs
// one pass per solution: it normalises the names, has the host write the report and, for a chart,
// collects the values in a CVStream. PlanSolutionChart turns those values into a plan that the
// host opens as a window. The host's parameters are saved before the first pass and restored after
// the last.
const char* const kSolutionChartNames[SOLUTION_CHART_TYPES] = {
    "BAR", "BUBBLE", "CONTOUR", "CURVE", "HISTO", "LINE", "NETARC", "NETNODE", "PIE", "RADAR", "SCATTER", "SURFACE"};

// The chart document numbers its types with gaps, so the dialog's position cannot be used
// directly: HISTO is 4 in the dialog and 5 in the document, SURFACE 11 and 14. A position out of
// range falls back to 0, the bar chart.
int ChartDocumentType(int chartType) {
    static const int kDocumentType[SOLUTION_CHART_TYPES] = {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 14};
    return chartType >= 0 && chartType < SOLUTION_CHART_TYPES ? kDocumentType[chartType] : 0;
}

// The sign of an infinite bound is not shown, because the field it stands in already tells lower
// from upper.
std::string BoundText(double bound) {
    if (std::isinf(bound)) return "None";
    char text[64];
    std::snprintf(text, sizeof text, "%g", bound);
    return text;
}

namespace {

// Only blanks are removed; tabs and other white space stay.
std::string Trimmed(const std::string& s) {
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// Changes only the letters a to z, so the bytes of UTF-8 characters pass through unharmed.
std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Leading blanks dropped, every run of blanks made one.
std::string CompressBlanks(const std::string& s) {
    std::string out;
    for (char c : s) {
        // A run at the end leaves one blank, as nothing is trimmed there.
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += c;
    }
    return out;
}

std::vector<std::string> Words(const std::string& s) {
    std::vector<std::string> words;
    std::string w;
    // The extra blank ends the last word, so it is stored by the same branch as the others.
    for (char c : s + " ") {
        if (c == ' ') {
            if (!w.empty()) words.push_back(w);
            w.clear();
        } else {
            w += c;
        }
    }
    return words;
}

// Splits at ':' into trimmed parts, at most `limit` of them.
std::vector<std::string> SplitColons(const std::string& s, size_t limit) {
    std::vector<std::string> parts;
    if (Trimmed(s).empty()) return parts;
    size_t start = 0;
    // Empty parts between colons are kept, so later labels hold their positions: "Low::High" gives
    // Low, an empty part and High. With a limit of 2, High is dropped.
    while (parts.size() < limit) {
        const size_t colon = s.find(':', start);
        parts.push_back(Trimmed(s.substr(start, colon == std::string::npos ? std::string::npos : colon - start)));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return parts;
}

// A bound field: empty or None gives no bound; else a number with nothing after it.
bool ReadBound(const std::string& text, double none, double& bound) {
    // The caller chooses what no bound means: minus infinity for the lower field, plus infinity
    // for the upper. On failure the bound is left untouched.
    if (Trimmed(text).empty() || IsNoneText(Trimmed(text))) {
        bound = none;
        return true;
    }
    int isNone = 0, error = 0;
    const double v = ParseRealField(text, isNone, error);
    if (error != 0 || isNone != 0) return false;
    bound = v;
    return true;
}

// A bin count: a decimal integer, not negative, with nothing after it.
bool ReadBins(const std::string& text, int& bins) {
    std::string t = text;
    const size_t a = t.find_first_not_of(' ');
    t = a == std::string::npos ? "" : t.substr(a);
    if (!t.empty() && t[0] == '+') t.erase(0, 1);
    if (t.empty()) return false;
    long long v = 0;
    for (char c : t) {
        // Blanks before the number were skipped, but one after it is refused here, as are a minus
        // sign and a second plus.
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
        // Testing after every digit keeps the running value small enough that it cannot overflow,
        // however long the text. 2147483647 is accepted and 2147483648 refused.
        if (v > INT_MAX) return false;
    }
    bins = static_cast<int>(v);
    return true;
}

}  // namespace

// Reads the chart fields in the order lower, upper, bins and stops at the first bad one. The
// request may then be partly updated, so callers should pass a copy, as OnOK does.
SolutionCheck AcceptSolutionRequest(SolutionRequest& request) {
    SolutionCheck check;
    // A text report uses neither bounds nor bins, so bad text in those fields does not block it.
    // The names also stay as typed in this case.
    if (request.outputType == 0) return check;
    double lower = 0, upper = 0;
    if (!ReadBound(request.lowerText, -HUGE_VAL, lower)) {
        check.ok = false;
        check.control = SOLUTION_LOWER_EDIT;
        check.message = kLowerBoundMessage;
        return check;
    }
    request.lowerBound = lower;
    request.namesText = CompressBlanks(Upper(request.namesText));
    if (!ReadBound(request.upperText, HUGE_VAL, upper)) {
        check.ok = false;
        check.control = SOLUTION_UPPER_EDIT;
        check.message = kUpperBoundMessage;
        return check;
    }
    request.upperBound = upper;
    // An empty field is valid and gives 0 bins, with binsSet left false so that the engine's
    // parameter is not overwritten.
    if (request.binsText.empty()) {
        request.bins = 0;
        return check;
    }
    int bins = 0;
    if (!ReadBins(request.binsText, bins)) {
        check.ok = false;
        check.control = SOLUTION_BINS_EDIT;
        check.message = kBinsMessage;
        return check;
    }
    request.bins = bins;
    check.binsSet = true;
    return check;
}

// Replaces the range from start to end with the entry and keeps it one blank apart from its
// neighbours. In "COST VOL" with 5 to 8 selected, PRICE gives "COST PRICE" and a caret of 10.
std::string InsertChosenName(const std::string& text, int start, int end, const std::string& entry, int& caret) {
    const size_t a = static_cast<size_t>(std::clamp(start, 0, static_cast<int>(text.size())));
    // The end is held between the start and the text length, so a reversed or overlong selection
    // cannot break the substr calls.
    const size_t b = static_cast<size_t>(std::clamp(end, static_cast<int>(a), static_cast<int>(text.size())));
    std::string result = text.substr(0, a);
    if (!result.empty() && result.back() != ' ') result += ' ';
    result += Trimmed(entry);
    caret = static_cast<int>(result.size());
    const std::string after = text.substr(b);
    if (!after.empty()) result += (after[0] == ' ' ? "" : " ") + after;
    // A lone word gets a blank after it, so the next name can follow directly. The caret was taken
    // earlier and stays before that blank.
    if (result.find(' ') == std::string::npos) result += ' ';
    return result;
}

// Brings the names into three forms: the text with its colon groups, the words of each group, and
// all words in one flat list. "COST( A, B) VOL : X" becomes the groups COST(A,B) VOL and X, and a
// flat list of three names. Blank input stands for a star.
SolutionNames NormalizeSolutionNames(const std::string& namesText) {
    SolutionNames n;
    std::string text = Trimmed(namesText).empty() ? std::string("*") : namesText;
    // A name written with blanks inside its parentheses becomes one word.
    std::string joined;
    int depth = 0;
    for (char c : text) {
        if (c == '(') ++depth;
        // A closing parenthesis without an opening one is ignored, so the depth never falls below
        // zero.
        if (c == ')' && depth > 0) --depth;
        if (c == ' ' && depth > 0) continue;
        joined += c;
    }
    std::string compressed;
    for (char c : joined)
        if (!(c == ' ' && !compressed.empty() && compressed.back() == ' ')) compressed += c;
    size_t start = 0;
    for (;;) {
        const size_t colon = compressed.find(':', start);
        const std::string group =
            compressed.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        // Blank groups are dropped, so "A::B" becomes "A:B". Text made of colons alone leaves no
        // name at all, a case BuildSolutionReport handles in its last branch.
        if (!Trimmed(group).empty()) {
            if (!n.groups.empty()) n.text += ':';
            n.text += group;
            n.groups.push_back(Words(group));
        }
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    for (const auto& g : n.groups)
        for (const std::string& w : g) {
            if (!n.flatText.empty()) n.flatText += ' ';
            n.flatText += w;
            n.flat.push_back(w);
        }
    return n;
}

// Returns 1 when the value was stored. If memory runs out, the whole list is emptied, because the
// four arrays must keep the same length, and 0 is returned. The object number stays -1 until the
// builder sets it.
int CVStream::Add(const std::string& name, double value1, double value2) {
    try {
        names_.push_back(name);
        first_.push_back(value1);
        second_.push_back(value2);
        objects_.push_back(-1);
    } catch (const std::bad_alloc&) {
        Clear();
        return 0;
    }
    return 1;
}

void CVStream::Finish() {
    if (names_.empty()) {
        Clear();
        return;
    }
    names_.shrink_to_fit();
    first_.shrink_to_fit();
    second_.shrink_to_fit();
    objects_.shrink_to_fit();
}

void CVStream::Clear() {
    // Swapping with a temporary gives the memory back, whereas clear() would keep the capacity.
    std::vector<std::string>().swap(names_);
    std::vector<double>().swap(first_);
    std::vector<double>().swap(second_);
    std::vector<int>().swap(objects_);
}

// Copies everything the chart needs into the plan, so the recorded values may be cleared as soon
// as it returns. Labels, groups, legends and title are worked out independently of each other.
SolutionChartPlan PlanSolutionChart(SolutionHost& host, const SolutionRequest& request, const SolutionNames& names,
                                    const CVStream& values, int storedNumber) {
    SolutionChartPlan p;
    const int type = request.chartType;
    p.chartType = ChartDocumentType(type);
    p.digits = host.Precision();
    p.upperBound = request.upperBound;
    p.lowerBound = request.lowerBound;
    p.threeD = request.threeD != 0;
    for (int i = 0; i < values.count(); ++i) {
        p.values.push_back(request.valueKind == 0 ? values.value1(i) : values.value2(i));
        p.objects.push_back(values.object(i));
        // The object count is the highest object number seen, so a name that yielded no values
        // still counts if a later name has some.
        p.objectCount = std::max(p.objectCount, values.object(i));
    }
    p.bins = request.bins;
    p.labelBins = request.axisMode == 0;
    const size_t valueCount = p.values.size();

    // Axis labels.
    if (request.axisMode == 0) {
        if (type == SOL_BAR || type == SOL_PIE || type == SOL_RADAR || type == SOL_LINE) {
            for (int i = 0; i < values.count(); ++i) p.labels.push_back(values.name(i));
            p.labelKind = SolutionChartPlan::LABELS_PER_VALUE;
        } else if (type == SOL_NETARC || type == SOL_NETNODE) {
            // Network charts take their names in fours, one set of labels for each four. Eight
            // names make two requests, whose labels are joined; six names give no labels.
            if (!names.flat.empty() && names.flat.size() % 4 == 0) {
                for (size_t k = 0; k < names.flat.size(); k += 4) {
                    std::vector<std::string> four(names.flat.begin() + static_cast<long>(k),
                                                  names.flat.begin() + static_cast<long>(k) + 4);
                    std::vector<std::string> labels;
                    if (host.NodeLabels(type, four, labels)) p.labels.insert(p.labels.end(), labels.begin(), labels.end());
                }
                p.labelKind = SolutionChartPlan::LABELS_PACKED;
            }
        } else if (names.groups.size() == 1 && (names.flat.size() == 2 || names.flat.size() == 3)) {
            p.labels = names.flat;
            p.labelKind = SolutionChartPlan::LABELS_OR_AXIS_TITLES;
        }
    } else if (request.axisMode == 2) {
        // Several sets may be named, and their members follow one another in that order. A word
        // that is no set adds nothing.
        for (const std::string& word : Words(request.axisNames)) {
            std::vector<std::string> members;
            if (host.SetMembers(word, members)) p.labels.insert(p.labels.end(), members.begin(), members.end());
        }
        p.labelKind = SolutionChartPlan::LABELS_OR_AXIS_TITLES;
    } else if (request.axisMode == 3) {
        // No more labels are taken than there are values.
        p.labels = SplitColons(request.axisNames, valueCount);
        if (!p.labels.empty()) p.labelKind = SolutionChartPlan::LABELS_OR_AXIS_TITLES;
    }

    // Groups: the number of names before each ':'-group, and the total.
    if (!names.flat.empty()) {
        // The names "X Y : U V W" give 0, 2, 5: each group's first position and then the total,
        // which OpenChart relies on.
        int before = 0;
        for (const auto& g : names.groups) {
            p.groupStarts.push_back(before);
            before += static_cast<int>(g.size());
        }
        if (p.groupStarts.empty()) p.groupStarts.push_back(0);
        p.groupStarts.push_back(before);
    }

    // Legends.
    if (request.legendMode == 0) {
        std::vector<std::vector<std::string>> groups = names.groups;
        // Ensures at least one legend, so the histogram branch can use the first entry without a
        // test.
        if (groups.empty()) groups.push_back(names.flat);
        for (const auto& g : groups) {
            std::string legend;
            // Charts that pair or triple their names show them as a point: X and Y on a scatter
            // chart give (X,Y). With another number of names they are simply listed.
            if ((type == SOL_SCATTER || type == SOL_CURVE) && g.size() == 2) {
                legend = "(" + g[0] + "," + g[1] + ")";
            } else if ((type == SOL_BUBBLE || type == SOL_CONTOUR || type == SOL_SURFACE) && g.size() == 3) {
                legend = "(" + g[0] + "," + g[1] + "," + g[2] + ")";
            } else {
                for (const std::string& name : g) legend += " " + name;
            }
            p.legends.push_back(legend);
        }
        if (type == SOL_HISTO) {
            char count[32];
            std::snprintf(count, sizeof count, " (N=%d)", static_cast<int>(valueCount));
            p.legends[0] = "Histogram of " + p.legends[0] + count;
        }
        p.legendsSet = true;
    } else if (request.legendMode == 2) {
        // Unlike the axis names, the whole field is taken as one set name here.
        p.legendsSet = host.SetMembers(Trimmed(request.legendNames), p.legends);
    } else if (request.legendMode == 3) {
        p.legends = SplitColons(request.legendNames, valueCount);
        p.legendsSet = !p.legends.empty();
    }

    // Title.
    if (!request.headerText.empty()) {
        p.title = request.headerText;
        p.titleSet = true;
    } else if (std::string title = host.ModelTitle(); !title.empty()) {
        p.title = title;
        p.titleSet = true;
    } else if (std::string path = host.ModelPath(); !path.empty()) {
        if (storedNumber > 0) {
            char suffix[32];
            std::snprintf(suffix, sizeof suffix, " - Solution %d", storedNumber);
            path += suffix;
        }
        p.title = path;
        p.titleSet = true;
    }
    return p;
}

// Every way out of the loop reaches RestoreParameters, so the terse setting made for charts does
// not outlast the build. Breaking off leaves the remaining solutions without a report.
void BuildSolutionReport(SolutionHost& host, SolutionRequest& request, const std::vector<int>& solutions) {
    host.SaveParameters();
    std::vector<int> passes = solutions;
    // No listed solution means one pass over the current one, marked by -1. A list of 0 and 2
    // handles the stored solutions 1 and 3, since the host counts from 1.
    if (passes.empty()) passes.push_back(-1);
    const bool chart = request.outputType != 0;
    for (int number : passes) {
        const int stored = number >= 0 ? number + 1 : 0;
        // A stored solution that cannot be made current gets no report of
        // the solution that happens to be current instead.
        if (stored > 0 && host.RestoreSolution(stored) != 0) {
            host.ShowError(FE_ERROR_GRAPHICS);
            break;
        }
        host.ChangeBusyCount(0);
        host.PushRecordBuffer();
        const SolutionNames names = NormalizeSolutionNames(request.namesText);
        request.namesText = names.text;
        if (request.headerText.empty() && !chart) host.ResultSummary();
        CVStream& values = host.Values();
        // The list belongs to the host and may still hold values from earlier use.
        values.Clear();
        if (!chart) {
            host.OutSol(names.flatText, request.nonzeroOnly != 0, request.headerText, false);
        } else {
            int isNone = 0, error = 0;
            const double number_value = names.flat.empty() ? 0.0 : ParseRealField(names.flatText, isNone, error);
            if (!names.flat.empty() && error == 0 && isNone == 0 && IsNonBlank(names.flatText)) {
                // A plain number is charted as it stands.
                values.Add("", number_value, 0.0);
                if (values.count() > 0) values.SetObject(0, 1);
            } else if (!names.flat.empty()) {
                host.SetTerseOutput();
                for (size_t k = 0; k < names.flat.size(); ++k) {
                    // Remembering the count before each call shows which values the name produced.
                    // If the first name yields three values and the second two, the object numbers
                    // are 1, 1, 1, 2, 2.
                    const int mark = values.count();
                    host.OutSol(names.flat[k], false, "", true);
                    for (int i = std::min(mark, values.count()); i < values.count(); ++i)
                        values.SetObject(i, static_cast<int>(k) + 1);
                }
                values.Finish();
            } else {
                // Reached when the text holds no names, only colons. Everything reported then
                // counts as one object.
                host.OutSol("", false, "", true);
                for (int i = 0; i < values.count(); ++i) values.SetObject(i, 1);
                values.Finish();
            }
        }
        // Closes the recording before a chart is opened. For a chart the text is thrown away, as
        // only the recorded values matter.
        host.EndRecording(!chart, stored);
        host.ChangeBusyCount(1);
        // A chart without values opens no window.
        if (chart && values.count() > 0) {
            const SolutionChartPlan plan = PlanSolutionChart(host, request, names, values, stored);
            values.Clear();
            if (!host.OpenChart(plan)) {
                host.ShowError(FE_ERROR_GRAPHICS);
                break;
            }
        }
        values.Clear();
    }
    host.RestoreParameters();
}
