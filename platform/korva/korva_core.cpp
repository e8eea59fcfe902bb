// Environments, models, parameters, callbacks, log functions, version and
// error texts: the C functions over the classes of korva_internal.h.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "korva_internal.h"
#include "korva_model_store.h"
#include "korva_solver_module.h"
#include "platform/files/replacing_files.h"

namespace korva {

// ---- ParameterStore -------------------------------------------------------

ParameterStore::ParameterStore(const ParameterStore& other) {
    // Only the source needs its lock: no other thread can reach an object still under
    // construction.
    std::lock_guard<std::mutex> lock(other.mutex_);
    values_ = other.values_;
}

ParameterStore& ParameterStore::operator=(const ParameterStore& other) {
    if (this == &other) return *this;
    // The values pass through a local copy so that just one of the two mutexes is held at a time.
    // With both held, one thread assigning a = b and another b = a could wait for each other for
    // ever.
    std::unordered_map<int, double> copy;
    {
        std::lock_guard<std::mutex> lock(other.mutex_);
        copy = other.values_;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    values_ = std::move(copy);
    return *this;
}

// Integers share the map of the reals. A double holds every int exactly, so nothing is lost, and
// an id set by either setter can be read by either getter; the last one set counts.
void ParameterStore::set_int(int id, int value) {
    std::lock_guard<std::mutex> lock(mutex_);
    values_[id] = value;
}

void ParameterStore::set_double(int id, double value) {
    std::lock_guard<std::mutex> lock(mutex_);
    values_[id] = value;
}

// Leaves value untouched when the id is not set, which the callers' fallback from model to
// environment relies on.
bool ParameterStore::get_int(int id, int& value) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = values_.find(id);
    if (it == values_.end()) return false;
    double v = it->second;
    // Out-of-range reals read as the nearest integer the type holds.
    if (!(v > -2147483648.0)) v = -2147483648.0;
    // With both limits applied the cast below stays within int: 3e9 reads as 2147483647. The
    // negated test above also catches not-a-number, for which each comparison is false, and turns
    // it into the smallest int.
    if (v > 2147483647.0) v = 2147483647.0;
    // The cast cuts towards zero: a parameter set to 2.7 reads as 2, one set to -2.7 as -2.
    value = static_cast<int>(v);
    return true;
}

bool ParameterStore::get_double(int id, double& value) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = values_.find(id);
    if (it == values_.end()) return false;
    value = it->second;
    return true;
}

// A copy sorted by id, taken under the lock, so that the caller can walk through it without
// holding the mutex while other threads set parameters.
std::map<int, double> ParameterStore::snapshot() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::map<int, double>(values_.begin(), values_.end());
}

// ---- Environment and model --------------------------------------------------

void EnvironmentState::log_line(pKSmodel model, const std::string& text) {
    // The registration is copied under the lock and called after its release. The mutex is not
    // recursive, so a log function that registers another one from inside its call would otherwise
    // block itself.
    Registration<KS_LOGFUNC> log_copy;
    {
        std::lock_guard<std::mutex> lock(mutex);
        log_copy = log;
    }
    if (log_copy.function == nullptr) return;
    // The log function gets a writable pointer, so it is handed a copy and the caller's text stays
    // as it is.
    std::string line = text;
    log_copy.function(model, line.data(), log_copy.user_data);
}

// The state is held by a shared pointer because models take a share of it: parameters and log
// function stay within their reach for as long as a Model holds the state.
Environment::Environment(std::string license_key)
    : state_(std::make_shared<EnvironmentState>()), license_key_(std::move(license_key)) {}

Model::Model(std::shared_ptr<EnvironmentState> env) : environment(std::move(env)) {}

// The copy gets both parameter sets and a ModelStore of its own, so changing one model's data
// leaves the other's alone, while the environment's state is shared. Callbacks, usercalc and log
// function are not carried over; ScratchModel's constructor does take them along.
Model::Model(const Model& other)
    : parameters(other.parameters),
      stochastic_parameters(other.stochastic_parameters),
      environment(other.environment),
      store(other.store ? std::make_shared<ModelStore>(*other.store) : nullptr) {}

