/*
 * Stores functions of the compiler, executor, generator, report, solver and datalink code in the
 * table that engine_hooks() returns, so the kernel can call them through that table. Functions
 * that fit are assigned directly, while short lambdas supply fixed arguments, pick fields out of
 * the state record or convert results. REGISTER_ENGINE_HOOKS is the one entry point: under a once
 * flag it fills the kernel table first and then runs the registration functions of the individual
 * subsystems.
 */
#include "engine/session/hook_registration.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "engine/compiler/compile_driver.h"
#include "engine/compiler/compile_support.h"
#include "engine/datalinks/datalink_hooks.h"
#include "engine/datalinks/include_files.h"
#include "engine/datalinks/r_bridge.h"
#include "engine/datalinks/r_link.h"
#include "engine/executor/dates.h"
#include "engine/executor/declaration_lists.h"
#include "engine/executor/eval_expression.h"
#include "engine/executor/executor_hooks.h"
#include "engine/executor/member_names.h"
#include "engine/generator/non_unique_roots.h"
#include "engine/generator/scalar_model_release.h"
#include "engine/kernel/engine_hooks.h"
#include "engine/kernel/model_outline.h"
#include "engine/reports/object_view.h"
#include "engine/reports/report_hooks.h"
#include "engine/reports/stochastic_reset.h"
#include "engine/solver/model_debugger.h"
#include "engine/solver/readback_release.h"
#include "engine/solver/solver_hooks.h"
#include "engine/solverlib/solution_status.h"
#include "engine/solverlib/solver_callbacks.h"
#include "engine/solverlib/time_limit.h"
#include "engine/solverlib/wrappers.h"

namespace {

void register_hooks() {
    EngineHooks& h = engine_hooks();
    h.release_scalar_model = RELEASE_SCALAR_MODEL;
    h.release_readback_blocks = RELEASE_READBACK_BLOCKS;
    h.reset_stochastic_tables = RESET_SOLUTION_BLOCKS;
    h.release_declaration_lists = RELEASE_DECLARATION_LISTS;
    h.free_convex_row_list = FREE_CONVEX_ROW_LIST;
    h.release_set_usage = RELEASE_SET_USAGE;
    // The cast fixes the exact signature, so an overload of another shape cannot be chosen.
    h.delete_outline = static_cast<void (*)(WORKWORD*, PRXTYPE&)>(DELETEOUTLINE);
    h.release_object_view = RELEASE_OBJECT_VIEW;

    h.reset_solver_fields = [](PRXTYPE& st) {
        RESET_SOLUTION_STATUS(st);
        SET_SOLVER_PARAM_FILE(st, "", 0);
    };

    // The hook passes only a year; the base is pinned to 1 January of it.
    h.set_date_base = [](int32_t year) { W_KSdateSetBaseDate(year, 1, 1); };
    h.now_as_scalar_time = TODAY_STM;
    h.today_day_number = [] {
        // Starting from 1-1-1 keeps the input to DAY_NUMBER defined even if the clock call stores
        // nothing.
        int32_t year = 1, month = 1, day = 1, hour = 0, minute = 0, weekday = 0;
        double second = 0.0;
        W_KSdateToday(&year, &month, &day, &hour, &minute, &second, &weekday);
        int32_t number = 0, day_of_week = 0;
        // DAY_NUMBER takes the day first and the year third, the reverse of W_KSdateToday;
        // day_of_week is filled but not returned.
        DAY_NUMBER(day, month, year, number, day_of_week);
        return number;
    };
    h.time_limit_reached = TIME_LIMIT_REACHED;

    h.truncated_number_count = TRUNCATED_NUMBER_COUNT;
    h.solver_library_message = [](PRXTYPE& st, int32_t code, char* text) {
        return static_cast<int32_t>(W_KSgetErrorMessage(&st.KSENV, code, text));
    };
    h.r_link_last_error = [](PRXTYPE& st, int32_t& length, char* text) {
        // A refusal text from the bridge takes precedence: when there is one, the link's own last
        // error is not asked for.
        const std::string refusal = R_LINK_REFUSAL();
        if (!refusal.empty()) {
            // On entry length is the room in text, on return the bytes copied: room 80 and a
            // 25-byte refusal give 25. No terminator is written, so the caller must go by length.
            length = std::min(length, static_cast<int32_t>(refusal.size()));
            // A negative length would turn into a huge size_t, so it counts as zero bytes here.
            std::memcpy(text, refusal.data(), static_cast<size_t>(std::max(length, 0)));
            return 0;
        }
        return R_LINK_LAST_ERROR(st.RLINKLIB, st.RLINK, length, text);
    };
    h.non_unique_roots = NON_UNIQUE_ROOTS;
    h.solver_row_to_model_row = SOLVER_ROW_TO_MODEL_ROW;
    h.element_name_text = ELEMENT_NAME_TEXT;

    h.evaluate_expression = EVAL_EXPRESSION;
    h.refresh_status_window = [](PRXTYPE& st) { REFRESH_STATUS_WINDOW(st, 0); };
    h.model_source_reader = READ_FILE_TOKENS;
    h.model_source_run = READ_MODEL_TEXT_RUN;
}

// The hooks the subsystems offer one another between the kernel and the session.
void register_subsystem_hooks() {
    register_executor_hooks();
    register_report_hooks();
    register_datalink_hooks();
    register_solver_hooks();
}

}  // namespace

void REGISTER_ENGINE_HOOKS() {
    static std::once_flag once;
    // Concurrent callers wait here until the first has finished, so none returns with a
    // half-filled table.
    std::call_once(once, [] {
        register_hooks();
        register_subsystem_hooks();
    });
}
