// The callable library: environments, log files, script execution and the
// engine callbacks through which a running script reaches its caller.
#include "api/praxd.h"

#include <algorithm>
#include <cfenv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <string_view>

#include "api/praxd_internal.h"
#include "engine/apivariant/api_console.h"
#include "engine/kernel/console.h"
#include "engine/kernel/diversion.h"
#include "engine/kernel/prxtype.h"
#include "engine/kernel/state_record.h"
#include "engine/kernel/text_utils.h"
#include "engine/kernel/version.h"
#include "engine/session/hook_registration.h"
#include "engine/session/main_routine.h"
#include "engine/solverlib/wrappers.h"
#include "platform/files/replacing_files.h"

namespace {

// Reads the environment through a callback handle (the address of the
// engine's APILINK field).
PrxEnv* env_of(intptr_t* handle) {
    return handle == nullptr ? nullptr : reinterpret_cast<PrxEnv*>(*handle);
}

// Hands the engine this library's callbacks.
void install_engine_callbacks() {
    ApiHostCallbacks cb{};
    cb.GETCALLINPUT = GETCALLINPUT;
    cb.SIGERROR = SIGERROR;
    cb.USERINTERRUPT = USERINTERRUPT;
    cb.WINDOZ = WINDOZ;
    cb.SIGBOXF = SIGBOXF;
    cb.STATUPD = STATUPD;
    cb.WATSUPGEN = WATSUPGEN;
    cb.NWATSUPC = NWATSUPC;
    cb.GETPTRVALS = GETPTRVALS;
    cb.PUTPTRVALS = PUTPTRVALS;
    cb.PUTPTRSET = PUTPTRSET;
    cb.GETPTRNAMES = GETPTRNAMES;
    INSTALL_API_VARIANT(cb);
}

// The text the engine reads next: the script copy, or the lines of a line
// source gathered one at a time.
struct InputText {
    const char* data;
    size_t size;
};

InputText current_text(const PrxEnv& env) {
    if (env.input != nullptr) return {env.input_text.data(), env.input_text.size()};
    if (env.script == nullptr) return {"", 0};
    return {env.script, env.script_length};
}

// One run of the engine over the environment's input: 0 done, 1 the engine
// could not start or memory ran out (no C++ exception reaches the caller).
int run_engine(PrxEnv* env) {
    env->running = true;
    env->script_thread = pthread_self();
    env->out_of_memory = false;
    int result = 1;
    try {
        install_engine_callbacks();
        INSTALL_CHART_HOST(*env);
        env->state->APIINPUTEND = 0;
        // A refused reply is asked for again only of a person at a terminal.
        env->state->TYPEDINPUT = env->input != nullptr && env->input_typed ? 1 : 0;
        env->state->INPUTCUTS = 0;
        env->state->INPUTSTOPS = 0;
        // Until the command loop takes the environment over, engine callbacks
        // (errors in the configuration file) do not reach the caller.
        env->state->APILINK = 0;
        intptr_t link = reinterpret_cast<intptr_t>(env);
        result = PRAXO(*env->state, link) != 0 ? 0 : 1;
    } catch (...) {
        result = 1;
    }
    if (env->out_of_memory) result = 1;
    env->running = false;
    return result;
}

// Environments alive in the process. While there is one, the engine may
// change the process's signal dispositions (see praxd.h); when the last one
// goes, the host's own dispositions come back.
std::mutex environments_mutex;
size_t live_environments = 0;

void environment_created() {
    std::lock_guard<std::mutex> lock(environments_mutex);
    ++live_environments;
}

void environment_deleted() {
    std::lock_guard<std::mutex> lock(environments_mutex);
    if (live_environments > 0 && --live_environments == 0) restore_file_signals();
}

}  // namespace

void CLEAR_FP_STATUS() {
    if (std::fetestexcept(FE_ALL_EXCEPT) != 0) std::feclearexcept(FE_ALL_EXCEPT);
}

