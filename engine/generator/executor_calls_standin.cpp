// Stand-ins until the model executor and its @function library are linked:
// the symbolic run reports that the executor is missing, and library folds
// report that they cannot run. Weak: the executor's definitions replace them.
#include <cstring>

#include "engine/generator/executor_calls.h"

__attribute__((weak)) void XECUTES_P(WORKWORD*, PRXTYPE&, WORKWORD*, int32_t&, int32_t&, int32_t&,
                                     int32_t& notfin, int32_t& numdef, intptr_t&, intptr_t&,
                                     int32_t& newobj, int32_t& warnlate, int32_t&, double& result,
                                     int32_t& rownameidx, intptr_t& rowstarts, intptr_t& rownames,
                                     intptr_t& rowkinds, intptr_t& framevals, intptr_t& frameends,
                                     intptr_t& varends, intptr_t& rowvars, intptr_t& blockrowlist,
                                     intptr_t& rowstagelist, intptr_t& ccprowlist, int32_t& line,
                                     RUN_STATUS_RECORD&, int32_t& status) {
    numdef = newobj = warnlate = rownameidx = line = 0;
    result = 0.0;
    rowstarts = rownames = rowkinds = framevals = frameends = varends = rowvars = 0;
    blockrowlist = rowstagelist = ccprowlist = 0;
    notfin = -1;
    status = EXECUTOR_NOT_LINKED;
}

__attribute__((weak)) void CLEAR_RUN_STATUS(RUN_STATUS_RECORD& record) {
    std::memset(record.ints, 0, sizeof record.ints);
    for (double& r : record.reals) r = 0.0;
    std::memset(record.text1, ' ', sizeof record.text1);
    std::memset(record.text2, ' ', sizeof record.text2);
}

__attribute__((weak)) void SYMBOLIC_LIBRARY_FOLD(WORKWORD*, PRXTYPE&, int32_t, int32_t,
                                                 const double*, double& value, int32_t& status) {
    value = 0.0;
    status = 1;
}

__attribute__((weak)) void SET_STAGE_COUNT(WORKWORD*, PRXTYPE&, int32_t, int32_t& status) { status = 1; }
