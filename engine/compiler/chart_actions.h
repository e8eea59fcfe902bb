// Chart statements and the other statement functions of CALC sections.
#pragma once

#include <cstdint>

// True for @CHART( and the chart kinds @CHARTBAR( .. @CHARTGANTT(.
bool IS_CHART_TOKEN(int32_t token);
