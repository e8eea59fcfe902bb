// The chart builder: checks a chart function's arguments, gathers the values
// of the attributes named in them as objects (series) in groups (what one
// legend names), and hands them, with titles, legends and labels, to the
// host's chart. The calls go create, titles, type and its per-type value,
// data, objects, groups, legends, labels, show; a chart that cannot be
// completed is deleted.
#include "engine/reports/chart_builder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/compiler/ilist.h"
#include "engine/executor/exec_frame.h"
#include "engine/kernel/set_storage.h"
#include "engine/reports/chart_parts.h"
#include "engine/reports/pair_names.h"

namespace {

using namespace chart;

// Each NETARC or NETNODE group adds one label entry, so a 49th group of these charts is refused as
// a misfit.
constexpr int32_t kMaxLabelGroups = 48;
// Lies just below the largest int32_t, so a bin count capped to it can be cast without overflow.
constexpr double kMaxBins = 2147483640.0;

// The host's word for a chart type. CHART_BUILD tests for nullptr before it makes a Builder,
// because run() turns the result into a std::string, which must not be given a null pointer.
const char* type_word(int32_t opcode) {
    switch (opcode) {
        case OP_CHARTBAR: return "BAR";
        case OP_CHARTBUBBLE: return "BUBBLE";
        case OP_CHARTCONTOUR: return "CONTOUR";
        case OP_CHARTCURVE: return "CURVE";
        case OP_CHARTHIST: return "HISTO";
        case OP_CHARTLINE: return "LINE";
        case OP_CHARTNETARC: return "NETARC";
        case OP_CHARTNETNODE: return "NETNODE";
        case OP_CHARTPIE: return "PIE";
        case OP_CHARTRADAR: return "RADAR";
        case OP_CHARTSCATTER: return "SCATTER";
        case OP_CHARTSURFACE: return "SURFACE";
        case OP_CHARTTORNADO: return "TORNADO";
        case OP_CHARTSPACETI: return "SPACETIME";
        default: return nullptr;
    }
}

// Builds one chart from one argument list. run() walks the arguments from left to right with pos_,
// the group methods collect values, object numbers, group starts, legends and label entries in the
// fields, and send() passes them on at the end. The fields only accumulate, so an instance serves
// a single run(). The handle is a reference to the caller's, who shows or deletes the chart by the
// returned status.
class Builder {
public:
    Builder(const Args& a, int32_t opcode, intptr_t& h) : a_(a), op_(opcode), h_(h), work_(a.work), st_(a.st) {}