// Looks in the model first, then in its environment, and answers 0 when neither has the id. A
// parameter that was not set therefore cannot be told from one set to 0. The environment is asked
// at each call, so a later change there is seen by existing models.
int Model::int_parameter(int id) const {
    int value = 0;
    if (parameters.get_int(id, value)) return value;
    if (environment && environment->parameters.get_int(id, value)) return value;
    return 0;
}

double Model::double_parameter(int id) const {
    double value = 0.0;
    if (parameters.get_double(id, value)) return value;
    if (environment && environment->parameters.get_double(id, value)) return value;
    return 0.0;
}

void Model::log_line(const std::string& text) {
    // As in EnvironmentState::log_line, the function is called without the lock. The environment's
    // log function gets the line only when the model has none of its own, so a line is not
    // reported twice.
    Registration<KS_LOGFUNC> log_copy;
    {
        std::lock_guard<std::mutex> lock(mutex);
        log_copy = log;
    }
    // The handle given to the log function is the model's own address.
    pKSmodel self = reinterpret_cast<pKSmodel>(this);
    if (log_copy.function != nullptr) {
        std::string line = text;
        log_copy.function(self, line.data(), log_copy.user_data);
    } else if (environment) {
        environment->log_line(self, text);
    }
}

// A static local is built at the first call, once even when several threads arrive together, so
// the registry is ready whatever the order in which other static objects are initialised.
HandleRegistry<Environment, pKSenv>& environments() {
    static HandleRegistry<Environment, pKSenv> registry;
    return registry;
}

HandleRegistry<Model, pKSmodel>& models() {
    static HandleRegistry<Model, pKSmodel> registry;
    return registry;
}

// A second model in the same environment, with the caller's parameters, callbacks, log function
// and usercalc, so that a solve on it reports and stops as the caller's would. The model's store
// and stochastic parameters are not taken over here.
ScratchModel::ScratchModel(Model& m) : model_(new Model(m.environment)) {
    model_->parameters = m.parameters;
    {
        // Only the source is locked: the new model has no handle yet, so other threads cannot find
        // it. The parameters above are guarded by the mutex of their ParameterStore.
        std::lock_guard<std::mutex> lock(m.mutex);
        model_->callback = m.callback, model_->mip_callback = m.mip_callback, model_->gop_callback = m.gop_callback;
        model_->log = m.log, model_->usercalc = m.usercalc;
    }
    // Added once it is fully set up, since from here on a handle leads to it.
    handle_ = models().add(model_);
}

// Ends the model through its handle, as a caller would, so that the registry keeps no entry for
// it.
ScratchModel::~ScratchModel() { KSdeleteModel(&handle_); }

// ---- Texts ------------------------------------------------------------------------

const char* const kVersionText = "13.0.0.0";
const char* const kBuildText = "Linux x86-64";

