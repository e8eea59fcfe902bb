/*
 * Describes the solver's option pages as tables of fields and holds the rules that move values
 * between a page's controls and the integer and real settings in CPRAXOTolerances. A field's slot
 * is the index used for its current value and its bounds, so the same few functions serve every
 * page. LoadPage turns settings into PageValues, one entry per field in the same order;
 * NormalizeAfterChange, SpinField and EnabledFields work on those values while they are edited.
 * PageDiffersFrom and FindInvalidField then compare and check them, and StorePage writes them back
 * without checking, so the check has to come first. The page table is built once and shared
 * read-only.
 */
#include "frontend/shell/options/option_rules.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "frontend/shell/front_tables.h"

namespace {

constexpr int kIntNone = -1;        // maxInt: no upper bound
constexpr double kRealNone = -1.0;  // maxReal: no upper bound

std::string upper(std::string s) {
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char can hold for bytes above 127.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string format_int(int v) { return std::to_string(v); }

// form must take exactly one double. Output longer than 63 characters would be cut, which the
// short %g forms used below do not reach.
std::string format_real(const char* form, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, form, v);
    return buf;
}

// Returned as 64 bits so that SpinStepField can compare it with a sum that may lie beyond the int
// range. Since -1 marks a missing bound, -1 itself cannot serve as a real upper limit.
int64_t upper_int(const CPRAXOTolerances& t, int slot) {
    return t.maxInt[slot] == kIntNone ? INT_MAX : t.maxInt[slot];
}

}  // namespace

// ---------------------------------------------------------------- field rules

bool IntFieldInRange(const CPRAXOTolerances& t, const std::string& text, int slot) {
    int none = 0, error = 0;
    const int v = ParseIntField(text, none, error);
    if (error) return false;
    // A minimum of 1 marks "no lower bound" here, so a slot with minimum 1 accepts 0 and negative
    // numbers down to -2147483647. Fields that really need at least 1 use IntFieldStrictlyInRange
    // instead.
    const int lower = t.minInt[slot] == 1 ? -2147483647 : t.minInt[slot];
    return v <= upper_int(t, slot) && v >= lower;
}

bool RealFieldInRange(const CPRAXOTolerances& t, const std::string& text, int slot) {
    int none = 0, error = 0;
    const double v = ParseRealField(text, none, error);
    if (error) return false;
    // The same markers as for integers, in real form: a maximum of -1.0 opens the range up to
    // 1e200 and a minimum of 1.0 opens it down to -1e200.
    const double most = t.maxReal[slot] == kRealNone ? 1e200 : t.maxReal[slot];
    const double least = t.minReal[slot] == 1.0 ? -1e200 : t.minReal[slot];
    return v <= most && v >= least;
}

// Takes the minimum literally, unlike IntFieldInRange: with a minimum of 1, the text "0" fails
// here but passes there. The maximum keeps its -1 marker.
bool IntFieldStrictlyInRange(const CPRAXOTolerances& t, const std::string& text, int slot) {
    int none = 0, error = 0;
    const int v = ParseIntField(text, none, error);
    return error == 0 && v >= t.minInt[slot] && v <= upper_int(t, slot);
}

// Returns the thread count, 0 for the "max" words, or -1 when the text is unreadable or outside
// the slot's bounds. Callers test only for a negative result.
int ThreadCountFromText(const CPRAXOTolerances& t, const std::string& text) {
    int64_t value = -1;
    const char* s = text.c_str();
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would make
    // a good number look bad.
    errno = 0;
    const long long v = std::strtoll(s, &end, 10);
    // The whole text must be a number: "8" gives 8, while "8x" stops before the end and falls to
    // the word test, where it yields -1. Numbers outside the int range go the same way, which
    // keeps the final cast exact.
    if (!text.empty() && end != s && *end == '\0' && errno != ERANGE && v >= INT_MIN && v <= INT_MAX) {
        value = v;
    } else {
        const std::string head = upper(text.substr(0, 3));
        // Only the first three letters count, in either case, so "m", "Max" and "Max Available"
        // all give 0, while "mx" gives -1.
        value = (head == "M" || head == "MA" || head == "MAX") ? 0 : -1;
    }
    if (value < 0) return -1;
    // The bounds apply to the words too: a minimum above 0 would refuse "Max".
    if (value < t.minInt[SLOT_NTHRDS]) return -1;
    if (t.maxInt[SLOT_NTHRDS] != kIntNone && value > t.maxInt[SLOT_NTHRDS]) return -1;
    return static_cast<int>(value);
}

// A hurdle uses both arrays at one slot: currentInt says whether it is set and currentReal holds
// its value. This keeps a hurdle of 0 apart from no hurdle.
std::string HurdleText(const CPRAXOTolerances& t, int slot) {
    return t.currentInt[slot] == 0 ? NONE_TEXT : format_real("%g", t.currentReal[slot]);
}

