/*
 * Copies the engine's parameter table into fixed arrays and sends back only the current values,
 * never the defaults or limits.
 */
#include "frontend/shell/tolerances.h"

#include "engine/kernel/config.h"

CPRAXOTolerances::CPRAXOTolerances(PRXTYPE* state) {
    if (state != nullptr) LoadFromEngine(*state);
}

void CPRAXOTolerances::LoadFromEngine(PRXTYPE& state) {
    count = SLOTS;
    RETTOLS(state, count, kind, currentReal, defaultReal, minReal, maxReal, currentInt, defaultInt,
            minInt, maxInt);
    filled = true;
}

void CPRAXOTolerances::SaveToEngine(PRXTYPE& state) const {
    // An unfilled snapshot holds no values worth sending.
    if (!filled) return;
    RECTOLS(state, count, currentReal, currentInt);
}

void CPRAXOTolerances::SetDefaults() {
    // On an unfilled snapshot count is 0 and nothing changes; the second test keeps the index
    // inside the arrays.
    for (int i = 0; i < count && i < SLOTS; ++i) {
        currentReal[i] = defaultReal[i];
        currentInt[i] = defaultInt[i];
    }
}
