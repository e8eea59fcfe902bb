// Function plots: a PROCEDURE computes a result variable from one input
// variable (curves) or two (contour, surface); the plot runs it over a
// regular grid and charts the points. Every variable the plot sets gets its
// value back when the plot ends, on every path.
#include <algorithm>
#include <new>
#include <vector>

#include "engine/compiler/ilist.h"
#include "engine/executor/exec_frame.h"
#include "engine/executor/numeric_execute.h"
#include "engine/kernel/block_elements.h"
#include "engine/reports/chart_builder.h"
#include "engine/reports/chart_parts.h"

namespace {

using namespace chart;

constexpr int32_t kPlotMisfit = 110;       // message 331
constexpr int32_t kPlotCallFailed = 108;   // message 329
constexpr int32_t kPlotNoMemory = RUN_OUT_OF_MEMORY;
constexpr int32_t kCurvePoints = 1000;
// A contour or surface therefore runs the procedure up to 400 * 400 = 160,000 times.
constexpr int32_t kGridSide = 400;
constexpr int32_t kMaxCurves = 64;

// What run() puts back for a result variable. The number itself is listed in PlotVariables, so it
// still points to the right variable after the arrays grow.
struct SavedVariable {
    int32_t variable;
    int32_t status, set;
    double value;
};

// A variable number that moves with the per-variable arrays when a run adds
// variables (those above the scalar variables shift by the growth).
struct PlotVariables {
    PRXTYPE& st;
    // Pointers to variable numbers held elsewhere. Each must stay valid as long as follow can be
    // called, and no number may be listed twice, or it would shift twice.
    std::vector<int32_t*> refs;
    // Call it after each run with the MAXVARS from before that run. With NSCLVARS 10 and a growth
    // from 50 to 60, number 30 becomes 40 while number 5 stays.
    void follow(int32_t before) {
        const int32_t delta = st.MAXVARS - before;
        if (delta == 0) return;
        for (int32_t* v : refs)
            if (*v > st.NSCLVARS) *v += delta;
    }
};

double value_of(WORKWORD* work, PRXTYPE& st, int32_t v) { return get_real(work, st, st.VARVALH, v); }
void set_value(WORKWORD* work, PRXTYPE& st, int32_t v, double x) { put_real(work, st, st.VARVALH, v, x); }

// Samples the procedure over the grid; x, y and z receive the points.
int32_t PLOT_GRID(WORKWORD* work, PRXTYPE& st, bool two_d, int32_t procedure, int32_t& xv, int32_t& yv, int32_t& zv,
                  double xlo, double xhi, double ylo, double yhi, std::vector<double>& x, std::vector<double>& y,
                  std::vector<double>& z, PlotVariables& moving) {
    // The variable numbers come in by reference because they are the same integers that moving
    // adjusts during the runs below.
    const int32_t nx = two_d ? kGridSide : kCurvePoints;
    const int32_t ny = two_d ? kGridSide : 1;
    x.assign(static_cast<size_t>(nx) * ny, 0.0);
    y.assign(x.size(), 0.0);
    if (two_d) z.assign(x.size(), 0.0);
    // These values are put back at the end, also when a run fails, so the next curve starts from
    // the same state. For a curve zv is 0 and is not touched.
    const double saved_x = value_of(work, st, xv), saved_y = value_of(work, st, yv);
    const double saved_z = two_d ? value_of(work, st, zv) : 0.0;
    // The points include both ends, so there is one step fewer than points: a curve from 0 to 999
    // has 999 steps of 1.
    const double dx = (xhi - xlo) / (nx - 1);
    const double dy = two_d ? (yhi - ylo) / (ny - 1) : 0.0;
    int32_t status = 0;
    // Starts one step early because the loop adds the step before using the value; xx does the
    // same in each row.
    double yy = ylo - dy;
    size_t p = 0;
    for (int32_t j = 1; j <= ny && status == 0; ++j) {
        if (two_d) yy += dy;
        double xx = xlo - dx;
        for (int32_t i = 1; i <= nx; ++i, ++p) {
            xx += dx;
            // The inputs are set anew for each point from xx and yy, so a procedure that changes
            // them does not disturb the grid.
            set_value(work, st, xv, xx);
            x[p] = xx;
            if (two_d) {
                set_value(work, st, yv, yy);
                y[p] = yy;
            }
            const int32_t before = st.MAXVARS;
            EVAL_ROW_NUMERIC(work, st, procedure, status);
            // This must come before any variable is read or restored, even after a failed run,
            // because the numbers may have moved.
            moving.follow(before);
            // Leaves the row; the status test in the outer loop then ends the grid.
            if (status != 0) break;
            (two_d ? z : y)[p] = value_of(work, st, two_d ? zv : yv);
        }
    }
    set_value(work, st, xv, saved_x);
    set_value(work, st, yv, saved_y);
    if (two_d) set_value(work, st, zv, saved_z);
    return status;
}

// One plot from checking the arguments to restoring the variables. run() wraps build(), which may
// return at any step, so the cleanup stands in one place. Build fills saved_ before the first run,
// and moving_ keeps those numbers current.
class Plot {
public:
    Plot(const Args& a, int32_t opcode) : a_(a), op_(opcode), work_(a.work), st_(a.st), moving_{a.st, {}} {}