// The texts are literals, so the pointers stay valid for good. A code without a text gives null,
// which KSgetErrorMessage reports as KSERR_NO_DATA. KSERR_MODULE_MISSING has no case here because
// its text is put together at run time.
const char* error_text(int code) {
    switch (code) {
        case KSERR_NONE: return "No error.";
        case KSERR_OUT_OF_MEMORY: return "Out of dynamic system memory.";
        case KSERR_FILE_NOT_FOUND: return "Unable to find the file.";
        case KSERR_INVALID_HANDLE: return "Invalid environment, model or sampler handle.";
        case KSERR_INVALID_ARGUMENT: return "An argument is missing or out of range.";
        case KSERR_INVALID_PARAMETER: return "Invalid distribution parameter.";
        case KSERR_INDEX_OUT_OF_RANGE: return "An index is out of range.";
        case KSERR_NO_DATA: return "The requested data is not available.";
        case KSERR_NO_PROPERTY: return "The constraint has no property.";
        case KSERR_FILE_FORMAT: return "The file's contents cannot be read.";
        case KSERR_CANNOT_OPEN_FILE: return "Unable to open the file.";
        case KSERR_FILE_HOLDS_NUL: return "A line of the file holds a zero byte (NUL).";
        case KSERR_LIMIT_REACHED: return "The solver stopped at a limit.";
        case KSERR_TIME_LIMIT: return "The solver time limit was reached.";
        case KSERR_NOT_CONVEX: return "The model or matrix is not convex (not positive definite).";
        case KSERR_NUMERIC_ERROR: return "A numeric error occurred.";
        case KSERR_INTERRUPTED: return "The run was interrupted by a callback.";
        case KSERR_LISTED_TWICE: return "A column is listed twice.";
        case KSERR_SEMICONTINUOUS_BOUNDS:
            return "Semicontinuous bounds are out of range: 0 <= lower bound <= upper bound is required.";
        case KSERR_ROW_NOT_LINEAR: return "A row is not linear.";
        case KSERR_NOT_AVAILABLE: return "The function or the requested information is not available in this library.";
        case KSERR_GLOBAL_UNSUPPORTED: return "The model uses a function that the global solver does not support.";
        case KSERR_CHANCE_AT_MOST:
            return "A chance-constrained set with the direction '<=' (rows holding with at most the probability) cannot "
                   "be solved; only '>=' sets are.";
        case KSERR_CHANCE_UNBOUNDED_ROW:
            return "A row of a chance-constrained set has no finite bound on its activity, so it cannot be switched "
                   "off exactly; give its variables bounds.";
        default: return nullptr;
    }
}

}  // namespace korva

using namespace korva;

namespace {

// Writes a code through an optional address.
void put_error(int* error, int code) {
    if (error != nullptr) *error = code;
}

}  // namespace

// ---- Life cycle -------------------------------------------------------------------

extern "C" pKSenv KScreateEnvProdCode(int* error, const char* license_key, const int* product_code, void* reserved) {
    (void)product_code;
    (void)reserved;
    // A failed allocation is turned into an error code here, since a C caller cannot catch an
    // exception.
    try {
        // A std::string must not be built from a null pointer, hence the test.
        auto* env = new Environment(license_key != nullptr ? license_key : "");
        put_error(error, KSERR_NONE);
        return environments().add(env);
    } catch (const std::bad_alloc&) {
        put_error(error, KSERR_OUT_OF_MEMORY);
        return nullptr;
    }
}

extern "C" pKSenv KScreateEnv(int* error, const char* license_key) {
    // Null for the last two arguments is fine, as both are ignored.
    return KScreateEnvProdCode(error, license_key, nullptr, nullptr);
}

extern "C" int KSdeleteEnv(pKSenv* env) {
    if (env == nullptr) return KSERR_INVALID_ARGUMENT;
    // A handle that is not registered is refused, and *env then keeps its value. After a success
    // *env is null, so a second delete through the same variable finds no environment; other
    // copies of the handle held by the caller are not changed.
    if (environments().remove(*env) == nullptr) return KSERR_INVALID_HANDLE;
    *env = nullptr;
    return KSERR_NONE;
}

extern "C" pKSmodel KScreateModel(pKSenv env, int* error) {
    Environment* e = find_environment(env);
    if (e == nullptr) {
        put_error(error, KSERR_INVALID_HANDLE);
        return nullptr;
    }
    try {
        // The model receives the environment's shared state, not the Environment object, so it
        // does not depend on how long that object lives.
        auto* model = new Model(e->state());
        put_error(error, KSERR_NONE);
        return models().add(model);
    } catch (const std::bad_alloc&) {
        put_error(error, KSERR_OUT_OF_MEMORY);
        return nullptr;
    }
}

