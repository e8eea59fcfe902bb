// Stand-ins until the reports subsystem exists: no outline and no object view
// are ever built yet, so there is nothing to delete. Weak: the reports'
// definitions replace them.
#include "engine/reports/outline_standin.h"

__attribute__((weak)) void DELETEOUTLINE(WORKWORD*, PRXTYPE&) {}
__attribute__((weak)) void RELEASE_OBJECT_VIEW(WORKWORD*, PRXTYPE&) {}
