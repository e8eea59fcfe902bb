/*
 * Keeps one table of function pointers through which kernel code calls upward, and fills it with
 * defaults that do nothing or report no result. The table is built from constant addresses, so it
 * is usable even during static initialisation. Callers reach it through the accessor at the end
 * and can call an entry without testing it, except the run reader, which starts null.
 */
#include "engine/kernel/engine_hooks.h"

namespace {

// Status of an evaluation the engine cannot make: a function not built.
constexpr int32_t kEvalNotBuilt = 19;

void no_release(WORKWORD*, PRXTYPE&) {}
void no_reset(PRXTYPE&) {}
void no_date_base(int32_t) {}
double no_scalar_time(PRXTYPE&) { return 0.0; }
int32_t no_day_number() { return 0; }
int32_t no_time_limit(PRXTYPE&) { return LFALSE; }
int32_t no_truncated_numbers(const PRXTYPE&) { return 0; }
// Nonzero means no text: the caller returns before reading the buffer, which stays untouched here.
int32_t no_library_message(PRXTYPE&, int32_t, char*) { return 1; }
int32_t no_r_error(PRXTYPE&, int32_t& length, char*) {
    // length arrives holding the buffer's room, so it must be cleared to not pass for a text
    // length.
    length = 0;
    return 1;
}
void no_roots(WORKWORD*, PRXTYPE&, int32_t& count, const int32_t*& pairs) {
    count = 0;
    pairs = nullptr;
}
int32_t no_model_row(WORKWORD*, PRXTYPE&, int32_t) { return -1; }
void no_element_name(WORKWORD*, PRXTYPE&, int32_t, int32_t, const double*, char*, int32_t, int32_t& length) {
    // Zero length makes message 70 fall back to the plain attribute name.
    length = 0;
}
int32_t no_evaluation(WORKWORD*, PRXTYPE&, const int32_t*, int32_t, int32_t, const int32_t*, int32_t,
                      const int32_t*, int32_t&, int32_t, int32_t& status, double& aux, double& result) {
    // The stop argument is left as the caller set it.
    status = kEvalNotBuilt;
    aux = 0.0;
    result = 0.0;
    return LFALSE;
}
void no_source(WORKWORD*, PRXTYPE&, char, const char*, int32_t&, int32_t, int32_t& pending, char&,
               int32_t& at_end, int32_t& status) {
    pending = 0;
    at_end = LTRUE;
    status = 0;
}

// Initialisers must follow the declaration order in EngineHooks; an entry left out would be null.
EngineHooks g_hooks = {
    .release_scalar_model = no_release,
    .release_readback_blocks = no_reset,
    .reset_stochastic_tables = no_reset,
    .release_declaration_lists = no_reset,
    .free_convex_row_list = no_reset,
    .release_set_usage = no_release,
    .delete_outline = no_release,
    .release_object_view = no_release,
    .reset_solver_fields = no_reset,
    .set_date_base = no_date_base,
    .now_as_scalar_time = no_scalar_time,
    .today_day_number = no_day_number,
    .time_limit_reached = no_time_limit,
    .truncated_number_count = no_truncated_numbers,
    .solver_library_message = no_library_message,
    .r_link_last_error = no_r_error,
    .non_unique_roots = no_roots,
    .solver_row_to_model_row = no_model_row,
    .element_name_text = no_element_name,
    .evaluate_expression = no_evaluation,
    .refresh_status_window = no_reset,
    .model_source_reader = no_source,
    .model_source_run = nullptr,
};

}  // namespace

EngineHooks& engine_hooks() { return g_hooks; }