void PUMP_MESSAGES() {
    // A terminal process has no window message queue to keep alive.
}

int GETCALLINPUT(intptr_t* handle, char* buffer, int32_t element_length, int32_t* length) {
    PrxEnv* env = env_of(handle);
    const size_t capacity = static_cast<size_t>(std::max(*length, 0));
    *length = 0;
    if (env == nullptr) return CALLER_INPUT_ENDED;
    // The engine reads on: an interrupt raised earlier has stopped its work.
    env->interrupt = 0;
    InputText text = current_text(*env);
    size_t& cursor = env->cursor;
    int piece = 0;
    if (env->line_goes_on) {
        piece = INPUT_PIECE_CONTINUES;
    } else {
        if (cursor >= text.size || text.data[cursor] == '\0') {
            // The text is used up: a line source may give the next line.
            if (env->input == nullptr || env->input_ended) return CALLER_INPUT_ENDED;
            const char* line = nullptr;
            long count = 0;
            const char* prompt = env->state->APIPROMPT;
            if (env->input(env, env->input_data, prompt, &line, &count) != 0) {
                env->input_ended = true;
                return CALLER_INPUT_ENDED;
            }
            const size_t n = line != nullptr && count > 0 ? static_cast<size_t>(count) : 0;
            try {
                env->input_text.assign(line != nullptr ? line : "", n);
                // One line end closes the line (a source that keeps its own is read as one line).
                if (n == 0 || (line[n - 1] != '\n' && line[n - 1] != '\r')) env->input_text.push_back('\n');
            } catch (const std::exception&) {
                // A line the library cannot hold ends the input; the call that
                // runs it answers 1 (no memory).
                env->input_text.clear();
                env->out_of_memory = true;
                env->input_ended = true;
                return CALLER_INPUT_ENDED;
            }
            env->cursor = 0;
            text = current_text(*env);
        }
        // The line up to its end (LF, CR, or the end of the text); an empty
        // line is a line too (an empty answer).
        size_t n = 0;
        while (cursor + n < text.size && text.data[cursor + n] != '\n' && text.data[cursor + n] != '\r') ++n;
        if (n > static_cast<size_t>(MAX_INPUT_LINE)) {
            cursor = text.size;
            return CALLER_LINE_TOO_LONG;
        }
        env->line_number += 1;
        if (LINE_HOLDS_NUL(text.data + cursor, n)) {
            // Refused with its number; the input ends here, as a script ends.
            REPORT_NUL_LINE(reinterpret_cast<WORKWORD*>(env->state->WORKADDR), *env->state,
                            env->input_name.empty() ? std::string_view("(line source)") : env->input_name,
                            env->line_number);
            cursor = text.size;
            env->input_ended = true;
            return CALLER_INPUT_ENDED;
        }
        size_t end = cursor + n;
        while (end > cursor && (text.data[end - 1] == ' ' || text.data[end - 1] == '\t')) --end;
        env->line_end = end;
    }
    // A line longer than the capacity comes in pieces, none of its characters lost.
    const size_t count = capacity == 0 ? 0 : INPUT_PIECE_LENGTH(text.data + cursor, env->line_end - cursor, capacity);
    std::memcpy(buffer, text.data + cursor, count);
    *length = static_cast<int32_t>(count);
    cursor += count;
    env->line_goes_on = cursor < env->line_end;
    if (env->line_goes_on) return piece | INPUT_PIECE_GOES_ON;
    // Past the line's trailing blanks and one line end (LF, CR LF or CR).
    while (cursor < text.size && (text.data[cursor] == ' ' || text.data[cursor] == '\t')) ++cursor;
    if (cursor < text.size && text.data[cursor] == '\r') ++cursor;
    if (cursor < text.size && text.data[cursor] == '\n') ++cursor;
    return piece;
}