extern "C" pKSmodel KScopyModel(pKSmodel model, int* error) {
    Model* m = find_model(model);
    if (m == nullptr) {
        put_error(error, KSERR_INVALID_HANDLE);
        return nullptr;
    }
    try {
        // The copy has a handle of its own and must be deleted separately from its source.
        auto* copy = new Model(*m);
        put_error(error, KSERR_NONE);
        return models().add(copy);
    } catch (const std::bad_alloc&) {
        put_error(error, KSERR_OUT_OF_MEMORY);
        return nullptr;
    }
}

extern "C" int KSdeleteModel(pKSmodel* model) {
    if (model == nullptr) return KSERR_INVALID_ARGUMENT;
    // The same contract as KSdeleteEnv: the caller's variable becomes null only when the model was
    // found and removed.
    if (models().remove(*model) == nullptr) return KSERR_INVALID_HANDLE;
    *model = nullptr;
    return KSERR_NONE;
}

// ---- Texts ------------------------------------------------------------------------

namespace {

// The destination must have room for room characters. A longer text is cut to room - 1 characters
// and still ends with a zero. Going through "%s" keeps a percent sign in a file path or message
// from being read as a format.
void copy_text(char* destination, const char* text, size_t room) {
    std::snprintf(destination, room, "%s", text);
}

}  // namespace

// Either address may be null when only the other text is wanted, but not both. Each buffer given
// must hold KS_MAX_VERSION_LENGTH characters.
extern "C" int KSgetVersionInfo(char* version, char* build) {
    if (version == nullptr && build == nullptr) return KSERR_INVALID_ARGUMENT;
    if (version != nullptr) copy_text(version, kVersionText, KS_MAX_VERSION_LENGTH);
    if (build != nullptr) copy_text(build, kBuildText, KS_MAX_VERSION_LENGTH);
    return KSERR_NONE;
}

// The texts do not depend on the environment, so a null environment (no
// environment created yet) is accepted; a stale or foreign one is not.
extern "C" int KSgetErrorMessage(pKSenv env, int code, char* text) {
    if (text == nullptr) return KSERR_INVALID_ARGUMENT;
    // Emptied before the other tests, so that a caller who prints the text in spite of an error
    // code gets an empty string and not stray memory.
    text[0] = '\0';
    if (env != nullptr && find_environment(env) == nullptr) return KSERR_INVALID_HANDLE;
    // Handled ahead of error_text, because this message carries the reason the loader gave and so
    // differs from case to case.
    if (code == KSERR_MODULE_MISSING) {
        const std::string message = "A solver module of the library cannot be loaded: " + solver_module_failure();
        copy_text(text, message.c_str(), KS_MAX_ERROR_MESSAGE_LENGTH);
        return KSERR_NONE;
    }
    const char* message = error_text(code);
    if (message == nullptr) return KSERR_NO_DATA;
    copy_text(text, message, KS_MAX_ERROR_MESSAGE_LENGTH);
    return KSERR_NONE;
}

// ---- Parameters -----------------------------------------------------------------------

extern "C" int KSsetEnvIntParameter(pKSenv env, int id, int value) {
    Environment* e = find_environment(env);
    if (e == nullptr) return KSERR_INVALID_HANDLE;
    // Takes effect for the environment's models that have not set the id themselves. Neither id
    // nor value is checked here or in the setters below; an unknown id is simply stored.
    e->state()->parameters.set_int(id, value);
    return KSERR_NONE;
}

extern "C" int KSsetEnvDouParameter(pKSenv env, int id, double value) {
    Environment* e = find_environment(env);
    if (e == nullptr) return KSERR_INVALID_HANDLE;
    e->state()->parameters.set_double(id, value);
    return KSERR_NONE;
}

extern "C" int KSsetModelIntParameter(pKSmodel model, int id, int value) {
    Model* m = find_model(model);
    if (m == nullptr) return KSERR_INVALID_HANDLE;
    // From now on this value hides the environment's value of the same id for this model.
    m->parameters.set_int(id, value);
    return KSERR_NONE;
}

extern "C" int KSsetModelDouParameter(pKSmodel model, int id, double value) {
    Model* m = find_model(model);
    if (m == nullptr) return KSERR_INVALID_HANDLE;
    m->parameters.set_double(id, value);
    return KSERR_NONE;
}

