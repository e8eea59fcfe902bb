// Stand-in until the list-report writer exists (see list_report_standin.h):
// weak, so the real writer replaces it. It fails with the status that says
// the list report is not available; the caller reports it (message 152).
#include "engine/datalinks/list_report_standin.h"


__attribute__((weak)) void WRITE_LIST_REPORT(WORKWORD* work, PRXTYPE& st, const char*, int32_t, BLOCK_HANDLE, BLOCK_HANDLE,
                                             BLOCK_HANDLE, char, int32_t, const char*, int32_t,
                                             BLOCK_HANDLE& head_lines, int32_t& n_head_lines, int32_t& n_lines,
                                             int32_t, const int32_t*, char, int32_t& status) {
    head_lines = 0;
    n_head_lines = n_lines = 0;
    status = LIST_REPORT_NOT_AVAILABLE;
}
