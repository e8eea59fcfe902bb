// Stacked-bar charts (one table-like attribute) and Gantt charts (start and
// end times over a set of resource and task pairs).
#include <algorithm>
#include <vector>

#include "engine/executor/exec_frame.h"
#include "engine/kernel/set_storage.h"
#include "engine/reports/chart_builder.h"
#include "engine/reports/chart_parts.h"

namespace chart {

// The chart title and the axis titles differ when omitted: without a chart title no call is made,
// while an omitted axis title is sent as an empty text. NONE is recognised for the chart title
// alone; as an axis title it is sent as it stands.
int32_t CHART_TITLES(const Args& a, intptr_t& h) {
    const ChartCallbacks& c = chart_host();
    const int32_t t1 = a.tag(1);
    if (t1 == TAG_TEXT) {
        std::string title = a.text(1);
        if (is_none(title)) title.clear();
        if (send_text(c.CHART2TITLE, h, title) == 0) return CHART_CALL_FAILED;
    } else if (t1 != TAG_DEFAULT_ARG) {
        return CHART_ARGUMENT_MISFIT;
    }
    for (int32_t k = 2; k <= 3; ++k) {
        const int32_t t = a.tag(k);
        if (t != TAG_TEXT && t != TAG_DEFAULT_ARG) return CHART_ARGUMENT_MISFIT;
        if (send_text(k == 2 ? c.CHART2XAXISTITLE : c.CHART2YAXISTITLE, h, t == TAG_TEXT ? a.text(k) : std::string()) ==
            0)
            return CHART_CALL_FAILED;
    }
    return 0;
}

namespace {

// Narrows the result of CHART_TITLES to the statuses the builders return: a misfit, lack of memory
// and 0 pass through, and any other value becomes a failed call.
int32_t titles_status(int32_t status) {
    return status == CHART_ARGUMENT_MISFIT || status == CHART_NO_MEMORY || status == 0 ? status : CHART_CALL_FAILED;
}

}  // namespace

// Takes the table alone, or three titles and then the table. The values are regrouped by category,
// so that each stack becomes one object and one group, and the stack names become the legends.
int32_t CHART_STACKED_BARS(const Args& a, intptr_t& h, int32_t direction) {
    const ChartCallbacks& c = chart_host();
    WORKWORD* work = a.work;
    PRXTYPE& st = a.st;
    if (c.CHART2TYPE(&h, "STBAR", 6) == 0) return CHART_CALL_FAILED;
    int32_t table = 1;
    if (a.n == 4) {
        const int32_t status = titles_status(CHART_TITLES(a, h));
        if (status != 0) return status;
        table = 4;
    } else if (a.n != 1) {
        return CHART_ARGUMENT_MISFIT;
    }
    c.CHART2STACKEDBARDIR(&h, &direction);
    if (!a.is_attribute(table)) return CHART_ARGUMENT_MISFIT;
    const int32_t attr = a.index(table);
    const int32_t s = attribute_set(work, st, attr);
    const int32_t n = set_size(work, st, s);
    const int32_t d = SET_DIMENSION(work, st, s);
    if (d > 2) return CHART_ARGUMENT_MISFIT;
    // A one-dimensional table is a single column. Its own set then supplies both the legends and
    // the labels, which is why the label count below comes from the set size and not from columns.
    int32_t rows = n, columns = 1, stacks = s, categories = s;
    if (d == 2) {
        stacks = index_set(work, st, s, 1);
        categories = index_set(work, st, s, 2);
        rows = set_size(work, st, stacks);
        columns = set_size(work, st, categories);
    }
    // Accepts a two-dimensional set only when it holds as many members as there are pairs: 3
    // stacks by 4 categories need 12, and 10 are refused. The product is taken in 64 bits so that
    // it cannot overflow.
    if (static_cast<int64_t>(rows) * columns != n) return CHART_ARGUMENT_MISFIT;
    std::vector<double> table_values;
    // The loops below index n values, so a shorter or longer result must not get past this point.
    if (!attribute_values(work, st, attr, table_values) || static_cast<int32_t>(table_values.size()) != n)
        return CHART_NO_MEMORY;
    // Row by row (over the stacks) into column by column (over the categories).
    std::vector<double> values(static_cast<size_t>(n) + 1, 0.0);
    // Both arrays hold one spare zero after the n entries, so they are not empty even when n is 0.
    std::vector<int32_t> objects(static_cast<size_t>(n) + 1, 0);
    // With 2 rows and 3 columns, the value of row 0 and column 2 moves from place 2 to place 2 * 2
    // + 0 = 4.
    for (int32_t i = 0; i < rows; ++i)
        for (int32_t j = 0; j < columns; ++j) values[static_cast<size_t>(j) * rows + i] = table_values[static_cast<size_t>(i) * columns + j];
    // Within a category the stacks follow one another, so two rows give 1, 2, 1, 2 and so on.
    for (int32_t i = 0; i < n; ++i) objects[i] = i % rows + 1;
    std::vector<int32_t> starts;
    // Each group holds one object, which takes rows + 1 bounds: 0, 1, 2 for two stacks.
    for (int32_t g = 0; g <= rows; ++g) starts.push_back(g);
    std::string legends;
    if (!member_names(work, st, stacks, legends)) return CHART_NO_MEMORY;
    // The legends must fit the text room together with the closing zero byte.
    if (legends.size() + 1 > static_cast<size_t>(kTextWidth)) return CHART_CALL_FAILED;
    // Restores the closing zero byte that member_names leaves off; the labels below get theirs the
    // same way.
    legends += '\0';
    if (c.CHART2LOADDATA(&h, &n, values.data()) == 0 || c.CHART2LOADOBJECTDATA(&h, &rows, objects.data()) == 0 ||
        c.CHART2LOADGROUPDATA(&h, &rows, starts.data()) == 0 || c.CHART2LEGENDS(&h, &rows, legends.c_str(), 1) == 0)
        return CHART_CALL_FAILED;
    std::string labels;
    if (!member_names(work, st, categories, labels)) return CHART_NO_MEMORY;
    labels += '\0';
    const int32_t label_count = set_size(work, st, categories);
    if (c.CHART2LABELS(&h, &label_count, labels.c_str()) == 0) return CHART_CALL_FAILED;
    c.CHART2SHOW(&h);
    return 0;
}

// Takes the start and end attributes, alone or after three titles. The last index set of their
// common set holds the tasks and the one before it the resources; a third one may stand in front.
// The chart is loaded but not shown here.
int32_t CHART_GANTT_DATA(const Args& a, intptr_t& h) {
    const ChartCallbacks& c = chart_host();
    WORKWORD* work = a.work;
    PRXTYPE& st = a.st;
    if (c.CHART2TYPE(&h, "GANTT", 6) == 0) return CHART_CALL_FAILED;
    int32_t first = 1;
    if (a.n == 5) {
        const int32_t status = titles_status(CHART_TITLES(a, h));
        if (status != 0) return status;
        first = 4;
    } else if (a.n != 2) {
        return CHART_ARGUMENT_MISFIT;
    }
    if (!a.is_attribute(first) || !a.is_attribute(first + 1)) return CHART_ARGUMENT_MISFIT;
    const int32_t start = a.index(first), end = a.index(first + 1);
    const int32_t s = attribute_set(work, st, start);
    // Both attributes must share one set, because member k is used below to find both its start
    // and its end. A primitive set has no pairs of resource and task.
    if (attribute_set(work, st, end) != s || is_true(IS_PRIMITIVE_SET(work, st, s))) return CHART_ARGUMENT_MISFIT;
    const int32_t d = SET_DIMENSION(work, st, s);
    if (d != 2 && d != 3) return CHART_ARGUMENT_MISFIT;
    const int32_t tasks = index_set(work, st, s, d);
    const int32_t resources = index_set(work, st, s, d - 1);
    // With primitive index sets, each one supplies exactly one number of a member's tuple, so
    // places d - 1 and d - 2 below are the task and the resource.
    if (!is_true(IS_PRIMITIVE_SET(work, st, tasks))) return CHART_ARGUMENT_MISFIT;
    const int32_t task_count = set_size(work, st, tasks);
    c.CHART2GANTTTASKS(&h, &task_count);
    if (!is_true(IS_PRIMITIVE_SET(work, st, resources))) return CHART_ARGUMENT_MISFIT;
    // For two dimensions the first index set is the resource set, which has just been checked.
    if (d == 3 && !is_true(IS_PRIMITIVE_SET(work, st, index_set(work, st, s, 1)))) return CHART_ARGUMENT_MISFIT;
    std::vector<double> starts, ends;
    if (!attribute_values(work, st, start, starts) || !attribute_values(work, st, end, ends)) return CHART_NO_MEMORY;
    const int32_t m = set_size(work, st, s);
    std::vector<double> values;
    std::vector<int32_t> objects;
    int32_t tuple[MAX_SET_DIMENSION];
    // Each member becomes four values that carry the same object number. In two dimensions, member
    // 5 with resource 2, task 3, start 4 and end 6.5 gives 5, 3, 4, 6.5, each under object 2. In
    // three dimensions the first value is the member's first index instead of k.
    for (int32_t k = 1; k <= m; ++k) {
        int32_t arity = 0;
        MEMBER_INDEX_TUPLE(work, st, s, k, arity, tuple);
        // A shorter tuple would leave the places read below unset.
        if (arity < d) return CHART_ARGUMENT_MISFIT;
        const int32_t object = tuple[d - 2];
        values.push_back(d == 2 ? k : tuple[0]);
        values.push_back(tuple[d - 1]);
        values.push_back(starts[static_cast<size_t>(k - 1)]);
        values.push_back(ends[static_cast<size_t>(k - 1)]);
        objects.insert(objects.end(), 4, object);
    }
    values.push_back(0.0);
    objects.push_back(0);
    // Leaves out the zero added at the end of the arrays.
    const int32_t count = 4 * m;
    // Counts all resources of the set, also those without a task, so that it agrees with the
    // legends.
    const int32_t resource_count = set_size(work, st, resources);
    if (c.CHART2LOADDATA(&h, &count, values.data()) == 0 ||
        c.CHART2LOADOBJECTDATA(&h, &resource_count, objects.data()) == 0)
        return CHART_CALL_FAILED;
    std::string labels, legends;
    if (!member_names(work, st, tasks, labels) || !member_names(work, st, resources, legends)) return CHART_NO_MEMORY;
    labels += '\0';
    legends += '\0';
    if (c.CHART2LABELS(&h, &task_count, labels.c_str()) == 0 ||
        c.CHART2LEGENDS(&h, &resource_count, legends.c_str(), 1) == 0)
        return CHART_CALL_FAILED;
    return 0;
}

}  // namespace chart
