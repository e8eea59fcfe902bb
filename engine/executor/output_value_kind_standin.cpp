// Stand-in until the data links' translation exists: the modeling
// language's status code of the current solution status, as @STATUS and the
// data-output operations give it. Weak: the data links' definition replaces it.
#include "engine/executor/output_value_kind_standin.h"

__attribute__((weak)) void OUTPUT_VALUE_KIND(const PRXTYPE& st, int32_t& number) {
    switch (st.SOLUTION_STATUS) {
        case 1: number = 0; break;
        case 3: number = 1; break;
        case 4: number = 2; break;
        case 5: number = 4; break;
        case 6: number = 5; break;
        case 8: number = 6; break;
        case 9: number = 7; break;
        case 10: number = 8; break;
        case 11: number = 9; break;
        default: number = 3; break;
    }
}