    // Returns 0 or a chart status. The order matters: titles() leaves pos_ at the first argument
    // after the titles, from which the TORNADO base and then the groups are read.
    int32_t run() {
        const ChartCallbacks& c = chart_host();
        // The short form has no titles and no legends and starts directly with attributes; for
        // TORNADO the base value comes first, so its second argument is tested as well.
        short_ = a_.is_attribute(1) || (op_ == OP_CHARTTORNADO && a_.is_attribute(2));
        if (op_ == OP_CHARTSPACETI && a_.is_attribute(1)) return CHART_ARGUMENT_MISFIT;
        // The full counts include titles and legends: PIE takes title, legend and attribute (3);
        // HIST takes three titles, legend, bins and attribute (6); TORNADO takes three titles and
        // the base, then four arguments for its groups (8).
        if (op_ == OP_CHARTPIE && a_.n != (short_ ? 1 : 3)) return CHART_ARGUMENT_MISFIT;
        if (op_ == OP_CHARTHIST && a_.n != (short_ ? 1 : 6)) return CHART_ARGUMENT_MISFIT;
        if (op_ == OP_CHARTTORNADO && a_.n != (short_ ? 3 : 8)) return CHART_ARGUMENT_MISFIT;
        int32_t status = titles();
        if (status != 0) return status;
        const std::string word = type_word(op_);
        // The length passed includes the terminating zero, so "BAR" goes out as 4.
        if (c.CHART2TYPE(&h_, word.c_str(), static_cast<int32_t>(word.size()) + 1) == 0) return CHART_CALL_FAILED;
        if (op_ == OP_CHARTTORNADO) {
            // The base is argument 1 in the short form and argument 4 in the full one, as titles()
            // has set pos_.
            const int32_t t = a_.tag(pos_);
            if (t != TAG_VALUE && t != TAG_VARIABLE) return CHART_ARGUMENT_MISFIT;
            const double base = a_.value(pos_++);
            c.CHART2TORNADOBASE(&h_, &base);
        }
        status = groups();
        if (status != 0) return status;
        // Catches what the group methods leave over: a short BAR with two attributes stops after
        // the first with pos_ = 2 and n = 2, and is refused here.
        if (pos_ <= a_.n) return CHART_ARGUMENT_MISFIT;
        return send();
    }

private:
    const Args& a_;
    int32_t op_;
    intptr_t& h_;
    WORKWORD* work_;
    PRXTYPE& st_;
    bool short_ = false;
    bool x_omitted_ = false, y_omitted_ = false;
    // Next argument to read, 1-based; all n are used up once it is n + 1.
    int32_t pos_ = 1;
    // The values of all objects one after another. objects_ runs parallel and holds the 1-based
    // object number of each value: attributes with 3 and 2 values give 1, 1, 1, 2, 2.
    std::vector<double> values_;
    std::vector<int32_t> objects_;
    int32_t object_count_ = 0;
    // Number of objects that precede each group. send() adds the total as a closing entry, so
    // groups of 2 and 3 objects give 0, 2, 5.
    std::vector<int32_t> starts_;
    // The legends of all groups in one buffer, each ended by a zero character and held within
    // kTextWidth while the groups are read.
    std::string legend_;
    // True while the current group's legend is to be made of its attribute names rather than taken
    // from a text argument.
    bool name_legend_ = false;
    std::vector<int32_t> entries_;  // label entries: a set, or -n for n empty labels
    int32_t y_label_set_ = 0;

    bool labelled() const {
        switch (op_) {
            case OP_CHARTBAR: case OP_CHARTLINE: case OP_CHARTPIE: case OP_CHARTRADAR: case OP_CHARTTORNADO:
            case OP_CHARTNETARC: case OP_CHARTNETNODE:
                return true;
            default:
                return false;
        }
    }

    // Host calls return 0 for failure while the methods here return 0 for success; this turns one
    // convention into the other.
    int32_t send_call(int (*call)(intptr_t*, const char*, int32_t), const std::string& text) {
        return send_text(call, h_, text) == 0 ? CHART_CALL_FAILED : 0;
    }

    // Sends the titles given and moves pos_ past their arguments: to 2 for PIE and RADAR, which
    // take just the chart title, else to 4. A missing x or y title is remembered in a flag, so
    // that default_axis_titles() can fill it in for the chart types that call it.
    int32_t titles() {
        const ChartCallbacks& c = chart_host();
        if (short_) {
            x_omitted_ = y_omitted_ = true;
            for (auto call : {c.CHART2XAXISTITLE, c.CHART2YAXISTITLE, c.CHART2ZAXISTITLE})
                if (send_call(call, "") != 0) return CHART_CALL_FAILED;
            pos_ = 1;
            return 0;
        }
        const int32_t t1 = a_.tag(1);
        if (t1 == TAG_TEXT) {
            std::string title = a_.text(1);
            if (is_none(title)) title.clear();
            if (send_call(c.CHART2TITLE, title) != 0) return CHART_CALL_FAILED;
        } else if (t1 != TAG_DEFAULT_ARG && t1 != 0) {
            return CHART_ARGUMENT_MISFIT;
        }
        if (op_ == OP_CHARTPIE || op_ == OP_CHARTRADAR) {
            pos_ = 2;
            return 0;
        }
        const int32_t t2 = a_.tag(2), t3 = a_.tag(3);
        if ((t2 != TAG_TEXT && t2 != TAG_DEFAULT_ARG && t2 != 0) || (t3 != TAG_TEXT && t3 != TAG_DEFAULT_ARG && t3 != 0))
            return CHART_ARGUMENT_MISFIT;
        if (t2 == TAG_TEXT) {
            if (send_call(c.CHART2XAXISTITLE, a_.text(2)) != 0) return CHART_CALL_FAILED;
        } else {
            x_omitted_ = true;
        }
        if (send_call(c.CHART2YAXISTITLE, t3 == TAG_TEXT ? a_.text(3) : std::string()) != 0) return CHART_CALL_FAILED;
        y_omitted_ = t3 != TAG_TEXT;
        pos_ = 4;
        return 0;
    }