// Expects text that has already been checked, because the parse error is not looked at. Clearing
// the hurdle also resets the real value, so no old number stays behind the cleared flag.
void StoreHurdle(CPRAXOTolerances& t, int slot, const std::string& text) {
    if (IsNoneText(text)) {
        t.currentInt[slot] = 0;
        t.currentReal[slot] = 0.0;
        return;
    }
    int none = 0, error = 0;
    t.currentInt[slot] = 1;
    t.currentReal[slot] = ParseRealField(text, none, error);
}

bool HurdleDiffers(const CPRAXOTolerances& t, int slot, const std::string& text) {
    if (IsNoneText(text)) return t.currentInt[slot] != 0;
    int none = 0, error = 0;
    const double v = ParseRealField(text, none, error);
    // Text that cannot be read counts as a difference.
    return error != 0 || RealsDiffer(t.currentReal[slot], v) != 0;
}

// Matches the whole name without regard to case and leaves value untouched when nothing matches,
// so callers must test the result before using it.
bool ValueOfName(const std::vector<NamedValue>& names, const std::string& text, int& value) {
    const std::string u = upper(text);
    for (const NamedValue& n : names)
        if (u == upper(n.name)) {
            value = n.value;
            return true;
        }
    return false;
}

// The inverse of ValueOfName. A value without a name is shown as its number: with kBlockNames, 0
// gives "Off" and 5 gives "5".
std::string NamedValueText(const std::vector<NamedValue>& names, int value) {
    for (const NamedValue& n : names)
        if (n.value == value) return n.name;
    return format_int(value);
}

bool SpinStepField(const CPRAXOTolerances& saved, std::string& text, int delta, int slot, int noneValue,
                  bool threadsRule) {
    int none = 0, error = 0;
    int64_t old = ParseIntField(text, none, error);
    // "None" needs a number to step from. With a none value of 0, one step up gives 1; without a
    // none value the start is so low that the clamp below lifts the result to the slot's minimum.
    if (none) old = noneValue != NO_NONE_VALUE ? noneValue : -2147483647;
    // For the thread field, text such as "Max Available" is read by the thread rule as 0 and can
    // be stepped from there. Other unreadable text is left as it is.
    if (error) {
        if (!threadsRule) return false;
        old = ThreadCountFromText(saved, text);
        if (old < 0) return false;
    }
    // Added in 64 bits: 2147483647 plus 1 becomes 2147483648 and is clamped back, where an int
    // would overflow.
    int64_t next = old + delta;
    // The bounds are taken from the saved settings. A typed value beyond them is pulled in by the
    // first step: with a maximum of 10, "50" stepped down by 1 becomes 49 and then 10. The minimum
    // is applied last, and literally, without the "1 means no bound" reading of IntFieldInRange.
    next = std::min(next, upper_int(saved, slot));
    next = std::max<int64_t>(next, saved.minInt[slot]);
    // At a bound nothing moves, and the text keeps its present form.
    if (next == old) return false;
    // Stepping onto the none value shows the word instead of the number: with a none value of 0,
    // one step down from 1 gives the None text.
    text = next == noneValue ? std::string(NONE_TEXT) : format_int(static_cast<int>(next));
    return true;
}

// ---------------------------------------------------------------- page tables

OptionField CheckField(int id, int slot, const char* caption) {
    // The common base of the four builders: the others start from this field and overwrite the
    // kind, so anything set here reaches all of them.
    OptionField f;
    f.id = id;
    f.kind = FieldKind::Check;
    f.slot = slot;
    f.caption = caption;
    return f;
}

OptionField ComboField(int id, int slot, const char* caption, std::vector<const char*> items) {
    // The position of an item in the list decides the stored value (see item_value), so inserting
    // or reordering items changes what existing settings mean.
    OptionField f = CheckField(id, slot, caption);
    f.kind = FieldKind::Combo;
    f.items = std::move(items);
    return f;
}

OptionField RadioField(int id, int slot, const char* caption, std::vector<const char*> items) {
    OptionField f = ComboField(id, slot, caption, std::move(items));
    f.kind = FieldKind::Radio;
    return f;
}

OptionField EditField(int id, int slot, const char* caption, TextRule rule) {
    OptionField f = CheckField(id, slot, caption);
    f.kind = FieldKind::Edit;
    f.rule = rule;
    // Text fields are range-checked unless the table says otherwise with Checked. The check also
    // runs only for controls named in the page's check order.
    f.check = FieldCheck::InRange;
    return f;
}

// Gives the position in fields, which is also the position in PageValues, or -1. The search has to
// stay within one page because control numbers repeat between pages: 1166 occurs in General,
// Linear and Generator.
int OptionPage::Find(int control) const {
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].id == control) return static_cast<int>(i);
    return -1;
}