    int32_t run() {
        int32_t status = 0;
        try {
            status = build();
        } catch (const std::bad_alloc&) {
            status = kPlotNoMemory;
        }
        const ChartCallbacks& c = chart_host();
        // A failed plot leaves no chart behind; after success the handle is not deleted here.
        if (status != 0 && h_ != 0) c.CHART2DELETE(&h_);
        // The numbers in saved_ have already followed any growth. The pointers in moving_ to
        // locals of build() are dead by now, so follow must not be called here.
        for (const SavedVariable& s : saved_) {
            put_int(work_, st_, st_.VARSTATH, s.variable, s.status);
            put_int(work_, st_, st_.VARSETH, s.variable, s.set);
            set_value(work_, st_, s.variable, s.value);
        }
        return status;
    }

private:
    const Args& a_;
    int32_t op_;
    WORKWORD* work_;
    PRXTYPE& st_;
    intptr_t h_ = 0;
    std::vector<SavedVariable> saved_;
    PlotVariables moving_;

    // The tag is tested first because index() does not check k, whereas tag() answers 0 outside 1
    // to n.
    bool variable(int32_t k) const { return a_.tag(k) == TAG_VARIABLE && a_.index(k) >= 1; }
    // A limit of the grid may be a number or a variable; in both cases build() takes it from the
    // argument values.
    bool bound(int32_t k) const { return a_.tag(k) == TAG_VALUE || a_.tag(k) == TAG_VARIABLE; }

    // An argument that is no variable is passed over here and refused later, when build() checks
    // it.
    void save(int32_t k) {
        if (!variable(k)) return;
        const int32_t v = a_.index(k);
        saved_.push_back({v, get_int(work_, st_, st_.VARSTATH, v), get_int(work_, st_, st_.VARSETH, v),
                          value_of(work_, st_, v)});
    }

    // Sends argument k as a title. An omitted argument sends the default text, or makes no call
    // when there is none; NONE sends an empty text where none_word allows it.
    int32_t title(int (*call)(intptr_t*, const char*, int32_t), int32_t k, const char* omitted, bool none_word) {
        const int32_t t = a_.tag(k);
        std::string text;
        if (t == TAG_TEXT) {
            text = a_.text(k);
            if (none_word && is_none(text)) text.clear();
        } else if (t == TAG_DEFAULT_ARG) {
            if (omitted == nullptr) return 0;
            text = omitted;
        } else {
            return kPlotMisfit;
        }
        return send_text(call, h_, text) == 0 ? kPlotCallFailed : 0;
    }

