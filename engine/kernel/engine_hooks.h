// The kernel's way up: the few places where kernel code needs a higher
// subsystem (to release what it keeps of a model, to name its objects in a
// message, to read the solver library's clock and dates) call through this
// table. The session fills it at start-up (REGISTER_ENGINE_HOOKS); until then
// every entry does nothing or gives the safe answer noted beside it.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"
#include "engine/kernel/scanner.h"

struct EngineHooks {
    // ---- releases when the model text or the generated model goes
    // The generator's scalar model.
    void (*release_scalar_model)(WORKWORD* work, PRXTYPE& st);
    // The solver's read-back copy of the loaded model.
    void (*release_readback_blocks)(PRXTYPE& st);
    // The stochastic tables and the last stochastic solve's results.
    void (*reset_stochastic_tables)(PRXTYPE& st);
    // The executor's declaration lists (SOS, ALLDIFF, priorities, ...).
    void (*release_declaration_lists)(PRXTYPE& st);
    // The generator's list of rows with a convexity property.
    void (*free_convex_row_list)(PRXTYPE& st);
    // The compiler's set-usage blocks.
    void (*release_set_usage)(WORKWORD* work, PRXTYPE& st);
    // The model outline of the reports.
    void (*delete_outline)(WORKWORD* work, PRXTYPE& st);
    // The object view of the reports.
    void (*release_object_view)(WORKWORD* work, PRXTYPE& st);

    // ---- start values
    // The solution status and the solver parameter file as INIT leaves them.
    void (*reset_solver_fields)(PRXTYPE& st);

    // ---- dates and the run clock, kept by the solver library
    // Sets the library's date base to 1 January of year.
    void (*set_date_base)(int32_t year);
    // Now as a scalar time (0.0 without a library).
    double (*now_as_scalar_time)(PRXTYPE& st);
    // Today's day number (0 without a library).
    int32_t (*today_day_number)();
    // True (-1) when the run's time limit has been reached (false by default).
    int32_t (*time_limit_reached)(PRXTYPE& st);

    // ---- texts of messages that name an upper subsystem's objects
    // Numbers the compiler's reader truncated to infinity (0 by default).
    int32_t (*truncated_number_count)(const PRXTYPE& st);
    // The solver library's text of its error code; nonzero when there is none.
    int32_t (*solver_library_message)(PRXTYPE& st, int32_t code, char* text);
    // The R link's last error text (length: room in, length out); nonzero when none.
    int32_t (*r_link_last_error)(PRXTYPE& st, int32_t& length, char* text);
    // The rows with non-unique roots (count 0, pairs nullptr by default).
    void (*non_unique_roots)(WORKWORD* work, PRXTYPE& st, int32_t& count, const int32_t*& pairs);
    // The model row of a solver row (-1 by default).
    int32_t (*solver_row_to_model_row)(WORKWORD* work, PRXTYPE& st, int32_t solver_row);
    // "NAME(v1,v2)" of attribute k of set s (length 0 by default).
    void (*element_name_text)(WORKWORD* work, PRXTYPE& st, int32_t k, int32_t s, const double* values,
                              char* text, int32_t text_length, int32_t& length);

    // ---- the executor and the data links under the kernel's readers
    // The expression evaluator of set conditions; by default every
    // evaluation fails as a function not built (status 19).
    int32_t (*evaluate_expression)(WORKWORD* work, PRXTYPE& st, const int32_t* code, int32_t first,
                                   int32_t last, const int32_t* slots, int32_t nslots, const int32_t* atx,
                                   int32_t& stop, int32_t to_file, int32_t& status, double& aux,
                                   double& result);
    // Shows the run status in the status window while sets are built.
    void (*refresh_status_window)(PRXTYPE& st);
    // The model text's source reader with its include files; by default the
    // source ends at once.
    SOURCE_READER model_source_reader;
    // Its run reader for plain stretches of model text; none by default.
    SOURCE_RUN_READER model_source_run;
};

// The table in force (the defaults until the session registers its own).
EngineHooks& engine_hooks();
