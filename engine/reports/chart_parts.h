// Pieces shared by the chart builders (chart_builder.cpp, chart_tables.cpp,
// chart_plots.cpp): argument access, attribute values and names, member-name
// lists and the calls that send texts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/kernel/chart_host.h"
#include "engine/kernel/prxtype.h"

namespace chart {

constexpr int32_t kTextWidth = 800;  // room of a title or legend buffer, terminator included

struct Args {
    WORKWORD* work;
    PRXTYPE& st;
    int32_t n;
    const double* values;
    const int32_t* indexes;
    const int32_t* tags;
    // Argument k (1-based).
    int32_t tag(int32_t k) const { return k >= 1 && k <= n ? tags[k - 1] : 0; }
    int32_t index(int32_t k) const { return indexes[k - 1]; }
    double value(int32_t k) const { return values[k - 1]; }
    bool is_attribute(int32_t k) const;
    // The text of a text argument, at most 799 characters.
    std::string text(int32_t k) const;
};

// A text sent to the host with a terminator (the length argument 1).
inline int send_text(int (*call)(intptr_t*, const char*, int32_t), intptr_t& h, const std::string& text) {
    return call(&h, text.c_str(), 1);
}

int32_t attribute_set(WORKWORD* work, PRXTYPE& st, int32_t a);
int32_t set_size(WORKWORD* work, PRXTYPE& st, int32_t s);
// Index set j (from 1) of set s.
int32_t index_set(WORKWORD* work, PRXTYPE& st, int32_t s, int32_t j);
std::string attribute_name(WORKWORD* work, PRXTYPE& st, int32_t a);
// All values of attribute a in member order; false when they could not be read.
bool attribute_values(WORKWORD* work, PRXTYPE& st, int32_t a, std::vector<double>& out);
// The member names of set s, each followed by a zero byte (no final one);
// false when no block could be had.
bool member_names(WORKWORD* work, PRXTYPE& st, int32_t s, std::string& out);
// True for NONE in any case.
bool is_none(const std::string& text);

// Chart title and axis titles of the stacked-bar and Gantt charts
// (arguments 1 to 3). Status 0, 1 or 2.
int32_t CHART_TITLES(const Args& a, intptr_t& h);
// The builders of the stacked bars (direction 0 vertical, 1 horizontal) and
// of the Gantt chart; statuses of CHART_BUILD.
int32_t CHART_STACKED_BARS(const Args& a, intptr_t& h, int32_t direction);
int32_t CHART_GANTT_DATA(const Args& a, intptr_t& h);

}  // namespace chart
