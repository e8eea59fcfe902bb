/*
 * Turns the loosely typed arguments of a script run into plain text and a table of addresses
 * inside the caller's value array, then moves numbers through that table. PrepareScriptRun clears
 * the table first and fills it only after the last check, so a failed call leaves it empty. Get
 * and Put ask Reach for the entry and its bounds before they copy. The table owns no numbers, so
 * the caller's array must stay in place while it is used.
 */
#include "frontend/shell/script_args.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

bool PointerTable::Reach(int32_t pointer, int32_t count, size_t& entry) const {
    // Subtracted in 64 bits, because a large pointer less a negative base_ would overflow 32 bits.
    const int64_t e = static_cast<int64_t>(pointer) - base_;
    if (e < 0 || e >= static_cast<int64_t>(start_.size()) || count < 0) return false;
    entry = static_cast<size_t>(e);
    return count <= room_[entry];
}

int PointerTable::Get(int32_t pointer, int32_t count, double* out) const {
    size_t e = 0;
    if (start_.empty() || !Reach(pointer, count, e)) {
        for (int32_t i = 0; i < count; ++i) out[i] = 0.0;
        // Without a table the values read are zeros (no caller memory).
        return start_.empty() ? 0 : 1;
    }
    std::memcpy(out, start_[e], static_cast<size_t>(count) * sizeof(double));
    return 0;
}

int PointerTable::Put(int32_t pointer, int32_t count, const double* in) const {
    size_t e = 0;
    // Without a table the write counts as done and the numbers are dropped, the counterpart of the
    // zeros from Get.
    if (start_.empty()) return 0;
    if (!Reach(pointer, count, e)) return 1;
    std::memcpy(start_[e], in, static_cast<size_t>(count) * sizeof(double));
    return 0;
}

namespace {
// The pointer count as a 4-byte integer; false where the conversion fails.
bool CountValue(const ScriptValue& v, int32_t& out) {
    switch (v.kind) {
    case ScriptValue::EMPTY: out = 0; return true;
    case ScriptValue::INTEGER:
        if (v.integer < INT32_MIN || v.integer > INT32_MAX) return false;
        out = static_cast<int32_t>(v.integer);
        return true;
    case ScriptValue::REAL:
        // Written as a negated range test so that NaN, which fails both comparisons, is refused as
        // well.
        if (!(v.real > -2147483648.5 && v.real < 2147483647.5)) return false;
        // Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3. The limits above keep the
        // cast within 32 bits.
        out = static_cast<int32_t>(v.real < 0 ? v.real - 0.5 : v.real + 0.5);
        return true;
    case ScriptValue::STRING: {
        // strtoll sets errno on overflow but does not reset it on success, so an old value would
        // fail a good number.
        errno = 0;
        char* end = nullptr;
        const long long n = std::strtoll(v.text.c_str(), &end, 10);
        while (end != nullptr && *end == ' ') ++end;
        if (v.text.empty() || end == nullptr || *end != '\0' || errno != 0 || n < INT32_MIN || n > INT32_MAX)
            return false;
        out = static_cast<int32_t>(n);
        return true;
    }
    default: return false;
    }
}
}  // namespace

int PrepareScriptRun(const ScriptValue& script, const ScriptValue& log, const ScriptValue& count,
                     const ScriptValue& values, const ScriptValue& indices, std::string& scriptText,
                     std::string& logName, PointerTable& table) {
    table.Clear();
    scriptText = script.kind == ScriptValue::STRING ? script.text : std::string();
    if (scriptText.empty()) return SCRIPT_NO_SCRIPT;
    logName = log.kind == ScriptValue::STRING ? log.text : std::string();
    int32_t n = 0;
    if (!CountValue(count, n)) return SCRIPT_CONVERSION;
    if (n < 0) return SCRIPT_BAD_COUNT;
    if (n == 0) return SCRIPT_OK;  // the arrays are not looked at
    if (values.kind != ScriptValue::ARRAY || values.array.type != SCRIPT_DOUBLE_ARRAY) return SCRIPT_BAD_VALUES;
    if (indices.kind != ScriptValue::ARRAY || indices.array.type != SCRIPT_INT_ARRAY) return SCRIPT_BAD_INDICES;
    const ScriptArray& va = values.array;
    const ScriptArray& ia = indices.array;
    if (va.dimensions != 1) return SCRIPT_BAD_INDICES;
    if (!va.boundsReadable) return SCRIPT_BAD_BOUNDS;
    if (!va.lockable || va.data == nullptr) return SCRIPT_VALUES_LOCKED;
    if (ia.dimensions != 1) return SCRIPT_BAD_INDICES;
    // Only the first n indices are read, so a longer index array is accepted.
    if (!ia.boundsReadable || ia.Count() < n) return SCRIPT_BAD_BOUNDS;
    if (!ia.lockable || ia.data == nullptr) return SCRIPT_BAD_INDICES;
    const auto* index = static_cast<const int32_t*>(ia.data);
    auto* value = static_cast<double*>(va.data);
    std::vector<double*> start(static_cast<size_t>(n));
    std::vector<int32_t> room(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        // Every pointer stays inside the caller's value array.
        const int64_t element = static_cast<int64_t>(index[i]) - va.lower;
        // With lower 1 and ten values, index 4 gives element 3 and room 7, so Reach allows up to 7
        // numbers from there.
        if (element < 0 || element >= va.Count()) return SCRIPT_BAD_BOUNDS;
        start[static_cast<size_t>(i)] = value + element;
        room[static_cast<size_t>(i)] = static_cast<int32_t>(va.Count() - element);
    }
    // The base is the index array's own lower bound: if that is 1, pointer 1 is entry 0.
    table.Set(ia.lower, std::move(start), std::move(room));
    return SCRIPT_OK;
}
