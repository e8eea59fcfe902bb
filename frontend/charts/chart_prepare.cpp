// Preparation of a chart document's data for drawing: labels and legends
// completed, values ordered by object, GANTT dates in the kit's time, NETNODE
// arcs as segments, the value filter, shared category names and histograms.
// It works on a copy of the data as received, so a later change followed by
// another drawing starts again from the original values.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "chartkit.h"
#include "frontend/charts/chart_doc.h"

namespace {

// Both ends are inclusive, and a NaN value fails the comparisons, so it counts as outside.
bool inside(const ChartData& d, double v) { return d.m_lowerBound <= v && v <= d.m_upperBound; }

// The filter is off only while both bounds are still infinite; one finite bound is enough to
// switch it on.
bool filter_off(const ChartData& d) {
    return d.m_lowerBound == -std::numeric_limits<double>::infinity() &&
           d.m_upperBound == std::numeric_limits<double>::infinity();
}

// Keeps the values (and their objects and labels) marked in keep.
void keep_values(ChartData& d, const std::vector<char>& keep) {
    std::vector<double> values;
    std::vector<int> objects;
    std::vector<std::string> labels;
    // Labels move with the values only when each value has one. Shorter lists stay untouched; with
    // longer ones the labels past the last value are dropped.
    const bool perValueLabels = d.labelCount() >= d.valueCount();
    for (int j = 0; j < d.valueCount(); ++j) {
        if (!keep[j]) continue;
        values.push_back(d.m_values[j]);
        objects.push_back(d.m_valueObject[j]);
        if (perValueLabels) labels.push_back(d.m_labels[j]);
    }
    d.m_values = std::move(values);
    d.m_valueObject = std::move(objects);
    if (perValueLabels) d.m_labels = std::move(labels);
    // Objects keep their numbers, even when they become empty.
    d.SortByObject();
}

// The engine names the positions of series charts once (one label per
// position of a series, not per value; for stacked bars the values even
// arrive position by position): when every series has as many values as
// labels came, the labels as received name the categories of all series.
void CategoriesFromSeriesLabels(ChartData& d, const std::vector<std::string>& received) {
    switch (d.m_chartType) {
        case CHART_BAR: case CHART_LINE: case CHART_RADAR: case CHART_STBAR: break;
        default: return;
    }
    if (d.m_sharedCategories || d.m_groupCount < 2 || d.m_groupCount != d.m_objectCount) return;
    // A null output pointer asks for the count alone. If the bounds removed positions, this count
    // is below the number of labels received, so the labels no longer line up and nothing is
    // shared.
    const int b = d.GetGroupValues(0, nullptr);
    if (b <= 0 || static_cast<int>(received.size()) != b || d.valueCount() <= b) return;
    for (int g = 1; g < d.m_groupCount; ++g)
        if (d.GetGroupValues(g, nullptr) != b) return;
    // Labels that are all empty would only give blank category names.
    if (std::all_of(received.begin(), received.end(), [](const std::string& l) { return l.empty(); })) return;
    d.m_sharedCategories = true;
    d.BuildCategoryNames(received);
}

}  // namespace