namespace {

using R = TextRule;

// Names for special values of text fields. Each list is used in both directions, by ValueOfName
// when reading and by NamedValueText when showing, so a value should appear only once in a list.
const std::vector<NamedValue> kRefactorNames = {{"Solver Decides", 0}};
const std::vector<NamedValue> kBlockNames = {{"Row Names", -1}, {"Off", 0}, {"Specified", 1}};
const std::vector<NamedValue> kAttemptNames = {{"Solver Decides", 0}, {"Off", 1}};
const std::vector<NamedValue> kScenarioNames = {{"None", -1}};
const std::vector<const char*> kLpSolvers = {"Solver Decides", "Primal", "Dual", "Barrier"};
const std::vector<const char*> kIpLpSolvers = {"PRAXO Decides", "Primal", "Dual", "Barrier"};
// Used with an offset of 1, so Primal1 is stored as 1 and Primal2 as 4. The first core has its own
// list without Primal2.
const std::vector<const char*> kCoreSolvers = {"Primal1", "Dual", "Barrier", "Primal2"};

// The pages must be added in the order of the PageId enumerators, since GetOptionPage uses the id
// as an index. The list that closes each page names the controls in the order FindInvalidField
// checks them.
std::vector<OptionPage> build_pages() {
    std::vector<OptionPage> pages;
    // The file format is the one field with an explicit value list: the first item stores 1, the
    // second 0 and the third 2, and a stored value outside these selects the third. Delay is
    // neither range-checked nor listed in the check order.
    pages.push_back({PageId::Interface, "Interface", 158,
        {
            CheckField(1003, 33, "Errors in Dialogs").Group(""),
            CheckField(1105, 93, "Fill Out Ranges"),
            CheckField(1094, 24, "Splash Screen"),
            CheckField(1097, 28, "Status Bar"),
            CheckField(1092, 23, "Status Window"),
            CheckField(1098, 30, "Toolbar"),
            ComboField(1104, 22, "Output Level:", {"Verbose", "Terse", "Errors Only", "Nothing"}),
            RadioField(1001, 29, "&File Format:", {"px4 (extended)", "prx (text only)", "ktx (KORVA)"})
                .Values({1, 0, 2}).Fallback(2),
            EditField(1194, 66, "Line Limit:", R::Int).Digits().Group("&Syntax Coloring"),
            EditField(1195, 67, "Delay:", R::Int).Digits().Checked(FieldCheck::None),
            CheckField(1099, 68, "Paren Match"),
            EditField(1172, 50, "Show as 0:", R::RealNoneZero).Group("Solution &Display:"),
            EditField(1173, 117, "Precision:", R::Int).Spin(1113),
            CheckField(1096, 25, "Send Reports to Command Window").Group("&Command Window:"),
            CheckField(1089, 32, "Echo Input"),
            EditField(1070, 26, "Maximum:", R::Int).Spin(1112).Group("Line Count Limits:"),
            EditField(1076, 27, "Minimum:", R::Int).Spin(1009),
            EditField(1081, 20, "Length:", R::IntNoneZero).Spin(1011, 0).Group("Page Size Limits:"),
            EditField(1086, 21, "Width:", R::IntNoneZero).Spin(1013),
        },
        {1081, 1086, 1173, 1070, 1076, 1194, 1172}});
    // Fifteen items used with an offset of 1, so that the caption's number is the stored value:
    // "1-Min" stores 1 and "15-Max", at index 14, stores 15.
    std::vector<const char*> levels = {"1-Min"};
    static const char* const kLevelNumbers[] = {"2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14"};
    for (const char* n : kLevelNumbers) levels.push_back(n);
    levels.push_back("15-Max");
    // Mode has an offset of -1, so "Solver Decides" stores -1, "Off in Solver" 0 and "Prefer
    // Parallel" 1. Threads needs its own check because its text may be a word that stands for 0.
    pages.push_back({PageId::General, "General Solver", 1542,
        {
            EditField(1072, 124, "Threads:", R::Threads).Spin(1113, 0).Checked(FieldCheck::Threads)
                .Group("&Multithreading:"),
            ComboField(1171, 125, "Mode:", {"Solver Decides", "Off in Solver", "Prefer Parallel", "Paralllel Only",
                                            "Prefer Concurrent", "Concurrent Only"}).Offset(-1),
            EditField(1071, 8, "Iterations:", R::IntNoneZero).Spin(1110, 0).Group("&Runtime Limits:"),
            EditField(1077, 9, "Time (sec):", R::IntNoneZero).Spin(1111, 0),
            ComboField(1226, 94, "Output Level:", levels).Offset(1).Group("&Debugger:"),
            ComboField(1166, 88, "Cold Start Solver:", kLpSolvers),
            ComboField(1167, 89, "Warm Start Solver:", kLpSolvers),
            EditField(1078, 102, "Time (sec):", R::IntNoneZero).Spin(1112, 0).Group("@&SOLVE Time Limit:"),
            CheckField(1169, 101, "Kill scripts on limit"),
            EditField(1241, 109, "", R::Real).Group("Scaling Warning &Threshold:"),
            ComboField(1164, 45, "", {"None", "Prices", "Prices & Ranges", "Prices, Opt Only"})
                .Group("Dua&l Computations:"),
            EditField(1275, 129, "", R::Real8).Group("Default Starting &Point:"),
            EditField(1073, 131, "", R::IntNoneZero).Spin(1114, 0).Group("Sol&ver Log Level:"),
            CheckField(1168, 99, "Variables assumed &non-negative").Group(""),
            CheckField(1165, 46, "Use R/C format names for MPS I/O"),
            CheckField(1170, 128, "Favor reproducibility"),
        },
        {1071, 1077, 1073, 1072, 1078, 1241, 1275}});
    // Controls 1165, 1166, 1171, 1168 and 1169 are also named in EnabledFields, which ties the
    // four core choices to the number of cores; renumbering them here means changing them there.
    // The core count has an offset of 1, so "Off" stores 1 and "2" stores 2.
    pages.push_back({PageId::Linear, "Linear Solver", 160,
        {
            ComboField(1159, 40, "", {"Solver Decides", "Primal Simplex", "Dual Simplex", "Barrier"}).Group("&Method:"),
            ComboField(1160, 41, "", {"Off", "On", "Solver Decides"}).Group("Model &Reduction:"),
            EditField(1079, 0, "", R::Real).Group("&Initial Linear Feasibility Tol:"),
            EditField(1069, 1, "", R::Real).Group("&Final Linear Feasibility Tol:"),
            ComboField(1162, 43, "Primal Solver:", {"Solver Decides", "Devex", "Partial"}).Group("&Pricing Strategies:"),
            ComboField(1163, 44, "Dual Solver:", {"Solver Decides", "Dantzig", "Steepest-edge", "Devex", "Approx Devex"}),
            ComboField(1165, 104, "Cores to Use:", {"Off", "2", "3", "4"}).Offset(1).Group("Multi-&Core:"),
            ComboField(1166, 105, "Core 1:", {"Primal1", "Dual", "Barrier"}).Offset(1),
            ComboField(1171, 106, "Core 2:", kCoreSolvers).Offset(1),
            ComboField(1168, 107, "Core 3:", kCoreSolvers).Offset(1),
            ComboField(1169, 108, "Core 4:", kCoreSolvers).Offset(1),
            EditField(1080, 97, "", R::Real).Group("&Linear Optimality Tolerance:"),
            EditField(1081, 110, "", R::Named).Names(kRefactorNames, NameSwap::AfterSpin).Spin(1239)
                .Group("&Basis Refactor Frequency:"),
            CheckField(1227, 91, "&Barrier Crossover").Group(""),
            CheckField(1164, 78, "Matrix D&ecomposition"),
            CheckField(1161, 42, "&Scale Model"),
        },
        {1069, 1079, 1080, 1081}});
    // The check order is not the display order: the final tolerance is checked before the initial
    // one, which decides the field reported when both are bad. The solver version has an offset of
    // 3, so its two items store 3 and 4.
    pages.push_back({PageId::Nonlinear, "Nonlinear Solver", 161,
        {
            EditField(1099, 2, "", R::Real).Group("&Initial Nonl Feasibility Tol:"),
            EditField(1100, 3, "", R::Real).Group("&Final Nonl Feasibility Tol:"),
            EditField(1074, 5, "", R::Real).Group("&Nonlinear Optimality Tol:"),
            EditField(1084, 6, "", R::Int).Spin(1007).Group("S&low Progress Iteration Limit:"),
            ComboField(1215, 7, "First Order:", {"Solver Decides", "Backward Analytical", "Forward Analytical",
                                                 "Central Differences", "Forward Differences"}).Group("&Derivatives:"),
            CheckField(1231, 98, "Use Second Order"),
            CheckField(1144, 36, "Crash Initial Solution 1").Group("&Strategies:"),
            CheckField(1147, 90, "Crash Initial Solution 2"),
            CheckField(1146, 70, "Quadratic Recognition"),
            CheckField(1150, 38, "Selective Constraint Eval"),
            CheckField(1145, 37, "SLP Directions"),
            CheckField(1151, 122, "SLP Solver"),
            CheckField(1143, 35, "Steepest Edge"),
            ComboField(1216, 87, "NLP Solver Version:", {"Ver 3.0", "Ver. 4.0"}).Offset(3).Group(""),
        },
        {1100, 1099, 1074, 1084}});
    // The lists here have no offset, so the index itself is stored. The probing captions rely on
    // it: "1 - None" sits at index 1 and "7 - Highest" at index 7, after "Solver Decides" at 0.
    pages.push_back({PageId::Presolve, "Integer Pre-Solver", 201,
        {
            EditField(1186, 14, "Level:", R::Int).Spin(1190).Group("&Heuristics"),
            ComboField(1196, 119, "Cutoff Criterion:", {"Solver Decides", "Time", "Iterations"}),
            EditField(1192, 77, "Min Seconds:", R::Int).Spin(1193),
            ComboField(1174, 12, "Application:", {"Root Only", "All Nodes", "Solver Decides"}).Group("Constraint &Cuts:"),
            EditField(1175, 55, "Relative Limit:", R::Real),
            EditField(1173, 54, "Root:", R::Int).Spin(1189).Group("&Max Passes:"),
            EditField(1194, 76, "Tree:", R::Int).Spin(1195),
            CheckField(1188, 75, "Basis").Group("&Types:"),
            CheckField(1176, 64, "Coefficient Reduction"),
            CheckField(1177, 60, "Disaggregation"),
            CheckField(1178, 57, "Flow Cover"),
            CheckField(1180, 65, "GCD"),
            CheckField(1179, 63, "Gomory"),
            CheckField(1181, 56, "GUB"),
            CheckField(1182, 61, "Knapsack Cover"),
            CheckField(1183, 62, "Lattice"),
            CheckField(1184, 58, "Lifting"),
            CheckField(1191, 10, "Objective"),
            CheckField(1185, 59, "Plant Location"),
            ComboField(1187, 39, "", {"Solver Decides", "1 - None", "2 - Lowest", "3", "4", "5", "6", "7 - Highest"})
                .Group("&Probing Level:"),
        },
        {1173, 1194, 1192, 1186, 1175}});
    // EnabledFields reads the Blocks text (1079) to decide whether the heuristic list (1274) can
    // be used. That list stores 1 or 2 through its offset.
    pages.push_back({PageId::Integer, "Integer Solver", 162,
        {
            ComboField(1159, 48, "Direction:", {"Both", "Up", "Down"}).Group("&Branching:"),
            ComboField(1160, 49, "Priority:", {"PRAXO Decides", "Binary"}),
            EditField(1086, 13, "Absolute Integrality:", R::RealNoneZero).Group("&Integrality:"),
            EditField(1085, 4, "Relative Integrality:", R::Real),
            EditField(1088, 100, "BigM Threshold:", R::Real),
            ComboField(1161, 52, "Warm Start:", kIpLpSolvers).Group("&LP Solver:"),
            ComboField(1162, 53, "Cold Start:", kIpLpSolvers),
            EditField(1087, 16, "Absolute:", R::Real).Group("O&ptimality:"),
            EditField(1080, 17, "Relative:", R::Real),
            EditField(1077, 18, "Time to Relative:", R::Int),
            EditField(1075, 15, "Hurdle:", R::Hurdle).Group("&Tolerances:"),
            ComboField(1163, 19, "Node Selection:", {"PRAXO Decides", "Depth First", "Worst Bound", "Best Bound"}),
            EditField(1076, 51, "Strong Branch:", R::Int),
            // The number and the blocks are checked like the other fields: the
            // number at least 1, the blocks (after their names) at least -1.
            EditField(1078, 103, "Number:", R::Int).Spin(1238).Checked(FieldCheck::Strict).Group("&K-Best Solutions:"),
            EditField(1079, 126, "Blocks:", R::Named).Names(kBlockNames).Spin(1239).Checked(FieldCheck::Strict)
                .Group("Branch-and-Price Solver:"),
            ComboField(1274, 127, "Heuristic:", {"GP1", "GP2"}).Offset(1),
        },
        {1075, 1087, 1080, 1085, 1086, 1088, 1077, 1076, 1078, 1079}});
    // For the attempts, 0 and 1 are shown as names and larger values as numbers, so stepping up
    // from "Off" gives "2" where the bounds allow it. The upper bound's value and its application
    // are separate settings.
    pages.push_back({PageId::Global, "Global Solver", 205,
        {
            CheckField(1207, 71, "Use Global Solver").Group("&Global Solver Options:"),
            EditField(1210, 81, "Value:", R::Real).Group("Variable Upper Bound:"),
            ComboField(1211, 82, "Application:", {"None", "All", "Selected"}),
            EditField(1208, 79, "Optimality:", R::Real).Group("Tolerances:"),
            EditField(1209, 80, "Delta:", R::Real),
            ComboField(1212, 83, "Branching:", {"Abs Width", "Local Width", "Global Width", "Global Dist",
                                                "Abs Violation", "Rel Violation"}).Group("Strategies:"),
            ComboField(1213, 84, "Box Selection:", {"Depth First", "Worst Bound"}),
            ComboField(1214, 85, "Reformulation:", {"None", "Low", "Medium", "High"}),
            EditField(1206, 69, "Attempts:", R::Named).Names(kAttemptNames).Spin(1199).Group("&Multistart Solver:"),
            EditField(1278, 130, "Multistart Hurdle:", R::Hurdle),
        },
        {1206, 1278, 1210, 1208, 1209}});
    // The memory limit shows any stored value of 0 or less as None, and stepping down from 1
    // arrives at None because the spin's none value is 0.
    pages.push_back({PageId::Generator, "Model Generator", 211,
        {
            EditField(1082, 11, "", R::IntNoneZero).Spin(1109, 0).Group("Generator &Memory Limit (MB):"),
            RadioField(1222, 95, "Unary Minus &Priority:", {"Low", "High"}),
            ComboField(1167, 86, "", {"None", "Always", "Always, but linear only with global and multi",
                                      "Linear rows only"}).Group("Fi&xed Var Reduction:"),
            ComboField(1166, 47, "", {"Only when text changes", "When text changes or with external references",
                                      "Always"}).Group("Mod&el Regeneration:"),
            ComboField(1201, 72, "&Degree:", {"Solver Decides", "None", "Math Only", "Math and Logical"})
                .Group("Lineari&zation:"),
            EditField(1202, 73, "&Big M:", R::Real),
            EditField(1203, 74, "Delt&a:", R::Real),
            CheckField(1220, 34, "Allow &unrestricted use of primitive set member names").Group(""),
            CheckField(1224, 96, "Assume model is &linear"),
            CheckField(1091, 31, "Check for duplicate &names in data and model"),
            CheckField(1170, 123, "Enforce bounds in CALC and DATA"),
            CheckField(1169, 118, "Loop optimization"),
            CheckField(1168, 92, "Minimize memor&y usage"),
        },
        {1082, 1202, 1203}});
    // The scenario limit uses a name for -1 rather than the rule that turns 0 into None, so 0
    // remains a number of its own here.
    pages.push_back({PageId::SP, "SP Solver", 1544,
        {
            EditField(1241, 111, "Default Sample Size/Stage:", R::Int).Spin(1242).Group("Sampling"),
            EditField(1244, 113, "Random Generator Seed:", R::Int).Spin(1245),
            CheckField(1243, 112, "Sample Continuous Only"),
            // The engine also knows the methods 3 and 4: they show by number.
            ComboField(1249, 114, "SP Solver Method:",
                       {"Solver Decides", "Deterministic Equivalent", "Nested Benders", "3", "4"}).Group(""),
            EditField(1246, 116, "Max Scenarios Limit:", R::Named).Names(kScenarioNames).Spin(1247),
            EditField(1248, 121, "Big M Coefficient:", R::Real),
            CheckField(1240, 115, "Calculate all expected value statistics"),
            CheckField(1250, 132, "Show scenario solution reports"),
        },
        {1241, 1244, 1246, 1248}});
    return pages;
}

int item_value(const OptionField& f, int index) {
    // index must be a real item: -1, meaning no choice, would become a huge position after the
    // cast. Callers test for it first. An explicit value list takes precedence over the offset.
    if (!f.itemValues.empty()) return f.itemValues[static_cast<size_t>(index)];
    return index + f.offset;
}

// The inverse of item_value. When a stored value has no item, the fallback is selected, and
// PageDiffersFrom then sees a difference if that item's value is not the stored one.
int item_index(const OptionField& f, int value) {
    for (int i = 0; i < static_cast<int>(f.items.size()); ++i)
        if (item_value(f, i) == value) return i;
    return f.fallbackIndex;
}

// Hurdle is left out on purpose of the callers' branching: it also writes the integer flag, so
// they handle it before or beside this test.
bool is_real_rule(TextRule r) { return r == R::Real || r == R::Real8 || r == R::RealNoneZero; }

// The integer a text field stores; error set when it cannot be read.
int text_int_value(const OptionField& f, const CPRAXOTolerances& t, const std::string& text, int& error) {
    // Names are tried before numbers, so "Off" in a named field never reaches the number parser.
    // For threads the result may be -1 with error set, and a caller that ignores error would store
    // that -1.
    error = 0;
    int v = 0;
    if (f.rule == R::Named && ValueOfName(f.names, text, v)) return v;
    if (f.rule == R::Threads) {
        v = ThreadCountFromText(t, text);
        error = v < 0 ? 1 : 0;
        return v;
    }
    int none = 0;
    return ParseIntField(text, none, error);
}

// Reads both arrays at the slot and lets the rule decide which one counts. The texts are chosen so
// that the reading side understands them again.
std::string load_text(const OptionField& f, const CPRAXOTolerances& t) {
    const int i = t.currentInt[f.slot];
    const double r = t.currentReal[f.slot];
    switch (f.rule) {
    case R::Int: return format_int(i);
    case R::IntNoneZero: return i <= 0 ? std::string(NONE_TEXT) : format_int(i);
    case R::Real: return format_real("%g", r);
    // Eight significant digits instead of the six of plain %g: 1234567 stays "1234567" here, where
    // %g would give "1.23457e+06".
    case R::Real8: return format_real("%.8g", r);
    case R::RealNoneZero: return r == 0.0 ? std::string(NONE_TEXT) : format_real("%g", r);
    // ThreadCountFromText reads this text back as 0 because it starts with "Max".
    case R::Threads: return i == 0 ? std::string("Max Available") : format_int(i);
    case R::Hurdle: return HurdleText(t, f.slot);
    case R::Named: return NamedValueText(f.names, i);
    case R::None: break;
    }
    return "";
}

}  // namespace

