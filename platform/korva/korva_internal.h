// The C++ core behind the korva C functions: environments, models, their
// parameters and registered callbacks, and the registry that tells a live
// handle from a stale or foreign one.
//
// Not part of the public interface (korva.h); every source file of the
// library may use it.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "korva.h"

namespace korva {

struct ModelStore;  // korva_model_store.h

// Numbered integer and double parameters. Any id is accepted and kept; an id
// that was never set reads as 0. An integer set through the double function
// (or the other way round) reads back converted, so the two functions of one
// id always agree on the last value set.
class ParameterStore {
public:
    void set_int(int id, int value);
    void set_double(int id, double value);
    // True when the id has been set here; value receives it.
    bool get_int(int id, int& value) const;
    bool get_double(int id, double& value) const;
    // Every id set here with its value, by increasing id.
    std::map<int, double> snapshot() const;
    ParameterStore() = default;
    ParameterStore(const ParameterStore& other);
    ParameterStore& operator=(const ParameterStore& other);

private:
    mutable std::mutex mutex_;
    std::unordered_map<int, double> values_;
};

// A registered function and the user data it is called with.
template <class Function>
struct Registration {
    Function function = nullptr;
    void* user_data = nullptr;
};

// The state an environment shares with the models made in it; models keep it
// alive, so a model stays usable after its environment's handle is deleted.
struct EnvironmentState {
    ParameterStore parameters;
    std::mutex mutex;  // guards the log registration and the module paths
    Registration<KS_LOGFUNC> log;
    std::unordered_map<int, std::string> solver_modules;  // KSsetXSolverLibrary
    // Sends one line of log text to the environment's log function, if any.
    void log_line(pKSmodel model, const std::string& text);
};

class Environment {
public:
    explicit Environment(std::string license_key);
    std::shared_ptr<EnvironmentState> state() const { return state_; }
    const std::string& license_key() const { return license_key_; }

private:
    std::shared_ptr<EnvironmentState> state_;
    std::string license_key_;
};

class Model {
public:
    explicit Model(std::shared_ptr<EnvironmentState> env);
    // A copy made by KScopyModel: same environment and parameters; no callbacks.
    Model(const Model& other);
    Model& operator=(const Model&) = delete;

    // Model parameters fall back to the environment's value for an id the
    // model has not set itself.
    int int_parameter(int id) const;
    double double_parameter(int id) const;

    ParameterStore parameters;
    ParameterStore stochastic_parameters;
    std::shared_ptr<EnvironmentState> environment;

    std::mutex mutex;  // guards the registrations below
    Registration<KS_CALLBACK> callback;
    Registration<KS_MIP_CALLBACK> mip_callback;
    Registration<KS_MIP_CALLBACK> gop_callback;
    Registration<KS_LOGFUNC> log;
    Registration<KS_USERCALC> usercalc;

    // The loaded model and its last solution (korva_model_store.h); a copy
    // gets its own copy of it.
    std::shared_ptr<ModelStore> store;

    // A copy the global search loads a model with nonsmooth terms into: their
    // 0-1 forms may take larger arguments there (korva_nonsmooth.h), since
    // the search branches on the 0-1 columns itself.
    bool for_global_search = false;

    // Sends one line of log text to the model's log function, or else to the
    // environment's.
    void log_line(const std::string& text);
};

// Live handles. Every function that takes a handle checks it here first, so
// a null, deleted or foreign handle gives KSERR_INVALID_HANDLE instead of a
// crash.
template <class Object, class Handle>
class HandleRegistry {
public:
    Handle add(Object* object) {
        std::lock_guard<std::mutex> lock(mutex_);
        live_.insert(object);
        return reinterpret_cast<Handle>(object);
    }
    // The object of a live handle, else null.
    Object* find(Handle handle) const {
        std::lock_guard<std::mutex> lock(mutex_);
        auto* object = reinterpret_cast<Object*>(handle);
        return live_.count(object) != 0 ? object : nullptr;
    }
    // Takes the object out of the registry; null when it was not live.
    std::unique_ptr<Object> remove(Handle handle) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto* object = reinterpret_cast<Object*>(handle);
        if (live_.erase(object) == 0) return nullptr;
        return std::unique_ptr<Object>(object);
    }
    size_t size() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return live_.size();
    }

private:
    mutable std::mutex mutex_;
    std::unordered_set<Object*> live_;
};

HandleRegistry<Environment, pKSenv>& environments();
HandleRegistry<Model, pKSmodel>& models();

// The objects of live handles, or null.
inline Environment* find_environment(pKSenv env) { return environments().find(env); }
inline Model* find_model(pKSmodel model) { return models().find(model); }

// A model of the library's own beside m, for a part or a rewritten form of
// m's model: m's parameters and callbacks (an interrupt or a time limit
// reaches its search as it would m's own); deleted with the holder.
class ScratchModel {
public:
    explicit ScratchModel(Model& m);
    ~ScratchModel();
    ScratchModel(const ScratchModel&) = delete;
    ScratchModel& operator=(const ScratchModel&) = delete;
    Model& model() { return *model_; }
    pKSmodel handle() const { return handle_; }

private:
    Model* model_;
    pKSmodel handle_;
};

// The library's text for an error code, or null for a code it does not know.
const char* error_text(int code);

// The version texts of KSgetVersionInfo.
extern const char* const kVersionText;
extern const char* const kBuildText;

}  // namespace korva