// Works on a local copy and moves it into view_ only after each step has succeeded. On failure
// m_prepared stays false and view_ keeps its former content, so callers must check the result
// before drawing; the next call tries again from data_.
bool CChartDirDoc::PrepareData() {
    if (m_prepared) return true;
    try {
        ChartData d = data_;
        // Labels: at least three, one per value.
        const int n = std::max(d.valueCount(), 3);
        if (d.m_labels.empty()) d.m_labels.assign(n, std::string());
        // A radar chart gets a single space for each missing or empty label; labels with text keep
        // their place.
        if (d.m_chartType == CHART_RADAR) {
            bool blank = d.labelCount() < n;
            for (const std::string& l : d.m_labels) blank = blank || l.empty();
            if (blank) {
                std::vector<std::string> labels(std::max(n, d.labelCount()), " ");
                for (int i = 0; i < d.labelCount(); ++i)
                    if (!d.m_labels[i].empty()) labels[i] = d.m_labels[i];
                d.SetLabelsOrAxisTitles(static_cast<int>(labels.size()), labels, d.m_labelsPerValue);
            }
        }
        // Brings the labels to exactly n entries: 5 values with 2 labels give three empty ones at
        // the end, while 12 labels for 4 values are cut to the first 4.
        std::vector<std::string> first(n);
        for (int i = 0; i < n && i < d.labelCount(); ++i) first[i] = d.m_labels[i];
        d.SetLabelsOrAxisTitles(n, first, d.m_labelsPerValue);
        // Legends: at least one slot per group and one more, at least three.
        const int m = std::max(d.m_groupCount + 1, 3);
        if (d.m_legends.empty()) d.m_legends.assign(m, std::string());
        if (d.m_legendCount < m) {
            if (static_cast<int>(d.m_legends.size()) < m) d.m_legends.resize(m);
            // For a histogram the first legend decides: with text in it, slot 1 is overwritten
            // with the cumulative caption while the count stays 1, so that caption lies beyond
            // m_legendCount. The resize above guarantees that slot 1 exists.
            if (d.m_chartType == CHART_HISTO) {
                if (!d.m_legends[0].empty()) {
                    d.m_legendCount = 1;
                    d.m_legends[1] = "Cumulative Percent";
                } else {
                    d.m_legendCount = 0;
                }
            }
        }
        // Builds the object starts that SetValueObjects drops; the steps below index m_objectStart
        // and need it in place.
        d.SortByObject();
        if (d.m_chartType == CHART_GANTT && !PrepareDates(d)) return false;
        // The order matters: the network step regroups the values before bounds are applied, and
        // categories and histogram must see only the values the filter kept. The first failure
        // ends the chain.
        if (!BuildNetwork(d) || !ApplyBounds(d) || !AnalyzeCategories(d) || !BuildHistogram(d)) return false;
        CategoriesFromSeriesLabels(d, data_.m_labels);
        view_ = std::move(d);
    } catch (const std::bad_alloc&) {
        ReportChartError(CHART_ERR_MEMORY);
        return false;
    }
    m_prepared = true;
    return true;
}

// Each task is four consecutive values, of which the last two are times: with 8 values, entries 2,
// 3, 6 and 7 are converted in place. A time without calendar fields fails the preparation without
// a message.
bool CChartDirDoc::PrepareDates(ChartData& d) {
    struct Stamp {
        double t;
        int y, mo, day, h, mi, s;
    };
    // The earliest and latest times are kept with their calendar fields, because the axis limits
    // below are built from those fields and not from the converted number.
    bool any = false;
    Stamp first{}, last{};
    for (int t = 0; t < d.valueCount() / 4; ++t) {
        for (int k = 2; k <= 3; ++k) {
            double& v = d.m_values[4 * t + k];
            int y, mo, day, h, mi;
            double sec;
            if (!services_.dateFields || !services_.dateFields(v, y, mo, day, h, mi, sec)) return false;
            // Fractions of a second are cut off.
            const int s = static_cast<int>(sec);
            v = chartkit::chartTime(y, mo, day, h, mi, s);
            const Stamp stamp{v, y, mo, day, h, mi, s};
            if (!any || v < first.t) first = stamp;
            if (!any || v > last.t) last = stamp;
            any = true;
        }
    }
    // Without a complete task the time limits keep their initial values.
    if (!any) return true;
    // The length of the span picks the unit to which the axis is widened: over 365 days months,
    // over 7 days days, over an hour hours, otherwise seconds. Tasks from 3 March 14:00 to 13
    // March 09:00 get an axis from the start of 3 March to the start of 14 March. The upper limits
    // add 1 to a field without carrying, so chartTime has to cope with month 13 or hour 24.
    const double span = std::trunc(last.t - first.t);
    using chartkit::chartTime;
    if (span > 31536000) {
        d.m_timeMin = chartTime(first.y, first.mo, 0);
        d.m_timeMax = chartTime(last.y, last.mo + 1, 0);
    } else if (span > 604800) {
        d.m_timeMin = chartTime(first.y, first.mo, first.day);
        d.m_timeMax = chartTime(last.y, last.mo, last.day + 1);
    } else if (span > 3600) {
        d.m_timeMin = chartTime(first.y, first.mo, first.day, first.h);
        d.m_timeMax = chartTime(last.y, last.mo, last.day, last.h + 1);
    } else {
        d.m_timeMin = chartTime(first.y, first.mo, first.day, first.h, first.mi, first.s);
        d.m_timeMax = chartTime(last.y, last.mo, last.day, last.h, last.mi, last.s + 1);
    }
    return true;
}