const std::vector<OptionPage>& OptionPages() {
    // Built on the first call and kept for the rest of the run, so references to pages and fields
    // stay valid.
    static const std::vector<OptionPage> pages = build_pages();
    return pages;
}

// Has no range check: id must be a page that build_pages adds, at the position equal to its
// enumerator.
const OptionPage& GetOptionPage(PageId id) { return OptionPages()[static_cast<size_t>(id)]; }

const PageId APPLY_ORDER[PAGE_COUNT] = {PageId::SP,        PageId::Interface, PageId::General,
                                        PageId::Generator, PageId::Linear,    PageId::Integer,
                                        PageId::Nonlinear, PageId::Presolve,  PageId::Global};
// Differs from APPLY_ORDER only in that Nonlinear comes before Integer. Both orders name each of
// the nine pages once, so a new page has to be added to both.
const PageId DEFAULT_ORDER[PAGE_COUNT] = {PageId::SP,        PageId::Interface, PageId::General,
                                          PageId::Generator, PageId::Linear,    PageId::Nonlinear,
                                          PageId::Integer,   PageId::Presolve,  PageId::Global};

PageValues LoadPage(const OptionPage& page, const CPRAXOTolerances& t) {
    // One entry per field at the same index. The other page functions index v by field position
    // without checking its size, so values must be used with the page they were loaded from.
    PageValues v(page.fields.size());
    for (size_t k = 0; k < page.fields.size(); ++k) {
        const OptionField& f = page.fields[k];
        switch (f.kind) {
        // Any nonzero setting shows as checked.
        case FieldKind::Check: v[k].index = t.currentInt[f.slot] != 0 ? 1 : 0; break;
        case FieldKind::Combo:
        case FieldKind::Radio: v[k].index = item_index(f, t.currentInt[f.slot]); break;
        case FieldKind::Edit: v[k].text = load_text(f, t); break;
        }
    }
    return v;
}