extern "C" {

pPrxEnv KScreateEnvPrx(void) {
    PrxEnv* env = new (std::nothrow) PrxEnv{};
    if (env == nullptr) return nullptr;
    // Zeroed, so that the fields INIT leaves alone start cleared too.
    env->state = NEW_STATE();
    if (env->state == nullptr) {
        delete env;
        return nullptr;
    }
    environment_created();
    env->objective_bound = 1e40;
    env->best_objective = 1e40;
    KSclearPointersPrx(env);
    try {
        install_engine_callbacks();
        REGISTER_ENGINE_HOOKS();
        INIT(*env->state);
    } catch (...) {
        DELETE_STATE(env->state);
        delete env;
        environment_deleted();
        CLEAR_FP_STATUS();
        return nullptr;
    }
    CLEAR_FP_STATUS();
    return env;
}

int KSdeleteEnvPrx(pPrxEnv env) {
    if (env == nullptr) return 3;
    if (env->running) return 1;  // its script is still running
    KScloseLogFilePrx(env);
    if (env->state != nullptr) {
        DELETEKORVA(*env->state);
        DELETE_STATE(env->state);
        env->state = nullptr;
    }
    KSclearPointersPrx(env);
    delete env;
    environment_deleted();
    CLEAR_FP_STATUS();
    return 0;
}

int KSopenLogFilePrx(pPrxEnv env, const char* file_name) {
    if (env == nullptr) return 3;
    if (env->log_open != 0) KScloseLogFilePrx(env);
    if (file_name == nullptr) {
        CLEAR_FP_STATUS();
        return 3;
    }
    int32_t status = 0;
    DVRTOUT(*env->state, file_name, status);
    CLEAR_FP_STATUS();
    if (status != 0) return 2;
    env->log_open = 1;
    return 0;
}

int KScloseLogFilePrx(pPrxEnv env) {
    if (env == nullptr) return 3;
    if (env->log_open != 0) {
        RVRTOUT(*env->state);
        env->log_open = 0;
    }
    CLEAR_FP_STATUS();
    return 0;
}

int KSexecuteScriptPrx(pPrxEnv env, const char* script) {
    if (env == nullptr) return 3;
    // A callback of the running script may not start another one on the
    // same engine state.
    if (env->running) {
        CLEAR_FP_STATUS();
        return 1;
    }
    int result = 3;
    if (script != nullptr) {
        const size_t n = std::strlen(script);
        env->script = static_cast<char*>(std::malloc(n + 1));
        env->script_length = 0;
        if (env->script == nullptr) {
            result = 1;
        } else {
            std::memcpy(env->script, script, n + 1);
            env->script_length = n;
            env->cursor = 0;
            env->line_goes_on = false;
            env->line_number = 0;
            result = run_engine(env);
        }
    }
    std::free(env->script);
    env->script = nullptr;
    env->script_length = 0;
    env->cursor = 0;
    CLEAR_FP_STATUS();
    return result;
}

int KSexecuteInputPrx(pPrxEnv env, PrxInputCallback input, void* user_data) {
    if (env == nullptr || input == nullptr) return 3;
    if (env->running) {
        CLEAR_FP_STATUS();
        return 1;
    }
    env->input = input;
    env->input_data = user_data;
    env->input_ended = false;
    env->input_text.clear();
    env->cursor = 0;
    env->line_goes_on = false;
    env->line_number = 0;
    const int result = run_engine(env);
    env->input = nullptr;
    env->input_data = nullptr;
    env->input_text.clear();
    env->cursor = 0;
    CLEAR_FP_STATUS();
    return result;
}

int KSsetInputNamePrx(pPrxEnv env, const char* name) {
    if (env == nullptr) return 3;
    try {
        env->input_name.assign(name != nullptr ? name : "");
    } catch (const std::exception&) {
        env->input_name.clear();
        return 1;
    }
    return 0;
}

int KSsetInputTypedPrx(pPrxEnv env, int typed) {
    if (env == nullptr) return 3;
    env->input_typed = typed != 0;
    return 0;
}

int KSinputIsSecretPrx(pPrxEnv env) {
    if (env == nullptr) return 3;
    return env->state != nullptr && env->state->ECHOSECRET != 0 ? 1 : 0;
}

int KSgetInputEndPrx(pPrxEnv env, int* how) {
    if (env == nullptr || how == nullptr) return 3;
    *how = 0;
    if (env->state == nullptr) return 0;
    if (env->state->INPUTCUTS > 0) *how |= 1;
    if (env->state->INPUTSTOPS > 0) *how |= 2;
    return 0;
}

void PXCSCRIPT(void** arguments, int* count, int* status) {
    if (status == nullptr) return;
    if (arguments == nullptr || count == nullptr || *count < 1 || *count > 4 ||
        arguments[0] == nullptr) {
        *status = 1;
        return;
    }
    pPrxEnv env = KScreateEnvPrx();
    if (env == nullptr) {
        *status = 2;
        return;
    }
    KSclearPointersPrx(env);
    const char* log = *count >= 2 ? static_cast<const char*>(arguments[1]) : nullptr;
    if (log != nullptr && KSopenLogFilePrx(env, log) != 0) {
        *status = 3;
        KSdeleteEnvPrx(env);
        return;
    }
    if (*count == 4 && arguments[3] != nullptr) {
        void** addresses = static_cast<void**>(arguments[3]);
        for (size_t i = 0; addresses[i] != nullptr; ++i) {
            int n = 0;
            if (KSsetPointerPrx(env, addresses[i], &n) != 0) {
                *status = 2;
                KSdeleteEnvPrx(env);
                return;
            }
        }
    }
    if (KSexecuteScriptPrx(env, static_cast<const char*>(arguments[0])) != 0) {
        *status = 2;
        KSdeleteEnvPrx(env);
        return;
    }
    if (log != nullptr) KScloseLogFilePrx(env);
    *status = 0;
    KSdeleteEnvPrx(env);
}

void PXVBSCRIPT(const char* script, const char* log_file, int* count, double* base,
                const int* positions, int* status) {
    if (status == nullptr) return;
    if (script == nullptr) {
        *status = 1;
        return;
    }
    pPrxEnv env = KScreateEnvPrx();
    if (env == nullptr) {
        *status = 2;
        return;
    }
    KSclearPointersPrx(env);
    if (log_file != nullptr && KSopenLogFilePrx(env, log_file) != 0) {
        *status = 2;
        KSdeleteEnvPrx(env);
        return;
    }
    if (positions != nullptr && positions[0] != 0) {
        if (base == nullptr || count == nullptr) {
            *status = 1;
            KSdeleteEnvPrx(env);
            return;
        }
        for (int i = 0; i < *count; ++i) {
            // A position below 1 would name memory before the caller's array.
            if (positions[i] < 1) {
                *status = 1;
                KSdeleteEnvPrx(env);
                return;
            }
            int n = 0;
            if (KSsetPointerPrx(env, base + (positions[i] - 1), &n) != 0) {
                *status = 2;
                KSdeleteEnvPrx(env);
                return;
            }
        }
    }
    if (KSexecuteScriptPrx(env, script) != 0) {
        *status = 2;
        KSdeleteEnvPrx(env);
        return;
    }
    if (log_file != nullptr) KScloseLogFilePrx(env);
    *status = 0;
    KSdeleteEnvPrx(env);
}

int KSgetVersionPrx(char* text, int size) {
    if (text == nullptr || size < 1) return 3;
    std::snprintf(text, static_cast<size_t>(size), "%d.%d.%d.%d", PRAXO_VERSION[0],
                  PRAXO_VERSION[1], PRAXO_VERSION[2], PRAXO_VERSION[3]);
    return 0;
}

}  // extern "C"
