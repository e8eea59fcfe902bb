// Caller pointers, the caller's solver and error callbacks, the status values
// kept for the caller, and the engine callbacks that reach them.
#include <algorithm>
#include <cfenv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "api/praxd.h"
#include "api/praxd_internal.h"
#include "engine/reports/var_primal.h"

namespace {

// The engine's link field holds the environment's address as an integer. run_engine sets it to 0
// before each run, so until the command loop takes over this yields null, and the callbacks that
// take a handle test for that before they use the environment.
PrxEnv* env_of(intptr_t* handle) {
    return handle == nullptr ? nullptr : reinterpret_cast<PrxEnv*>(*handle);
}

// The registered address of position n, or null when n is not registered
// or when `bytes` would pass the size it was registered with.
void* pointer_at(const PrxEnv& env, int32_t n, size_t bytes) {
    if (n < 1 || n > env.pointer_count) return nullptr;
    // An address registered without a size carries SIZE_MAX here, so this test never refuses it.
    if (bytes > env.pointer_sizes[n - 1]) return nullptr;
    return env.pointers[n - 1];
}

// A negative count becomes 0 before the conversion to size_t, which would otherwise turn it into a
// huge length. A count of 3 doubles gives 24 bytes.
size_t byte_count(int32_t count, size_t element) {
    return static_cast<size_t>(std::max(count, 0)) * element;
}

// Leaves the registry as in a new environment: both arrays null and the count 0, so the next
// registration is position 1 again.
void drop_pointers(PrxEnv* env) {
    std::free(env->pointers);
    std::free(env->pointer_sizes);
    env->pointers = nullptr;
    env->pointer_sizes = nullptr;
    env->pointer_count = 0;
}

// Addresses and sizes sit in two parallel arrays that grow by one entry per call. The new count is
// also the 1-based position a model uses: the first registration stores at index 0 and reports 1.
int add_pointer(PrxEnv* env, void* address, size_t size, int* count) {
    const size_t n = static_cast<size_t>(env->pointer_count) + 1;
    void** grown = static_cast<void**>(std::realloc(env->pointers, sizeof(void*) * n));
    // Stored at once, since a successful realloc has already released the old block. If the second
    // realloc then fails, drop_pointers still frees the right memory.
    if (grown != nullptr) env->pointers = grown;
    size_t* sizes = static_cast<size_t*>(std::realloc(env->pointer_sizes, sizeof(size_t) * n));
    if (sizes != nullptr) env->pointer_sizes = sizes;
    if (grown == nullptr || sizes == nullptr) {
        drop_pointers(env);
        if (count != nullptr) *count = 0;
        CLEAR_FP_STATUS();
        return 1;
    }
    env->pointers[env->pointer_count] = address;
    env->pointer_sizes[env->pointer_count] = size;
    ++env->pointer_count;
    if (count != nullptr) *count = env->pointer_count;
    CLEAR_FP_STATUS();
    return 0;
}

// The caller's answer; a poll of USERINTERRUPT from inside the callback
// reports the flag without asking again.
int ask_solver_callback(PrxEnv* env) {
    // While this is set, USERINTERRUPT does not call the callback, so a poll made from inside it
    // cannot recurse.
    env->in_solver_callback = true;
    const int answer = env->solver_callback(env, 0, env->solver_data);
    env->in_solver_callback = false;
    return answer;
}

// Used by the status callbacks, which start the caller with clean floating-point flags.
// USERINTERRUPT calls ask_solver_callback directly instead, because it has to preserve the
// engine's flags.
int call_solver_callback(PrxEnv* env) {
    CLEAR_FP_STATUS();
    return ask_solver_callback(env);
}

}  // namespace

// ---- engine callbacks ----

void SIGERROR(intptr_t* handle, int32_t* code, const char* text) {
    PUMP_MESSAGES();
    PrxEnv* env = env_of(handle);
    if (env == nullptr || env->error_callback == nullptr) return;
    // The text goes through uncopied, so the caller must copy what it wants to keep beyond the
    // call.
    env->error_callback(env, env->error_data, *code, text);
    CLEAR_FP_STATUS();
}