// Compares the values that would be stored, not the texts, so different spellings of one number
// are equal. Text that cannot be read counts as a difference, and the first difference ends the
// search.
bool PageDiffersFrom(const OptionPage& page, const PageValues& v, const CPRAXOTolerances& t) {
    for (size_t k = 0; k < page.fields.size(); ++k) {
        const OptionField& f = page.fields[k];
        const int current = t.currentInt[f.slot];
        switch (f.kind) {
        case FieldKind::Check:
            if (v[k].index != current) return true;
            break;
        case FieldKind::Combo:
        case FieldKind::Radio:
            // No item chosen stores nothing.
            if (v[k].index >= 0 && item_value(f, v[k].index) != current) return true;
            break;
        case FieldKind::Edit: {
            if (f.rule == R::Hurdle) {
                if (HurdleDiffers(t, f.slot, v[k].text)) return true;
            } else if (is_real_rule(f.rule)) {
                int none = 0, error = 0;
                const double r = ParseRealField(v[k].text, none, error);
                if (error || RealsDiffer(t.currentReal[f.slot], r)) return true;
            } else {
                int error = 0;
                const int i = text_int_value(f, t, v[k].text, error);
                if (error || i != current) return true;
            }
            break;
        }
        }
    }
    return false;
}

// Returns the position in fields of the first bad field, not its control number, or -1 when all
// listed fields pass. Only controls in checkOrder are looked at.
int FindInvalidField(const OptionPage& page, const PageValues& v, const CPRAXOTolerances& t) {
    for (int control : page.checkOrder) {
        const int k = page.Find(control);
        if (k < 0) continue;
        const OptionField& f = page.fields[static_cast<size_t>(k)];
        const std::string& text = v[static_cast<size_t>(k)].text;
        bool ok = true;
        int named = 0;
        switch (f.check) {
        case FieldCheck::None: break;
        case FieldCheck::Threads: ok = ThreadCountFromText(t, text) >= 0; break;
        case FieldCheck::InRange:
            // A recognised name is accepted without a range test, since the name itself vouches
            // for its value.
            if (f.rule == R::Named && ValueOfName(f.names, text, named)) break;
            ok = (is_real_rule(f.rule) || f.rule == R::Hurdle) ? RealFieldInRange(t, text, f.slot)
                                                                : IntFieldInRange(t, text, f.slot);
            break;
        case FieldCheck::Strict:
            if (f.rule == R::Named && ValueOfName(f.names, text, named)) {
                // With the strict check even a named value must reach the minimum: "Row Names"
                // stands for -1 and passes only if the slot's minimum is -1 or lower.
                ok = named >= t.minInt[f.slot];
                break;
            }
            ok = IntFieldStrictlyInRange(t, text, f.slot);
            break;
        }
        if (!ok) return k;
    }
    return -1;
}