    // Omitted axis titles become X and Y.
    int32_t default_axis_titles() {
        // Each flag is cleared before its title is sent, so the group loops may call this after
        // every attribute and the host still gets each default once.
        const ChartCallbacks& c = chart_host();
        if (x_omitted_) {
            x_omitted_ = false;
            if (send_call(c.CHART2XAXISTITLE, "X") != 0) return CHART_CALL_FAILED;
        }
        if (y_omitted_) {
            y_omitted_ = false;
            if (send_call(c.CHART2YAXISTITLE, "Y") != 0) return CHART_CALL_FAILED;
        }
        return 0;
    }

    // The attributes from argument k on, up to the first other argument.
    int32_t attribute_run(int32_t k) const {
        int32_t count = 0;
        while (a_.is_attribute(k + count)) ++count;
        return count;
    }

    // Opens a group: records its first object and settles where its legend comes from. It must run
    // before the group's values are added, or the start would be too high. In the short form no
    // argument is consumed, since there is no legend argument.
    int32_t begin_group() {
        starts_.push_back(object_count_);
        if (short_) {
            name_legend_ = true;
            return 0;
        }
        const int32_t t = a_.tag(pos_);
        if (t == TAG_TEXT) {
            const std::string text = a_.text(pos_);
            // The strict bound keeps room for the terminator. A given text that does not fit fails
            // the chart, unlike attribute names, which are merely left out.
            if (legend_.size() + text.size() >= static_cast<size_t>(kTextWidth)) return CHART_ARGUMENT_MISFIT;
            legend_ += text;
            legend_ += '\0';
            name_legend_ = false;
        } else if (t == TAG_DEFAULT_ARG) {
            name_legend_ = true;
        } else {
            return CHART_ARGUMENT_MISFIT;
        }
        ++pos_;
        return 0;
    }

    // Appends the attribute's name to a name legend: a name that does not
    // fit whole is left out; a comma follows all but the group's last, a
    // terminator the last (over the buffer's last byte when it is full).
    void legend_name(int32_t attr, bool last) {
        if (!name_legend_) return;
        const std::string name = attribute_name(work_, st_, attr);
        if (!name.empty() && legend_.size() + name.size() < static_cast<size_t>(kTextWidth)) legend_ += name;
        if (!last) {
            if (legend_.size() < static_cast<size_t>(kTextWidth)) legend_ += ',';
        } else if (legend_.size() < static_cast<size_t>(kTextWidth)) {
            legend_ += '\0';
        } else {
            legend_.back() = '\0';
        }
    }

    // The attribute's values as one new object.
    int32_t add_values(int32_t attr, std::vector<double>* read = nullptr) {
        // The values are read before any field changes, so a failed read adds no object.
        std::vector<double> v;
        if (!attribute_values(work_, st_, attr, v)) return CHART_NO_MEMORY;
        ++object_count_;
        values_.insert(values_.end(), v.begin(), v.end());
        objects_.insert(objects_.end(), v.size(), object_count_);
        // Moved out only after the values have been copied into values_.
        if (read != nullptr) *read = std::move(v);
        return 0;
    }

    // Adds an object whose values are all the same; the network and space-time groups use it to
    // complete their set of objects.
    void add_constant_object(size_t count, double value) {
        ++object_count_;
        values_.insert(values_.end(), count, value);
        objects_.insert(objects_.end(), count, object_count_);
    }

    // Label entries of BAR, LINE, PIE, RADAR and TORNADO: the last group's set.
    void single_label_entry(int32_t attr, bool first) {
        // A group's first attribute replaces whatever earlier groups left. A later one on another
        // set empties the list, and send() then sends no labels: sets A, A keep A, while A, B
        // leave none. Once emptied, the list stays so until the next group.
        const int32_t s = attribute_set(work_, st_, attr);
        if (first) entries_.assign(1, s);
        else if (!entries_.empty() && entries_[0] != s) entries_.clear();
    }

