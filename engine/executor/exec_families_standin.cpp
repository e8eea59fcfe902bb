// Stand-ins for the opcode families that are built elsewhere: each claims no
// opcode, so the interpreters report the opcode as unsupported (an internal
// error status, never a silent success). Weak: the family's real definition
// replaces its stand-in when linked.
#include "engine/executor/exec_frame.h"

__attribute__((weak)) bool dispatch_declarations(WORKWORD*, PRXTYPE&, ExecFrame&, int32_t, int32_t&) {
    return false;
}
__attribute__((weak)) bool dispatch_procedures(WORKWORD*, PRXTYPE&, ExecFrame&, int32_t, int32_t&) {
    return false;
}
__attribute__((weak)) bool dispatch_output(WORKWORD*, PRXTYPE&, ExecFrame&, int32_t, int32_t&) { return false; }
__attribute__((weak)) bool dispatch_calc_statements(WORKWORD*, PRXTYPE&, ExecFrame&, int32_t, int32_t&) {
    return false;
}
__attribute__((weak)) bool dispatch_references(WORKWORD*, PRXTYPE&, ExecFrame&, int32_t, int32_t&) {
    return false;
}
__attribute__((weak)) bool dispatch_functions(WORKWORD*, PRXTYPE&, ExecFrame&, int32_t, int32_t&) {
    return false;
}