// Turns each group's nodes and arcs into five objects, one entry per arc: start x, start y, end x,
// end y and arc value. The node positions are kept apart in m_netX and m_netY.
bool CChartDirDoc::BuildNetwork(ChartData& d) {
    if (d.m_chartType != CHART_NETNODE) return true;
    if (d.valueCount() == 0 || d.m_objectCount == 0) {
        ReportChartError(CHART_ERR_SHAPE);
        return false;
    }
    for (int g = 0; g < d.m_groupCount; ++g) {
        const int k = d.GetGroupObjectCount(g);
        const int o = d.m_groupStart[g];
        // Two layouts are accepted: two objects holding x,y pairs and from,to pairs, or five
        // objects holding x, y, from, to and arc value. All groups are checked before anything is
        // converted.
        const bool ok = (k == 2 && d.GetObjectLength(o) % 2 == 0 && d.GetObjectLength(o + 1) % 2 == 0) ||
                        (k == 5 && d.GetObjectLength(o) == d.GetObjectLength(o + 1) &&
                         d.GetObjectLength(o + 2) == d.GetObjectLength(o + 3));
        if (!ok) {
            ReportChartError(CHART_ERR_SHAPE);
            return false;
        }
    }
    std::vector<double> values;
    std::vector<int> objects;
    std::vector<int> starts;
    d.m_netX.assign(d.m_groupCount, {});
    d.m_netY.assign(d.m_groupCount, {});
    d.m_netNodeCount.assign(d.m_groupCount, 0);
    for (int g = 0; g < d.m_groupCount; ++g) {
        const int k = d.GetGroupObjectCount(g);
        const int o = d.m_groupStart[g];
        // Copies out the i-th object of this group.
        auto object = [&](int i) {
            std::vector<double> v(d.GetObjectLength(o + i));
            d.GetObjectValues(o + i, v.data());
            return v;
        };
        std::vector<double>& xs = d.m_netX[g];
        std::vector<double>& ys = d.m_netY[g];
        std::vector<double> from, to, value;
        if (k == 2) {
            const std::vector<double> nodes = object(0), arcs = object(1);
            for (size_t i = 0; i + 1 < nodes.size(); i += 2) {
                xs.push_back(nodes[i]);
                ys.push_back(nodes[i + 1]);
            }
            for (size_t i = 0; i + 1 < arcs.size(); i += 2) {
                from.push_back(arcs[i]);
                to.push_back(arcs[i + 1]);
                value.push_back(0.0);  // this layout carries no arc values
            }
        } else {
            xs = object(0);
            ys = object(1);
            from = object(2);
            to = object(3);
            value = object(4);
            // The length of the value object is not part of the shape check, so missing arc values
            // become 0 and surplus ones are dropped.
            value.resize(from.size(), 0.0);
        }
        const int nodes = static_cast<int>(xs.size());
        d.m_netNodeCount[g] = nodes;
        starts.push_back(5 * g);
        for (size_t a = 0; a < from.size(); ++a) {
            const double f = from[a], t = to[a];
            const double fi = std::trunc(f), ti = std::trunc(t);
            // Node numbers count from 1 within their own group. The test is written as a negated
            // whole so that NaN is rejected too, before the numbers are used as indexes.
            if (!(f >= 1 && f <= nodes && f - fi <= 0.00001 && t >= 1 && t <= nodes && t == ti)) {
                ReportChartError(CHART_ERR_VALUE);
                return false;
            }
            const int a1 = static_cast<int>(fi) - 1, a2 = static_cast<int>(ti) - 1;
            const double segment[5] = {xs[a1], ys[a1], xs[a2], ys[a2], value[a]};
            for (int e = 0; e < 5; ++e) {
                values.push_back(segment[e]);
                // Object numbers count from 1 across all groups: in group 1 the end x (e = 2) goes
                // to object 8.
                objects.push_back(5 * g + e + 1);
            }
        }
    }
    starts.push_back(5 * d.m_groupCount);
    const int groups = d.m_groupCount;
    // The values still stand arc by arc here; the sort below gathers them by object. A network
    // without arcs is left with no values, and ApplyBounds then refuses it.
    d.m_values = std::move(values);
    // The first argument counts the objects, five per group, while the array has one entry per
    // value.
    d.SetValueObjects(5 * groups, objects.data());
    d.SetGroupStarts(groups, starts.data());
    // The labels name the nodes, in node order: they do not move with the
    // segment values the sort reorders.
    const std::vector<std::string> nodeLabels = d.m_labels;
    d.SortByObject();
    d.m_labels = nodeLabels;
    return true;
}