int USERINTERRUPT(intptr_t* handle, int32_t* flag) {
    PrxEnv* env = env_of(handle);
    // The caller is asked only while no interrupt stands and only on the thread that runs the
    // script. A poll from another thread just reads the flag. Once set, the flag stays until
    // GETCALLINPUT is called for input or STATUPD sees the outermost solve start.
    if (env != nullptr && env->interrupt == 0 && env->solver_callback != nullptr && env->running &&
        !env->in_solver_callback && pthread_equal(env->script_thread, pthread_self()) != 0) {
        // The poll leaves the floating-point flags as the engine had them.
        // Setting them is slow and the poll comes once per generated row, so
        // they are set only when the callback changed them.
        std::fexcept_t flags;
        std::fegetexceptflag(&flags, FE_ALL_EXCEPT);
        const int raised = std::fetestexcept(FE_ALL_EXCEPT);
        if (ask_solver_callback(env) != 0) env->interrupt = 1;
        if (std::fetestexcept(FE_ALL_EXCEPT) != raised) std::fesetexceptflag(&flags, FE_ALL_EXCEPT);
    }
    *flag = env != nullptr ? env->interrupt : 0;
    return 1;
}

int WINDOZ() {
    CLEAR_FP_STATUS();
    PUMP_MESSAGES();
    return 1;
}

// Goes to standard error, not through the caller's error callback. A null text prints an empty
// line.
int SIGBOXF(const char* text, int32_t) {
    std::fprintf(stderr, "%s\n", text != nullptr ? text : "");
    return 1;
}

// Takes one model count per call, chosen by code, then asks the solver callback. Code 3 with value
// 120 stores 120 nonzeros, and code -3 does the same. The answer is kept in the interrupt flag,
// which the engine learns of through USERINTERRUPT, as the return value is 1 either way.
int STATUPD(intptr_t* handle, int32_t* code, double* value) {
    PUMP_MESSAGES();
    PrxEnv* env = env_of(handle);
    // Without a solver callback nothing is recorded, so KSgetCallbackInfoPrx keeps its earlier
    // values.
    if (env == nullptr || env->solver_callback == nullptr) return 1;
    if (*code == 0 && *value == 0.0) {
        // The outermost solve starts.
        env->variables = env->integer_variables = env->nonlinear_variables = 0;
        env->constraints = env->nonlinear_constraints = env->nonzeros = 0;
        env->nonlinear_nonzeros = 0;
        env->interrupt = 0;
        return 1;
    }
    const int32_t v = static_cast<int32_t>(*value);
    switch (*code < 0 ? -*code : *code) {
        case 1: env->variables = v; break;
        case 2: env->constraints = v; break;
        case 3: env->nonzeros = v; break;
        case 4: env->integer_variables = v; break;
        case 5: env->nonlinear_nonzeros = v; break;
        case 6: env->nonlinear_constraints = v; break;
        case 7: env->nonlinear_variables = v; break;
        // An unknown code stores nothing, but the callback is still asked.
        default: break;
    }
    const int answer = call_solver_callback(env);
    if (env->interrupt == 0 && answer != 0) env->interrupt = 1;
    return 1;
}

// Element 5 of ints is the reply: 1 asks the engine to stop. It is cleared first so that the early
// return means "go on". Unlike STATUPD, this leaves the environment's interrupt flag alone.
void WATSUPGEN(intptr_t* handle, int32_t* ints, double*) {
    ints[5] = 0;
    PUMP_MESSAGES();
    PrxEnv* env = env_of(handle);
    if (env == nullptr || env->solver_callback == nullptr) return;
    env->nonzeros = ints[6];
    env->nonlinear_nonzeros = ints[7];
    env->nonlinear_constraints = ints[8];
    env->nonlinear_variables = ints[9];
    ints[5] = call_solver_callback(env) != 0 ? 1 : 0;
}

// Same reply convention as WATSUPGEN, with the progress of the solve as input. The values are
// stored before the callback runs, so the callback can read them through KSgetCallbackInfoPrx.
void NWATSUPC(intptr_t* handle, int32_t* ints, double* doubles) {
    ints[5] = 0;
    PUMP_MESSAGES();
    PrxEnv* env = env_of(handle);
    if (env == nullptr || env->solver_callback == nullptr) return;
    env->iterations = ints[3];
    env->steps = ints[4];
    env->infeasibility = doubles[0];
    env->objective = doubles[1];
    env->objective_bound = doubles[2];
    env->best_objective = doubles[3];
    ints[5] = call_solver_callback(env) != 0 ? 1 : 0;
}