    int32_t groups() {
        switch (op_) {
            case OP_CHARTBAR: case OP_CHARTLINE: case OP_CHARTRADAR: case OP_CHARTPIE: case OP_CHARTTORNADO:
                return series_groups();
            case OP_CHARTHIST: return histogram();
            case OP_CHARTSCATTER: case OP_CHARTCURVE: return xy_groups();
            case OP_CHARTBUBBLE: return bubble_groups();
            case OP_CHARTCONTOUR: case OP_CHARTSURFACE: return surface_group();
            case OP_CHARTNETARC: case OP_CHARTNETNODE: return network_groups();
            case OP_CHARTSPACETI: return space_time_groups();
            default: return CHART_ARGUMENT_MISFIT;
        }
    }

    // Groups of a legend and one attribute (TORNADO: any number of them).
    int32_t series_groups() {
        while (pos_ <= a_.n) {
            int32_t status = begin_group();
            if (status != 0) return status;
            int32_t k = attribute_run(pos_);
            if (op_ == OP_CHARTTORNADO) {
                // The rest of the arguments form the single group: with base and two attributes,
                // pos_ is 2 and n is 3, so k is 2. The loop below checks that each is an
                // attribute.
                if (short_) k = a_.n - pos_ + 1;
            } else {
                if (k == 0) return CHART_ARGUMENT_MISFIT;
                // One attribute per group even if more follow; in the full form the next
                // begin_group() then meets an attribute where a legend belongs and refuses it.
                k = 1;
            }
            for (int32_t j = 0; j < k; ++j) {
                if (!a_.is_attribute(pos_)) return CHART_ARGUMENT_MISFIT;
                const int32_t attr = a_.index(pos_++);
                if ((status = add_values(attr)) != 0) return status;
                single_label_entry(attr, j == 0);
                legend_name(attr, j == k - 1);
            }
            // A TORNADO group may have no attributes. legend_name() is then not called, so the
            // terminator that keeps the later legends in step is added here.
            if (k == 0 && name_legend_) legend_ += '\0';
            if (short_) break;
        }
        return 0;
    }

    int32_t histogram() {
        int32_t status = begin_group();
        if (status != 0) return status;
        if (!short_) {
            const int32_t t = a_.tag(pos_);
            // The NUMBIN setting serves when the bin argument is defaulted.
            int32_t bins = st_.NUMBIN;
            if (t == TAG_VALUE || t == TAG_VARIABLE) {
                const double v = std::min(a_.value(pos_), kMaxBins);
                // Fractions are cut off and anything not above zero, NaN included, becomes 0: 12.9
                // gives 12, -3 gives 0, and 5e9 was capped to 2147483640 before the cast.
                bins = v > 0.0 ? static_cast<int32_t>(std::trunc(v)) : 0;
            } else if (t != TAG_DEFAULT_ARG) {
                return CHART_ARGUMENT_MISFIT;
            }
            ++pos_;
            chart_host().CHART2HISTOBINS(&h_, &bins);
        }
        if (!a_.is_attribute(pos_)) return CHART_ARGUMENT_MISFIT;
        const int32_t attr = a_.index(pos_++);
        if ((status = add_values(attr)) != 0) return status;
        legend_name(attr, true);
        return 0;
    }

    // Each group takes one or two attributes. A third in a row is not skipped: the full form meets
    // it as a bad legend in begin_group(), the short form as a leftover in run().
    int32_t xy_groups() {
        while (pos_ <= a_.n) {
            int32_t status = begin_group();
            if (status != 0) return status;
            const int32_t k = std::min(attribute_run(pos_), 2);
            if (k == 0) return CHART_ARGUMENT_MISFIT;
            for (int32_t j = 0; j < k; ++j) {
                const int32_t attr = a_.index(pos_++);
                if ((status = add_values(attr)) != 0) return status;
                legend_name(attr, j == k - 1);
                if ((status = default_axis_titles()) != 0) return status;
            }
            if (short_) break;
        }
        return 0;
    }

