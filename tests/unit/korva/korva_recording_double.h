// A recording test double of the korva library for the wrapper layer's tests:
// an entry-point table whose functions record their name and arguments and
// return a chosen code, installed with set_korva_entry_points for the life of
// a RecordingKorva object.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/solverlib/wrappers.h"

namespace korva_test {

// One argument as the library received it.
struct Arg {
    bool is_pointer = false;
    const void* pointer = nullptr;
    double value = 0.0;
};

struct Call {
    std::string function;
    std::vector<Arg> args;  // in the library's order, the handle first
};

struct Recording {
    std::vector<Call> calls;
    std::map<std::string, int> codes;  // return code per function (default 0)
};

inline Recording& recording() {
    static Recording r;
    return r;
}

template <class T>
Arg to_arg(T value) {
    Arg a;
    if constexpr (std::is_pointer_v<T>) {
        a.is_pointer = true;
        a.pointer = reinterpret_cast<const void*>(value);
    } else {
        a.value = static_cast<double>(value);
    }
    return a;
}

template <size_t N>
struct Name {
    char text[N];
    constexpr Name(const char (&s)[N]) {
        for (size_t i = 0; i < N; ++i) text[i] = s[i];
    }
};

template <class F>
struct Fake;

template <class R, class... A>
struct Fake<R (*)(A...)> {
    template <Name name>
    static R call(A... args) {
        Call c{name.text, {to_arg(args)...}};
        recording().calls.push_back(c);
        if constexpr (std::is_pointer_v<R>) {
            return nullptr;
        } else {
            auto it = recording().codes.find(name.text);
            return static_cast<R>(it == recording().codes.end() ? 0 : it->second);
        }
    }
};

// Installs a table in which every library function records its call; tests
// may replace single entries with fakes that also fill outputs.
class RecordingKorva {
public:
    RecordingKorva() {
        recording() = Recording{};
#define KORVA_FUNCTION(fn) table.fn = &Fake<decltype(&::fn)>::template call<#fn>;
#include "engine/solverlib/korva_functions.inc"
#undef KORVA_FUNCTION
        previous_ = set_korva_entry_points(&table);
    }
    ~RecordingKorva() { set_korva_entry_points(previous_); }
    RecordingKorva(const RecordingKorva&) = delete;
    RecordingKorva& operator=(const RecordingKorva&) = delete;

    // The layer reads the installed table by address, so entries of `table`
    // replaced after construction take effect at once.
    const std::vector<Call>& calls() const { return recording().calls; }
    void set_code(const std::string& function, int code) { recording().codes[function] = code; }
    // The one recorded call of a function (fails the test when not exactly one).
    const Call* only_call(const std::string& function) const {
        const Call* found = nullptr;
        int n = 0;
        for (const Call& c : recording().calls)
            if (c.function == function) {
                found = &c;
                ++n;
            }
        return n == 1 ? found : nullptr;
    }
    int count(const std::string& function) const {
        int n = 0;
        for (const Call& c : recording().calls)
            if (c.function == function) ++n;
        return n;
    }

    KorvaEntryPoints table{};

private:
    const KorvaEntryPoints* previous_ = nullptr;
};

}  // namespace korva_test