// With no registrations at all the read succeeds with zeros. Once there is one, a bad position or
// a transfer past the registered size returns 1 and leaves values untouched: 3 doubles need 24
// bytes, so a 16-byte registration refuses all three.
int GETPTRVALS(intptr_t* handle, int32_t* position, int32_t* count, double* values) {
    PrxEnv* env = env_of(handle);
    const size_t bytes = byte_count(*count, sizeof(double));
    if (env == nullptr || env->pointer_count == 0) {
        // Nothing registered: the engine reads zeros, never its own leftovers.
        if (bytes > 0) std::memset(values, 0, bytes);
        return 0;
    }
    void* p = pointer_at(*env, *position, bytes);
    if (p == nullptr) return 1;
    if (bytes > 0) std::memcpy(values, p, bytes);
    CLEAR_FP_STATUS();
    return 0;
}

int PUTPTRVALS(intptr_t* handle, int32_t* position, int32_t* count, const double* values) {
    PrxEnv* env = env_of(handle);
    // With nothing registered the values are dropped and the call still counts as success.
    if (env == nullptr || env->pointer_count == 0) return 0;
    const size_t bytes = byte_count(*count, sizeof(double));
    void* p = pointer_at(*env, *position, bytes);
    if (p == nullptr) return 1;
    if (bytes > 0) std::memcpy(p, values, bytes);
    CLEAR_FP_STATUS();
    return 0;
}

// Here count is in bytes. The text is copied as it is, with no terminating NUL added.
int PUTPTRSET(intptr_t* handle, int32_t* position, int32_t* count, const char* text) {
    PrxEnv* env = env_of(handle);
    if (env == nullptr || env->pointer_count == 0) return 0;
    const size_t bytes = byte_count(*count, 1);
    void* p = pointer_at(*env, *position, bytes);
    if (p == nullptr) return 1;
    if (bytes > 0) std::memcpy(p, text, bytes);
    CLEAR_FP_STATUS();
    return 0;
}

// Splits the caller's text into one name per line, each cut or blank-padded to width. With width 4
// and room 2, "AB\r\nC D\n\nEFGHI" stores "AB  " and "CD  ", with found 3 and stored 2.
int GETPTRNAMES(intptr_t* handle, int32_t* position, int32_t* room, int32_t* width, char* names,
                int32_t* stored, int32_t* found) {
    PrxEnv* env = env_of(handle);
    *stored = 0;
    *found = 0;
    if (env == nullptr || env->pointer_count == 0) return 0;
    // Asking for 0 bytes checks the position only; the size is applied character by character in
    // the loop.
    const char* text = static_cast<const char*>(pointer_at(*env, *position, 0));
    if (text == nullptr) return 1;
    // A sized registration ends the text at its size when no NUL came first.
    const size_t limit = env->pointer_sizes[*position - 1];
    size_t read = 0;
    const int32_t w = *width;
    const int32_t r = *room;
    int32_t length = 0;          // characters of the current name
    bool after_line_end = true;  // the previous character counts as a line end
    // Pads the name just ended to the width when it is kept.
    auto end_name = [&]() {
        // Names beyond the room are counted in found but never written, so found can exceed
        // stored.
        if (*found >= 1 && *found <= r) {
            char* name = names + static_cast<size_t>(*found - 1) * static_cast<size_t>(w);
            for (int32_t i = std::max(length, 0); i < w; ++i) name[i] = ' ';
        }
        length = 0;
    };
    for (const char* c = text;; ++c, ++read) {
        // The limit is tested before the character is read, so no byte past a sized registration
        // is touched. CR becomes LF, and CR LF then looks like a line end followed by an empty
        // line, which adds no name.
        const char ch = read >= limit ? '\0' : *c == '\r' ? '\n' : *c;
        if (ch == '\0') {
            if (!after_line_end) end_name();
            break;
        }
        // Blanks are dropped everywhere, inside names too, and a line of blanks alone does not
        // start a name.
        if (ch == ' ') continue;
        if (ch == '\n') {
            if (!after_line_end) end_name();
            after_line_end = true;
            continue;
        }
        if (after_line_end) {
            ++*found;
            length = 1;
            after_line_end = false;
            if (*found <= r) names[static_cast<size_t>(*found - 1) * static_cast<size_t>(w)] = ch;
            continue;
        }
        // Counting goes on past the width, so an overlong name loses its tail and end_name finds
        // nothing to pad.
        ++length;
        if (length <= w && *found <= r) {
            names[static_cast<size_t>(*found - 1) * static_cast<size_t>(w) + length - 1] = ch;
        }
    }
    *stored = std::min(*found, r);
    return 0;
}