extern "C" int KSsetModelStocIntParameter(pKSmodel model, int id, int value) {
    Model* m = find_model(model);
    if (m == nullptr) return KSERR_INVALID_HANDLE;
    // Kept in a second store as well, so the two can part: a later KSsetModelIntParameter with the
    // same id changes the ordinary value and leaves the stochastic one alone. The reverse does not
    // hold, since this call writes both.
    m->stochastic_parameters.set_int(id, value);
    m->parameters.set_int(id, value);  // read back as a model parameter too
    return KSERR_NONE;
}

extern "C" int KSsetModelStocDouParameter(pKSmodel model, int id, double value) {
    Model* m = find_model(model);
    if (m == nullptr) return KSERR_INVALID_HANDLE;
    // Written to both stores for the same reason as the integer form.
    m->stochastic_parameters.set_double(id, value);
    m->parameters.set_double(id, value);  // read back as a model parameter too
    return KSERR_NONE;
}

// Succeeds for an id that was set nowhere too, with the value 0. A parameter set as a real is cut
// to an integer, as ParameterStore::get_int describes.
extern "C" int KSgetModelIntParameter(pKSmodel model, int id, int* value) {
    Model* m = find_model(model);
    if (m == nullptr) return KSERR_INVALID_HANDLE;
    if (value == nullptr) return KSERR_INVALID_ARGUMENT;
    *value = m->int_parameter(id);
    return KSERR_NONE;
}

extern "C" int KSsetXSolverLibrary(pKSenv env, int kind, const char* library_path) {
    Environment* e = find_environment(env);
    if (e == nullptr) return KSERR_INVALID_HANDLE;
    if (library_path == nullptr) return KSERR_INVALID_ARGUMENT;
    // The local share keeps the state, and the mutex in it, alive until the lock is released: lock
    // is declared later and so destroyed first.
    auto state = e->state();
    std::lock_guard<std::mutex> lock(state->mutex);
    // A second call with the same kind replaces the path. The library is not opened here, so a
    // wrong path goes unnoticed by this call.
    state->solver_modules[kind] = library_path;
    return KSERR_NONE;
}

// ---- Callbacks and log functions ----------------------------------------------------------

namespace {

// The member pointer picks which of the model's registrations is set, so one body serves them all.
// Function and user data change together under the mutex, so a reader that copies both under it,
// as Model::log_line does, cannot pair a new function with old data. A call that has already taken
// its copy still runs the old function.
template <class Function>
int register_on_model(pKSmodel model, Registration<Function> Model::*slot, Function function, void* user_data) {
    Model* m = find_model(model);
    if (m == nullptr) return KSERR_INVALID_HANDLE;
    std::lock_guard<std::mutex> lock(m->mutex);
    (m->*slot).function = function;
    (m->*slot).user_data = user_data;
    return KSERR_NONE;
}

}  // namespace

// A null function removes the registration.
extern "C" int KSsetCallback(pKSmodel model, KS_CALLBACK callback, void* user_data) {
    return register_on_model(model, &Model::callback, callback, user_data);
}

extern "C" int KSsetMIPCallback(pKSmodel model, KS_MIP_CALLBACK callback, void* user_data) {
    return register_on_model(model, &Model::mip_callback, callback, user_data);
}

// The same function type as the MIP callback but a separate slot, so setting one leaves the other
// in place.
extern "C" int KSsetGOPCallback(pKSmodel model, KS_MIP_CALLBACK callback, void* user_data) {
    return register_on_model(model, &Model::gop_callback, callback, user_data);
}

// While a function is set here, the environment's log function no longer gets this model's lines;
// setting null hands them back to it.
extern "C" int KSsetModelLogfunc(pKSmodel model, KS_LOGFUNC logfunc, void* user_data) {
    return register_on_model(model, &Model::log, logfunc, user_data);
}