    // Each group takes three attributes or a single one. The short form takes triples only but,
    // unlike the other types, may repeat them: six attributes make two groups, while four are
    // refused because one remains.
    int32_t bubble_groups() {
        while (pos_ <= a_.n) {
            int32_t status = begin_group();
            if (status != 0) return status;
            const int32_t left = a_.n - pos_ + 1;
            int32_t k = 1;
            if (short_) {
                if (left < 3 || attribute_run(pos_) < 3) return CHART_ARGUMENT_MISFIT;
                k = 3;
            } else if (left >= 3) {
                if (!a_.is_attribute(pos_)) return CHART_ARGUMENT_MISFIT;
                // A run of two counts as a single attribute here, and the second one then fails as
                // the legend of the next group.
                k = attribute_run(pos_) >= 3 ? 3 : 1;
            } else if (!a_.is_attribute(pos_)) {
                return CHART_ARGUMENT_MISFIT;
            }
            for (int32_t j = 0; j < k; ++j) {
                const int32_t attr = a_.index(pos_++);
                if ((status = add_values(attr)) != 0) return status;
                legend_name(attr, j == k - 1);
            }
        }
        return default_axis_titles();
    }

    // Reads at most one group, which must use up all remaining arguments: one attribute, or three,
    // all on the same set. SURFACE in its full form has a z title ahead of the legend.
    int32_t surface_group() {
        const ChartCallbacks& c = chart_host();
        int32_t status = 0;
        if (op_ == OP_CHARTSURFACE && !short_) {
            const int32_t t = a_.tag(pos_);
            if (t != TAG_TEXT && t != TAG_DEFAULT_ARG && t != 0) return CHART_ARGUMENT_MISFIT;
            if (send_call(c.CHART2ZAXISTITLE, t == TAG_TEXT ? a_.text(pos_) : std::string()) != 0)
                return CHART_CALL_FAILED;
            ++pos_;
        }
        // With nothing after the titles the chart goes on with no groups and no data.
        if (pos_ > a_.n) return 0;
        if ((status = begin_group()) != 0) return status;
        const int32_t k = a_.n - pos_ + 1;
        if ((k != 1 && k != 3) || attribute_run(pos_) != k) return CHART_ARGUMENT_MISFIT;
        const int32_t s = attribute_set(work_, st_, a_.index(pos_));
        for (int32_t j = 0; j < k; ++j)
            if (attribute_set(work_, st_, a_.index(pos_ + j)) != s) return CHART_ARGUMENT_MISFIT;
        std::vector<std::string> names;
        for (int32_t j = 0; j < k; ++j) {
            const int32_t attr = a_.index(pos_++);
            if ((status = add_values(attr)) != 0) return status;
            legend_name(attr, j == k - 1);
            names.push_back(attribute_name(work_, st_, attr));
        }
        // With three attributes their names become the axis titles, replacing any titles sent
        // earlier, also those given as arguments.
        if (k == 3) {
            if (send_call(c.CHART2XAXISTITLE, names[0]) != 0 || send_call(c.CHART2YAXISTITLE, names[1]) != 0 ||
                send_call(c.CHART2ZAXISTITLE, names[2]) != 0)
                return CHART_CALL_FAILED;
        }
        return 0;
    }

    // Each group is a legend with four or five attributes and ends up with five objects, because a
    // missing fifth is filled with ones. Its label entry starts from the first attribute's set and
    // falls back to empty labels when the sets do not agree.
    int32_t network_groups() {
        while (pos_ <= a_.n) {
            int32_t status = begin_group();
            if (status != 0) return status;
            const int32_t k = attribute_run(pos_);
            if (k != 4 && k != 5) return CHART_ARGUMENT_MISFIT;
            std::vector<double> last;
            for (int32_t j = 0; j < k; ++j) {
                const int32_t attr = a_.index(pos_++);
                if ((status = add_values(attr, &last)) != 0) return status;
                const int32_t s = attribute_set(work_, st_, attr);
                if (j == 0) {
                    if (static_cast<int32_t>(entries_.size()) >= kMaxLabelGroups) return CHART_ARGUMENT_MISFIT;
                    // An arc has two end labels. A two-dimensional set supplies both from its
                    // pairs; for any other set the entry asks for empty labels, two per member: 6
                    // members give -12.
                    if (op_ == OP_CHARTNETARC)
                        entries_.push_back(SET_DIMENSION(work_, st_, s) == 2 ? s : -2 * set_size(work_, st_, s));
                    else
                        entries_.push_back(s);
                } else {
                    int32_t& e = entries_.back();
                    // An entry already turned into empty labels is not positive and stays as it
                    // is.
                    if (e > 0 && s != e) {
                        // For NETARC any later attribute on another set drops the names; for
                        // NETNODE just the second attribute counts, and the others may lie on
                        // other sets. The number of labels still follows the first attribute's
                        // set.
                        if (op_ == OP_CHARTNETARC) e = -2 * set_size(work_, st_, e);
                        else if (j == 1) e = -set_size(work_, st_, e);
                    }
                }
                legend_name(attr, j == k - 1);
                if ((status = default_axis_titles()) != 0) return status;
            }
            // The filler has as many values as the fourth attribute, which is what last holds
            // after the loop.
            if (k == 4) add_constant_object(last.size(), 1.0);
            if (short_) break;
        }
        return 0;
    }