// ---- caller exports ----

extern "C" {

int KSsetPointerPrx(pPrxEnv env, void* address, int* count) {
    if (env == nullptr || address == nullptr) return 3;
    // SIZE_MAX stands for "no size known", so the caller must provide room for whatever is moved.
    return add_pointer(env, address, SIZE_MAX, count);
}

int KSsetSizedPointerPrx(pPrxEnv env, void* address, size_t size, int* count) {
    if (env == nullptr || address == nullptr) return 3;
    // A size of 0 is accepted and takes a position, but a transfer of one byte or more is then
    // refused and a name list reads as empty.
    return add_pointer(env, address, size, count);
}

int KSclearPointersPrx(pPrxEnv env) {
    if (env == nullptr) return 3;
    drop_pointers(env);
    CLEAR_FP_STATUS();
    return 0;
}

int KSsetCallbackSolverPrx(pPrxEnv env, PrxSolverCallback callback, void* user_data) {
    if (env == nullptr) return 3;
    env->solver_callback = callback;
    env->solver_data = user_data;
    CLEAR_FP_STATUS();
    return 0;
}

int KSsetCallbackErrorPrx(pPrxEnv env, PrxErrorCallback callback, void* user_data) {
    if (env == nullptr) return 3;
    env->error_callback = callback;
    env->error_data = user_data;
    CLEAR_FP_STATUS();
    return 0;
}

int KSgetCallbackVarPrimalPrx(pPrxEnv env, const char* name, double* values) {
    int code = 3;
    if (env != nullptr && name != nullptr && values != nullptr) {
        // Outside a script the engine holds no work array: no values.
        switch (env->running ? GETVARPRIMAL(env->state, name, 0, values) : VARPRIMAL_NO_SOLUTION) {
            case VARPRIMAL_DONE: code = 0; break;
            case VARPRIMAL_NOT_A_VARIABLE: code = 8; break;
            // A missing solution and any other answer both become 5, no value available.
            default: code = 5; break;
        }
    }
    CLEAR_FP_STATUS();
    return code;
}

int KSgetCallbackInfoPrx(pPrxEnv env, int type, void* result) {
    int code = 0;
    if (env == nullptr || result == nullptr) {
        code = 3;
    } else if (type >= 0 && type <= 8) {
        // The order is that of the public type numbers, not of STATUPD's codes: integer variables
        // are type 1 here but arrive under code 4.
        const int32_t ints[9] = {env->variables,          env->integer_variables,
                                 env->nonlinear_variables, env->constraints,
                                 env->nonlinear_constraints, env->nonzeros,
                                 env->nonlinear_nonzeros,   env->iterations,
                                 env->steps};
        *static_cast<int*>(result) = ints[type];
    } else if (type >= 9 && type <= 12) {
        const double doubles[4] = {env->infeasibility, env->objective, env->objective_bound,
                                   env->best_objective};
        const double v = doubles[type - 9];
        // Values from 1e30 up mean "none yet". A new environment starts its bound and best
        // objective at 1e40, so types 11 and 12 answer 5, with result unwritten, until NWATSUPC
        // stores smaller ones.
        if (v >= 1e30) {
            code = 5;
        } else {
            *static_cast<double*>(result) = v;
        }
    } else {
        code = 4;
    }
    CLEAR_FP_STATUS();
    return code;
}

}  // extern "C"