// The chart type decides how many values form one point and so which filter runs. Data without
// values, labels or groups fails here without a message.
bool CChartDirDoc::ApplyBounds(ChartData& d) {
    if (d.valueCount() == 0 || d.m_labels.empty() || d.m_groupCount == 0 ||
        static_cast<int>(d.m_groupStart.size()) < d.m_groupCount + 1 || d.m_groupStart[d.m_groupCount] == 0)
        return false;
    switch (d.m_chartType) {
        case CHART_BAR: case CHART_LINE: case CHART_HISTO: case CHART_PIE: case CHART_RADAR:
            return FilterSingles(d);
        case CHART_CURVE: case CHART_NETARC: case CHART_NETNODE: case CHART_SCATTER:
            return FilterPairs(d);
        case CHART_BUBBLE: case CHART_CONTOUR: case CHART_SURFACE:
            return FilterTriples(d);
        // GANTT, SPACETIME, STBAR and TORNADO charts keep all their values, whatever the bounds.
        default:
            return true;
    }
}

bool CChartDirDoc::FilterSingles(ChartData& d) {
    const bool pie = d.m_chartType == CHART_PIE;
    // A pie goes on even without bounds, because its zero values are dropped here.
    if (filter_off(d) && !pie) return true;
    const int s = d.GetGroupValues(0, nullptr);
    for (int g = 1; g < d.m_groupCount; ++g) {
        if (d.GetGroupValues(g, nullptr) != s) {
            ReportChartError(CHART_ERR_FILTER);
            return false;
        }
    }
    // Also keeps the modulo below from dividing by zero.
    if (s == 0) return true;
    // The first group decides for all groups, position by position.
    const int first = d.m_objectStart[d.m_groupStart[0]];
    std::vector<char> keep(d.valueCount());
    for (int j = 0; j < d.valueCount(); ++j) {
        // Relies on the groups lying one after another with s values each. With bounds 0 to 10, a
        // first group 5, 20, 7 and a second 1, 2, 30, position 1 goes from both, leaving 5, 7 and
        // 1, 30.
        const double v = d.m_values[first + j % s];
        keep[j] = inside(d, v) && !(pie && v == 0.0);
    }
    keep_values(d, keep);
    return true;
}

bool CChartDirDoc::FilterPairs(ChartData& d) {
    if (filter_off(d)) return true;
    // Curves, arcs and node networks cannot lose single points, so a finite bound is an error for
    // them.
    if (d.m_chartType != CHART_SCATTER) {
        ReportChartError(CHART_ERR_BOUNDS);
        return false;
    }
    return FilterTuples(d, 2);
}

bool CChartDirDoc::FilterTriples(ChartData& d) {
    if (filter_off(d)) return true;
    return FilterTuples(d, 3);
}

// Points of width values each, given in a group either as one object of
// consecutive tuples or as width objects of equal length: a point stays
// when its first value lies within the bounds.
bool CChartDirDoc::FilterTuples(ChartData& d, int width) {
    std::vector<char> keep(d.valueCount(), 1);
    for (int g = 0; g < d.m_groupCount; ++g) {
        const int k = d.GetGroupObjectCount(g);
        const int o = d.m_groupStart[g];
        // A single object is read as tuples, but only if its length is a multiple of width;
        // otherwise the group falls through to the shape error.
        if (k == 1 && d.GetObjectLength(o) % width == 0) {
            const int len = d.GetObjectLength(o), at = d.m_objectStart[o];
            for (int i = 0; i < len; i += width) {
                const char in = inside(d, d.m_values[at + i]);
                for (int w = 0; w < width; ++w) keep[at + i + w] = in;
            }
            continue;
        }
        bool equal = k == width;
        for (int w = 1; equal && w < width; ++w) equal = d.GetObjectLength(o + w) == d.GetObjectLength(o);
        if (!equal) {
            ReportChartError(CHART_ERR_SHAPE);
            return false;
        }
        const int len = d.GetObjectLength(o);
        for (int i = 0; i < len; ++i) {
            const char in = inside(d, d.m_values[d.m_objectStart[o] + i]);
            // The verdict on the first object's value is copied to the same position in the
            // others. With bounds 0 to 10, x = 5, 20 and y = 1, 2 give keep = 1, 0, 1, 0.
            for (int w = 0; w < width; ++w) keep[d.m_objectStart[o + w] + i] = in;
        }
    }
    keep_values(d, keep);
    return true;
}

