// Weak: the solver driver's definition replaces it.
#include "engine/reports/result_summary_standin.h"

__attribute__((weak)) void RESULTSUMMARY(WORKWORD*, PRXTYPE&) {}
