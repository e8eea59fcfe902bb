/*
 * Replaces run-time markers in the variable values with answers from the user, obtained through
 * the console hook when one is set and through the host's dialog otherwise. Both entry points test
 * the marker first and then call ask(), which hands the answer back and leaves the marker in the
 * value block. READ_RUNTIME_VALUE stores its single answer at once. PROMPT_RUNTIME_VALUES walks a
 * list and stores its answers in a second pass, so a cancel halfway changes no value.
 */
#include "engine/generator/runtime_values.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/generator/generator_support.h"
#include "engine/kernel/console.h"
#include "engine/kernel/host.h"
#include "engine/kernel/model_arrays.h"

namespace {

bool holds_marker(WORKWORD* work, const PRXTYPE& st, int32_t v) {
    return std::fabs(gen::getd(work, st, st.VARVALH, v)) >= st.PINF;
}

// Shows the dialog for v; false when cancelled.
bool ask(WORKWORD* work, PRXTYPE& st, int32_t v, int32_t mode, double& value) {
    if (console_hooks.read_runtime_value != nullptr) {
        // The console asks and stores the answer; the marker goes back until
        // the caller stores the answers it collected.
        const double marker = gen::getd(work, st, st.VARVALH, v);
        int32_t status = 0;
        console_hooks.read_runtime_value(work, st, v, status);
        value = gen::getd(work, st, st.VARVALH, v);
        gen::putd(work, st, st.VARVALH, v, marker);
        return status == 0;
    }
    // The name gets two characters less than the line: LINLEN 80 gives 78, and LINLEN 2 or less
    // still gives 1.
    const int32_t room = std::clamp(st.LINLEN - 2, 1, 798);
    std::string name = gen::variable_name(work, st, v, room);
    name.push_back(TXTSENTINEL);
    int32_t cancel = 0;
    value = 0.0;
    host().GETRTIC(name.c_str(), &mode, &value, &cancel);
    return cancel == 0;
}

}  // namespace

void READ_RUNTIME_VALUE(WORKWORD* work, PRXTYPE& st, int32_t var, int32_t mode, int32_t& status) {
    status = 0;
    if (!holds_marker(work, st, var)) return;
    double value = 0.0;
    if (!ask(work, st, var, mode, value)) {
        status = 1;
        return;
    }
    gen::putd(work, st, st.VARVALH, var, value);
}

void PROMPT_RUNTIME_VALUES(WORKWORD* work, PRXTYPE& st, int32_t mode, int32_t& status) {
    status = 0;
    const bool data = mode == 1;
    const BLOCK_HANDLE list = data ? st.RTASKH : st.RTINITH;
    const int32_t count = data ? st.NRTASK : st.NRTINIT;
    // Every mode other than 1 reaches the dialog as 0.
    const int32_t word = data ? 1 : 0;
    // Answers are kept aside and stored only once every prompt is answered.
    std::vector<std::pair<int32_t, double>> answers;
    for (int32_t i = 1; i <= count; ++i) {
        const int32_t v = gen::geti(work, st, list, i);
        if (v < 1 || v > st.NVARS) continue;
        if (word == 0 && gen::geti(work, st, st.VARSTATH, v) >= VAR_FIXED) continue;
        if (!holds_marker(work, st, v)) continue;
        // A variable listed twice still holds its marker here, because its first answer is not
        // stored yet; without this test it would be asked again.
        if (std::any_of(answers.begin(), answers.end(), [v](const auto& a) { return a.first == v; }))
            continue;
        double value = 0.0;
        if (!ask(work, st, v, word, value)) {
            status = 1;
            return;
        }
        answers.emplace_back(v, value);
    }
    for (const auto& [v, value] : answers) gen::putd(work, st, st.VARVALH, v, value);
}