// Looks for one set of category names that all series repeat. Finding none is no failure: the
// result is still true and m_sharedCategories stays false. Only missing labels or values return
// false.
bool CChartDirDoc::AnalyzeCategories(ChartData& d) {
    d.m_sharedCategories = false;
    if (d.m_labels.empty() || d.m_values.empty()) return false;
    if (!d.m_labelsPerValue || d.m_groupCount != d.m_objectCount || d.m_groupCount <= 0) return true;
    const int b = d.GetGroupValues(0, nullptr);
    for (int g = 1; g < d.m_groupCount; ++g)
        if (d.GetGroupValues(g, nullptr) != b) return true;
    if (d.labelCount() < b * d.m_groupCount) return true;
    // The category is the part of a label from its first parenthesis on, without the parentheses
    // unless it has a comma: "x(1)" gives "1", "x(1,A)" gives "(1,A)", and "Jan" stays as it is.
    auto category = [](const std::string& label) {
        const size_t open = label.find('(');
        std::string part = open == std::string::npos ? label : label.substr(open);
        if (part.find(',') == std::string::npos)
            part.erase(std::remove_if(part.begin(), part.end(), [](char c) { return c == '(' || c == ')'; }),
                       part.end());
        return part;
    };
    std::vector<std::string> names(b);
    for (int i = 0; i < b; ++i) {
        names[i] = category(d.m_labels[i]);
        // Labels lie series after series: with b = 3, position 2 of series 1 is label 5. One
        // mismatch ends the search.
        for (int g = 1; g < d.m_groupCount; ++g)
            if (category(d.m_labels[g * b + i]) != names[i]) return true;
    }
    d.m_sharedCategories = true;
    d.BuildCategoryNames(names);
    return true;
}

bool CChartDirDoc::BuildHistogram(ChartData& d) {
    if (d.m_chartType != CHART_HISTO) return true;
    if (d.m_values.empty()) return false;
    if (d.m_groupCount > 1) {
        ReportChartError(CHART_ERR_SHAPE);
        return false;
    }
    if (!services_.histogram) {
        ReportChartError(CHART_ERR_MEMORY);
        return false;
    }
    // The service takes a non-const pointer, so it gets a copy and d keeps its values.
    std::vector<double> values = d.m_values;
    const int count = static_cast<int>(values.size());
    // Every count of 0 or less lets the library choose; it is asked first.
    int bins = d.m_bins;
    if (bins <= 0) {
        bins = 0;
        if (services_.histogram(count, values.data(), &bins, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr) != 0 ||
            bins <= 0) {
            ReportChartError(CHART_ERR_MEMORY);
            return false;
        }
    }
    // The arrays are sized by the bin count passed in, so a call that comes back with another
    // count is treated as a failure.
    std::vector<int> counts(bins);
    std::vector<double> mean(bins), share(bins), cumulative(bins), left(bins), right(bins);
    if (services_.histogram(count, values.data(), &bins, counts.data(), mean.data(), share.data(),
                            cumulative.data(), left.data(), right.data()) != 0 ||
        bins != static_cast<int>(counts.size())) {
        ReportChartError(CHART_ERR_MEMORY);
        return false;
    }
    d.SetBinCounts(bins, counts.data());
    // Bin labels replace the value labels, so they are per bin and no longer per value. Edges are
    // printed with five significant digits and stripped of padding: 0 and 2.5 give "[0, 2.5)".
    if (d.m_labelBins) {
        auto trimmed = [](double v) {
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%12.5g", v);
            std::string s(buffer);
            s.erase(0, s.find_first_not_of(' '));
            s.erase(s.find_last_not_of(' ') + 1);
            return s;
        };
        std::vector<std::string> labels(bins);
        for (int i = 0; i < bins; ++i) labels[i] = "[" + trimmed(left[i]) + ", " + trimmed(right[i]) + ")";
        d.SetLabelsOrAxisTitles(bins, labels, false);
    }
    return true;
}
