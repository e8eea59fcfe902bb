// Arguments of an automation script run (RunScript) and the table of caller
// pointers that @POINTER links use while it runs. The automation transport
// is not part of this program: its argument values are modelled here the
// way the automation layer hands them over, so that every check on them is
// the program's own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Array types of by-reference one-dimensional caller arrays.
constexpr int SCRIPT_DOUBLE_ARRAY = 0x6005;  // array of doubles by reference
constexpr int SCRIPT_INT_ARRAY = 0x6003;     // array of 4-byte integers by reference

// A caller's array: element type, dimensions, bounds and memory.
struct ScriptArray {
    int type = 0;
    int dimensions = 1;
    int32_t lower = 0, upper = -1;
    void* data = nullptr;
    bool boundsReadable = true;  // false: its bounds cannot be read
    bool lockable = true;        // false: it cannot be locked for access
    int32_t Count() const { return upper >= lower ? upper - lower + 1 : 0; }
};

// One argument as the automation layer hands it over.
struct ScriptValue {
    enum Kind { EMPTY, STRING, INTEGER, REAL, ARRAY } kind = EMPTY;
    std::string text;
    int64_t integer = 0;
    double real = 0.0;
    ScriptArray array;
    static ScriptValue Text(const std::string& t) {
        ScriptValue v;
        v.kind = STRING;
        v.text = t;
        return v;
    }
    static ScriptValue Integer(int64_t i) {
        ScriptValue v;
        v.kind = INTEGER;
        v.integer = i;
        return v;
    }
    static ScriptValue Array(const ScriptArray& a) {
        ScriptValue v;
        v.kind = ARRAY;
        v.array = a;
        return v;
    }
};

// Result codes of RunScript and RunScriptRange.
enum ScriptResult : int {
    SCRIPT_OK = 0,
    SCRIPT_BAD_COUNT = 1,       // negative pointer count; no range name
    SCRIPT_LOG_FAILED = 3,
    SCRIPT_NO_SCRIPT = 4,
    SCRIPT_BAD_VALUES = 5,
    SCRIPT_BAD_INDICES = 6,
    SCRIPT_BAD_BOUNDS = 7,      // bounds unreadable, too few indices, an index outside the values
    SCRIPT_VALUES_LOCKED = 8,
    SCRIPT_NO_MEMORY = 9,
    SCRIPT_ENGINE_REFUSED = 10,
    SCRIPT_BUSY = 11,
    SCRIPT_CONVERSION = 12,
    SCRIPT_NO_LINK = 13,
    SCRIPT_LINK_STATUS_4 = 14,
    SCRIPT_LINK_STATUS_5 = 15,  // RunScriptRange: no such range
};

// The pointers into the caller's values: entry i starts at value element
// index[i] and reaches to the end of the value array. @POINTER number p is
// entry p - base.
class PointerTable {
public:
    void Clear() {
        start_.clear();
        room_.clear();
        base_ = 0;
    }
    int32_t Count() const { return static_cast<int32_t>(start_.size()); }
    int32_t Base() const { return base_; }
    // Both 0 when done; nonzero when the pointer or the count reaches past
    // the table or the caller's array (nothing moves; Get fills zeros).
    int Get(int32_t pointer, int32_t count, double* out) const;
    int Put(int32_t pointer, int32_t count, const double* in) const;

    // Built by PrepareScriptRun.
    void Set(int32_t base, std::vector<double*> start, std::vector<int32_t> room) {
        base_ = base;
        start_ = std::move(start);
        room_ = std::move(room);
    }

private:
    bool Reach(int32_t pointer, int32_t count, size_t& entry) const;
    std::vector<double*> start_;
    std::vector<int32_t> room_;  // elements from the start to the array's end
    int32_t base_ = 0;
};

// Steps 3 to 6 of a script run: the script text, the log file name and the
// pointer table from the five arguments. Returns SCRIPT_OK or the result
// code; nothing of the engine is touched.
int PrepareScriptRun(const ScriptValue& script, const ScriptValue& log, const ScriptValue& count,
                     const ScriptValue& values, const ScriptValue& indices, std::string& scriptText,
                     std::string& logName, PointerTable& table);