// Call this only after FindInvalidField has returned -1: parse errors are ignored here, and
// unreadable text would overwrite the setting with whatever the parser returned.
void StorePage(const OptionPage& page, const PageValues& v, CPRAXOTolerances& t) {
    for (size_t k = 0; k < page.fields.size(); ++k) {
        const OptionField& f = page.fields[k];
        switch (f.kind) {
        case FieldKind::Check: t.currentInt[f.slot] = v[k].index; break;
        case FieldKind::Combo:
        case FieldKind::Radio:
            // With no item chosen the setting keeps its value.
            if (v[k].index >= 0) t.currentInt[f.slot] = item_value(f, v[k].index);
            break;
        case FieldKind::Edit:
            if (f.rule == R::Hurdle) {
                StoreHurdle(t, f.slot, v[k].text);
            } else if (is_real_rule(f.rule)) {
                int none = 0, error = 0;
                t.currentReal[f.slot] = ParseRealField(v[k].text, none, error);
            } else {
                int error = 0;
                t.currentInt[f.slot] = text_int_value(f, t, v[k].text, error);
            }
            break;
        }
    }
}

// Replaces typed text by its display form and returns true when a text was rewritten, which tells
// the caller that the control no longer matches v.
bool NormalizeAfterChange(const OptionPage& page, PageValues& v) {
    bool changed = false;
    for (size_t k = 0; k < page.fields.size(); ++k) {
        const OptionField& f = page.fields[k];
        std::string& text = v[k].text;
        if (f.rule == R::Threads && upper(text) == "NONE") {
            text = "Max Available";
            changed = true;
        }
        // Fields with the AfterSpin swap are passed over, so a number typed there stays a number
        // until SpinField turns it into a name.
        if (f.rule == R::Named && f.swap == NameSwap::OnChange) {
            for (const NamedValue& n : f.names)
                if (text == format_int(n.value)) {
                    text = n.name;
                    changed = true;
                }
        }
    }
    return changed;
}