    // Each group is a legend, a three-dimensional set and exactly two attributes. It yields five
    // objects: for each attribute its values and then an index of each member, and finally a run
    // of ones.
    int32_t space_time_groups() {
        while (pos_ <= a_.n) {
            int32_t status = begin_group();
            if (status != 0) return status;
            if (a_.tag(pos_) != TAG_SET) return CHART_ARGUMENT_MISFIT;
            const int32_t s = a_.index(pos_);
            if (SET_DIMENSION(work_, st_, s) != 3) return CHART_ARGUMENT_MISFIT;
            if (attribute_run(pos_ + 1) != 2 || (pos_ + 3 <= a_.n && a_.is_attribute(pos_ + 3)))
                return CHART_ARGUMENT_MISFIT;
            // Overwritten by each group, so the y labels come from the last group's set.
            y_label_set_ = index_set(work_, st_, s, 2);
            ++pos_;
            size_t last_count = 0;
            for (int32_t j = 0; j < 2; ++j) {
                const int32_t attr = a_.index(pos_++);
                std::vector<double> v;
                if ((status = add_values(attr, &v)) != 0) return status;
                const int32_t as = attribute_set(work_, st_, attr);
                const int32_t m = set_size(work_, st_, as);
                std::vector<double> where;
                int32_t tuple[MAX_SET_DIMENSION];
                for (int32_t k = 1; k <= m; ++k) {
                    int32_t arity = 0;
                    // The first attribute is paired with the second index of its members, the
                    // second attribute with the third. A member with too few indexes gets 0, so
                    // the object keeps one value per member.
                    MEMBER_INDEX_TUPLE(work_, st_, as, k, arity, tuple);
                    where.push_back(arity >= j + 2 ? tuple[j + 1] : 0.0);
                }
                ++object_count_;
                values_.insert(values_.end(), where.begin(), where.end());
                objects_.insert(objects_.end(), where.size(), object_count_);
                legend_name(attr, j == 1);
                // The mean of the number of values and the number of members: 12 and 12 give 12.
                // The second attribute's count is the one that remains for the object of ones.
                last_count = (v.size() + static_cast<size_t>(m)) / 2;
            }
            add_constant_object(last_count, 1.0);
        }
        return 0;
    }

    // Joins the labels of all entries into one text and counts them. An entry -n adds n empty
    // labels, each a lone zero character; an entry 0 adds nothing.
    int32_t send_labels() {
        std::string text;
        int32_t count = 0;
        for (int32_t e : entries_) {
            if (e <= 0) {
                text.append(static_cast<size_t>(-e), '\0');
                count += -e;
                continue;
            }
            std::string names;
            if (op_ == OP_CHARTNETARC) {
                if (!SPLIT_PAIR_NAMES(work_, st_, e, names)) return CHART_NO_MEMORY;
                // The pair text's last character is dropped so that the next entry's labels follow
                // without it. Each pair counts as two labels.
                if (!names.empty()) names.pop_back();
                count += 2 * set_size(work_, st_, e);
            } else {
                if (!member_names(work_, st_, e, names)) return CHART_NO_MEMORY;
                count += set_size(work_, st_, e);
            }
            text += names;
        }
        text += '\0';
        return chart_host().CHART2LABELS(&h_, &count, text.c_str()) == 0 ? CHART_CALL_FAILED : 0;
    }

