// Stand-in until the model outline exists: no outline is ever built yet, so
// there is nothing to delete. Weak: the reports'
// definitions replace them.
#include "engine/reports/outline_standin.h"

__attribute__((weak)) void DELETEOUTLINE(WORKWORD*, PRXTYPE&) {}