bool SpinField(const OptionPage& page, PageValues& v, int f, int delta, const CPRAXOTolerances& saved) {
    const OptionField& field = page.fields[static_cast<size_t>(f)];
    std::string& text = v[static_cast<size_t>(f)].text;
    const std::string before = text;
    int named = 0;
    // A name is turned into its number first so that it can be stepped, and back into a name
    // afterwards: Blocks at "Off" becomes "0", steps up to "1" and ends as "Specified" if the
    // bounds allow it.
    if (field.rule == R::Named && ValueOfName(field.names, text, named)) text = format_int(named);
    SpinStepField(saved, text, delta, field.slot, field.spinNone, field.rule == R::Threads);
    if (field.rule == R::Named) {
        int none = 0, error = 0;
        const int value = ParseIntField(text, none, error);
        if (!error && !none) {
            const std::string name = NamedValueText(field.names, value);
            // NamedValueText returns the plain number when there is no name, so the text is
            // replaced only when a name was found.
            if (name != format_int(value)) text = name;
        }
    }
    if (field.rule == R::Threads && upper(text) == "NONE") text = "Max Available";
    // Compared with the text before the name was converted, because a name at its limit goes to a
    // number and back and must count as unchanged.
    return text != before;
}

std::vector<bool> EnabledFields(const OptionPage& page, const PageValues& v) {
    std::vector<bool> on(page.fields.size(), true);
    auto set = [&](int control, bool enabled) {
        const int k = page.Find(control);
        // Controls that are not on the page are ignored.
        if (k >= 0) on[static_cast<size_t>(k)] = enabled;
    };
    if (page.id == PageId::Linear) {
        const int k = page.Find(1165);
        // This is the list index, not the stored value: "Off" is 0 and disables all four core
        // choices, "2" is 1 and enables the first two, "3" enables three and "4" all. No choice,
        // -1, acts like "Off".
        const int n = k >= 0 ? v[static_cast<size_t>(k)].index : 0;
        set(1166, n >= 1);
        set(1171, n >= 1);
        set(1168, n >= 2);
        set(1169, n >= 3);
    }
    if (page.id == PageId::Integer) {
        const int k = page.Find(1079);
        int none = 0, error = 0;
        // The text goes straight to the number parser, without a look at the field's names; the
        // heuristic list is enabled only for a number above 1 that reads without error.
        const int blocks = k >= 0 ? ParseIntField(v[static_cast<size_t>(k)].text, none, error) : 0;
        set(1274, error == 0 && blocks > 1);
    }
    return on;
}

int EffectiveMemoryLimit(const CPRAXOTolerances& t, int value) {
    // 0 or less means no limit was chosen, and the default setting applies instead.
    return value > 0 ? value : t.defaultInt[CPRAXOTolerances::SLOT_MXMEMB];
}