extern "C" int KSsetUsercalc(pKSmodel model, KS_USERCALC usercalc, void* user_data) {
    return register_on_model(model, &Model::usercalc, usercalc, user_data);
}

extern "C" int KSsetEnvLogfunc(pKSenv env, KS_LOGFUNC logfunc, void* user_data) {
    Environment* e = find_environment(env);
    if (e == nullptr) return KSERR_INVALID_HANDLE;
    auto state = e->state();
    std::lock_guard<std::mutex> lock(state->mutex);
    // Serves the models without a log function of their own.
    state->log.function = logfunc;
    state->log.user_data = user_data;
    return KSERR_NONE;
}

// ---- Parameter files ------------------------------------------------------------------------
//
// One parameter a line: its id and its value, separated by blanks or tabs.
// Empty lines and lines whose first non-blank character is '#' or '!' are
// comments. Lines may end with LF, CRLF or CR.

extern "C" int KSreadModelParameter(pKSmodel model, const char* file_name) {
    Model* m = find_model(model);
    if (m == nullptr) return KSERR_INVALID_HANDLE;
    if (file_name == nullptr) return KSERR_INVALID_ARGUMENT;
    std::FILE* file = std::fopen(file_name, "rb");
    if (file == nullptr) return KSERR_FILE_NOT_FOUND;
    // The whole file is gathered before it is split, so a line may cross the edge of a 4096-byte
    // block.
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    std::fclose(file);
    int rc = KSERR_NONE;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        // The last line needs no line end.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        // A CR followed by LF is one line end; a CR alone ends a line as well.
        if (end < text.size() && text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#' || line[first] == '!') continue;
        int id = 0;
        double value = 0.0;
        char rest = 0;
        // Exactly two items must be read. " %c" skips blanks and catches anything left over: "12
        // 3.5" gives 2 and passes, "12 3.5 x" gives 3, "12" gives 1. "1.5 2" is refused too, as it
        // reads 1, .5 and then the 2. The finite test is needed because %lf also accepts inf and
        // nan.
        if (std::sscanf(line.c_str() + first, "%d %lf %c", &id, &value, &rest) != 2 || !std::isfinite(value)) {
            rc = KSERR_INVALID_ARGUMENT;  // a malformed line is skipped; the others still apply
            continue;
        }
        // Stored as a real even when whole; get_int converts it on reading. An id listed twice
        // keeps its last value.
        m->parameters.set_double(id, value);
    }
    return rc;
}

// Writes the parameters in effect for the model: the environment's values
// overridden by the model's own.
extern "C" int KSwriteModelParameter(pKSmodel model, const char* file_name) {
    Model* m = find_model(model);
    if (m == nullptr) return KSERR_INVALID_HANDLE;
    if (file_name == nullptr) return KSERR_INVALID_ARGUMENT;
    std::map<int, double> values;
    // The environment's values go in first so that the model's can overwrite them below. The map
    // also keeps the lines in order of id.
    if (m->environment) values = m->environment->parameters.snapshot();
    for (const auto& [id, value] : m->parameters.snapshot()) values[id] = value;
    // The reader skips lines starting with '#', so this heading does not stop the file from being
    // read back.
    std::string text = "# korva model parameters: id value\n";
    // Room enough: an id takes at most 11 characters, a value in %.17g at most 24, which with
    // blank, line end and closing zero makes 38.
    char line[64];
    for (const auto& [id, value] : values) {
        // Whole numbers within int are written without exponent or point. The size test comes
        // before the cast, which is undefined beyond int. Other values get 17 significant digits,
        // enough for a finite double to read back unchanged.
        if (value == std::trunc(value) && std::fabs(value) < 2147483648.0)
            std::snprintf(line, sizeof line, "%d %d\n", id, static_cast<int>(value));
        else
            std::snprintf(line, sizeof line, "%d %.17g\n", id, value);
        text += line;
    }
    return write_whole_file(file_name, text.data(), text.size()) ? KSERR_NONE : KSERR_CANNOT_OPEN_FILE;
}