    // Passes the collected data to the host: values, object numbers, group starts, legends, then
    // labels. Any call that returns 0 ends it at once, and CHART_BUILD deletes the chart.
    int32_t send() {
        const ChartCallbacks& c = chart_host();
        // Closes the last group; the group count is therefore one less than the number of starts.
        starts_.push_back(object_count_);
        int32_t groups = static_cast<int32_t>(starts_.size()) - 1;
        // Taken before the padding element is added, so the host is told the true number of
        // values, 0 included.
        const int32_t count = static_cast<int32_t>(values_.size());
        values_.push_back(0.0);  // never empty arrays
        objects_.push_back(0);
        if (c.CHART2LOADDATA(&h_, &count, values_.data()) == 0 ||
            c.CHART2LOADOBJECTDATA(&h_, &object_count_, objects_.data()) == 0 ||
            c.CHART2LOADGROUPDATA(&h_, &groups, starts_.data()) == 0)
            return CHART_CALL_FAILED;
        if (op_ == OP_CHARTTORNADO && short_) {
            char pair[32] = "High";
            // Puts the second name right behind the first: "High" and its zero fill bytes 0 to 4,
            // "Low" and its zero bytes 5 to 8. These fixed names replace the attribute names
            // collected in legend_.
            std::memcpy(pair + 5, "Low", 4);
            const int32_t two = 2;
            if (c.CHART2LEGENDS(&h_, &two, pair, 32) == 0) return CHART_CALL_FAILED;
        } else {
            legend_ += '\0';
            if (c.CHART2LEGENDS(&h_, &groups, legend_.c_str(), 1) == 0) return CHART_CALL_FAILED;
        }
        // The entries are empty when the attributes of the last series group lie on different
        // sets; the chart then goes out without labels.
        if (labelled() && !entries_.empty()) {
            const int32_t status = send_labels();
            if (status != 0) return status;
        }
        if (op_ == OP_CHARTSPACETI && y_label_set_ > 0) {
            std::string names;
            if (!member_names(work_, st_, y_label_set_, names)) return CHART_NO_MEMORY;
            names += '\0';
            const int32_t m = set_size(work_, st_, y_label_set_);
            if (c.CHART2YAXISLABELS(&h_, &m, names.c_str()) == 0) return CHART_CALL_FAILED;
        }
        return 0;
    }
};

}  // namespace

// Creates the chart, has it filled and either shows or deletes it. When creation itself fails it
// returns at once, with nothing to show or delete.
void CHART_BUILD(WORKWORD* work, PRXTYPE& st, int32_t opcode, int32_t n, const double* values,
                 const int32_t* indexes, const int32_t* tags, int32_t& status) {
    const ChartCallbacks& c = chart_host();
    intptr_t h = 0;
    status = 0;
    if (c.CHART2CREATE(&h) == 0) {
        status = CHART_CALL_FAILED;
        return;
    }
    const Args args{work, st, n, values, indexes, tags};
    try {
        if (opcode == OP_CHARTSVBAR || opcode == OP_CHARTSHBAR || opcode == OP_CHARTGANTT) {
            status = opcode == OP_CHARTGANTT ? CHART_GANTT_DATA(args, h)
                                             : CHART_STACKED_BARS(args, h, opcode == OP_CHARTSHBAR ? 1 : 0);
            // Brings any result outside the range from 0 to CHART_NO_MEMORY back to a status the
            // caller knows.
            if (status < 0 || status > CHART_NO_MEMORY) status = CHART_CALL_FAILED;
        } else if (type_word(opcode) == nullptr) {
            status = CHART_ARGUMENT_MISFIT;
        } else {
            Builder builder(args, opcode, h);
            status = builder.run();
        }
    } catch (const std::bad_alloc&) {
        status = CHART_NO_MEMORY;
    }
    if (status == 0) {
        c.CHART2SHOW(&h);
    } else if (h != 0) {
        c.CHART2DELETE(&h);
    }
}