    int32_t build() {
        const ChartCallbacks& c = chart_host();
        const bool two_d = op_ != OP_CHARTPCURVE;
        const int32_t n = a_.n;
        int32_t curves = 1;
        if (two_d) {
            // Four titles, the procedure, a variable with two limits for each of x and y, then one
            // legend and one result make 13.
            if (n != 13) return kPlotMisfit;
        } else {
            if (n < 9) return kPlotMisfit;
            // Nine arguments make one curve, each further pair one more; an odd
            // argument left over is a curve without its result variable.
            curves = (n - 6) / 2;
            if (curves > kMaxCurves) return kPlotCallFailed;
        }
        // The results are saved before anything runs, so a variable named for two curves is saved
        // twice with the same original state. The inputs are left to PLOT_GRID, which restores
        // their values.
        if (two_d) save(13);
        else
            for (int32_t k = 9; k <= n; k += 2) save(k);
        if (c.CHART2CREATE(&h_) == 0) {
            // Keeps run() from deleting a chart that was not created.
            h_ = 0;
            return kPlotCallFailed;
        }
        const char* word = op_ == OP_CHARTPCURVE ? "CURVE" : op_ == OP_CHARTPCONTOU ? "CONTOUR" : "SURFACE";
        // The length counts the terminator: 6 for CURVE.
        const int32_t length = static_cast<int32_t>(std::char_traits<char>::length(word)) + 1;
        if (c.CHART2TYPE(&h_, word, length) == 0) return kPlotCallFailed;
        int32_t status = 0;
        if ((status = title(c.CHART2TITLE, 1, nullptr, true)) != 0 || (status = title(c.CHART2XAXISTITLE, 2, "X", false)) != 0 ||
            (status = title(c.CHART2YAXISTITLE, 3, "Y", false)) != 0)
            return status;
        if (two_d && (status = title(c.CHART2ZAXISTITLE, 4, "Z", false)) != 0) return status;
        // The place of the procedure, after three titles for a curve or four for the others.
        const int32_t p = two_d ? 5 : 4;
        if (a_.tag(p) != TAG_PROCEDURE || !variable(p + 1) || !bound(p + 2) || !bound(p + 3)) return kPlotMisfit;
        if (two_d && (!variable(p + 4) || !bound(p + 5) || !bound(p + 6))) return kPlotMisfit;
        const int32_t procedure = a_.index(p);
        int32_t xv = a_.index(p + 1), yv = two_d ? a_.index(p + 4) : 0, zv = 0;
        const double xlo = a_.value(p + 2), xhi = a_.value(p + 3);
        const double ylo = two_d ? a_.value(p + 5) : 0.0, yhi = two_d ? a_.value(p + 6) : 0.0;
        moving_.refs = {&xv, &yv, &zv};
        // Pointers into saved_ are good only while it does not grow, so nothing may be saved after
        // this.
        for (SavedVariable& s : saved_) moving_.refs.push_back(&s.variable);

        std::vector<double> values;
        std::vector<int32_t> objects;
        // Running object totals that mark where each curve begins and ends. Two curves of two
        // objects each give 0, 2, 4; a surface gives 0, 3.
        std::vector<int32_t> starts{0};
        std::string legends;
        int32_t objects_count = 0;
        int32_t pos = two_d ? 12 : 8;
        for (int32_t curve = 1; curve <= curves; ++curve) {
            // Catches the odd argument left over: ten arguments give (10 - 6) / 2 = 2 curves, and
            // the second, at place 10, would need an eleventh.
            if (pos + 1 > n) return kPlotMisfit;
            const int32_t t = a_.tag(pos);
            if (t == TAG_TEXT) {
                const std::string text = a_.text(pos);
                // The 2 counts the zero byte after this legend and the one that closes the list.
                if (text.size() + legends.size() + 2 > static_cast<size_t>(kTextWidth)) return kPlotMisfit;
                legends += text;
            } else if (t != TAG_DEFAULT_ARG) {
                return kPlotMisfit;
            }
            legends += '\0';
            if (!variable(pos + 1)) return kPlotMisfit;
            int32_t result = a_.index(pos + 1);
            // The result variable follows a growth of the variables too.
            moving_.refs.push_back(&result);
            // A curve has no second input, so its result takes the place of y.
            if (two_d) zv = result;
            else yv = result;
            std::vector<double> x, y, z;
            status = PLOT_GRID(work_, st_, two_d, procedure, xv, yv, zv, xlo, xhi, ylo, yhi, x, y, z, moving_);
            // Removed before the status is tested, because result goes out of scope on both ways
            // on.
            moving_.refs.pop_back();
            if (status != 0) return status;
            // Each series becomes one object, numbered on across the curves: x and y of the first
            // are 1 and 2, of the second 3 and 4. A curve leaves z empty, so it gets no number.
            for (const std::vector<double>* series : {&x, &y, &z}) {
                if (series->empty()) continue;
                ++objects_count;
                values.insert(values.end(), series->begin(), series->end());
                objects.insert(objects.end(), series->size(), objects_count);
            }
            starts.push_back(objects_count);
            pos += 2;
        }
        // Taken before the closing zero is added, so the count covers the points alone.
        const int32_t count = static_cast<int32_t>(values.size());
        const int32_t groups = curves;
        values.push_back(0.0);
        objects.push_back(0);
        legends += '\0';
        if (c.CHART2LOADDATA(&h_, &count, values.data()) == 0 ||
            c.CHART2LOADOBJECTDATA(&h_, &objects_count, objects.data()) == 0 ||
            c.CHART2LOADGROUPDATA(&h_, &groups, starts.data()) == 0 ||
            c.CHART2LEGENDS(&h_, &groups, legends.c_str(), 1) == 0)
            return kPlotCallFailed;
        c.CHART2SHOW(&h_);
        return 0;
    }
};

}  // namespace

void CHART_PLOT_FUNCTION(WORKWORD* work, PRXTYPE& st, int32_t opcode, int32_t n, const double* values,
                         const int32_t* indexes, const int32_t* tags, int32_t& status) {
    // Plot keeps a reference to args, so args must be declared first and outlive it.
    const Args args{work, st, n, values, indexes, tags};
    Plot plot(args, opcode);
    status = plot.run();
}
