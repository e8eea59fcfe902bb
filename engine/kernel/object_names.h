// Member positions, generated rows and object names: set positions to
// numbers (members, name entries, attribute variables, generated rows) and
// numbers to the printable names of variables and rows that reports and
// messages use, e.g. X( A, B) for a variable and CAP( ONE) for a row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/kernel/prxtype.h"
#include "engine/kernel/set_storage.h"

// SET_MEMBER_POSITION results besides a position.
constexpr int32_t MEMBER_NOT_FOUND = -1;     // out of range, or not a member
constexpr int32_t MEMBER_INDEX_VARIABLE = -2;  // an index value came from a variable

// Maps the index values values(top - n + 1) .. values(top) (1-based; n the
// dimension of s, one value for a primitive set) to:
//   att <= 0: the member itself: for a derived set its first word in the tuple
//             layout, n * (j - 1) + 1; for a primitive set its name entry;
//   att >= 1: the variable of attribute att (1-based within s) at the member.
// check = 1 refuses values whose object index objidx(..) is >= 0 (out -2).
// out = 0 when s > NSETS. Reads only: safe on several threads.
void SET_MEMBER_POSITION(WORKWORD* work, PRXTYPE& st, int32_t att, int32_t s, int32_t check,
                         const double* values, const int32_t* objidx, int32_t top, int32_t& out);

// The variables of attribute att over a primitive or dense derived set,
// laid out for many look-ups of the same attribute: the variable at member j
// is first + stride * (j - 1), j numbered over the positions' sets as
// SET_MEMBER_POSITION numbers them.
struct AttributeLayout {
    int32_t n = 0;                     // index positions (1 for a primitive set)
    bool primitive = false;            // its index value rounds halves away from zero
    int32_t card[MAX_SET_DIMENSION]{};  // members of each position's set
    int32_t first = 0, stride = 0;
};
// The layout of attribute att >= 1 of set s; false when s has none (a sparse
// set, a set beyond the model, a model with members added late): its members
// are then looked up one by one.
bool ATTRIBUTE_LAYOUT(WORKWORD* work, PRXTYPE& st, int32_t att, int32_t s, AttributeLayout& layout);
// The variable at the index values values(0 .. n - 1) as SET_MEMBER_POSITION
// gives it for the set and attribute, or MEMBER_NOT_FOUND.
int32_t LAYOUT_VARIABLE_ANY(const AttributeLayout& layout, const double* values);
// The same, read once per term of a row: whole member numbers in range (the
// usual values) inline, any others through LAYOUT_VARIABLE_ANY.
inline int32_t LAYOUT_VARIABLE(const AttributeLayout& layout, const double* values) {
    int64_t member = 0;
    for (int32_t i = 0; i < layout.n; ++i) {
        const double v = values[i];
        const int32_t card = layout.card[i];
        if (!(v >= 1.0 && v <= static_cast<double>(card))) return LAYOUT_VARIABLE_ANY(layout, values);
        const auto u = static_cast<int32_t>(v);
        if (static_cast<double>(u) != v) return LAYOUT_VARIABLE_ANY(layout, values);
        member = member * card + (u - 1);
    }
    return layout.first + layout.stride * static_cast<int32_t>(member);
}

// The layouts of the few attributes that one row's (or one symbolic run's)
// loop subscripts address, worked out on first use and read again per term.
// The holder says how long they hold: the row scalarizer clears them per row
// and after building a set, a symbolic run keeps those of built sets while
// no set has members added late.
class AttributeLayouts {
public:
    // The layout of att over s worked out so far; nullptr when it is not
    // known yet or s has none.
    const AttributeLayout* known(int32_t att, int32_t s) const {
        for (const Entry& e : entries_)
            if (e.att == att && e.set == s) return e.usable ? &e.layout : nullptr;
        return nullptr;
    }
    // The layout of att over s, worked out now if need be; nullptr when s
    // has none or when many attributes were asked for already (those are
    // looked up one by one).
    const AttributeLayout* find(WORKWORD* work, PRXTYPE& st, int32_t att, int32_t s) {
        for (const Entry& e : entries_)
            if (e.att == att && e.set == s) return e.usable ? &e.layout : nullptr;
        if (entries_.size() >= kMost) return nullptr;
        Entry& e = entries_.emplace_back();
        e.att = att;
        e.set = s;
        e.usable = ATTRIBUTE_LAYOUT(work, st, att, s, e.layout);
        return e.usable ? &e.layout : nullptr;
    }
    void clear() { entries_.clear(); }

private:
    static constexpr std::size_t kMost = 8;
    struct Entry {
        int32_t att, set;
        bool usable;
        AttributeLayout layout;
    };
    std::vector<Entry> entries_;
};

// row = the generated row of row name q whose index frame has the sets
// sets(1..n) and the member numbers trunc(values(top - n + 1 .. top)); 0 when
// none. The scan resumes after the row found last (ROWCURSOR).
void FIND_GENERATED_ROW(WORKWORD* work, PRXTYPE& st, int32_t q, const int32_t* sets,
                        const double* values, int32_t top, int32_t& row);

// Printable names of variable k and generated row k: buf receives the name,
// len is the room on entry and the name's length on return (0: no name).
// Nothing is written beyond the room given.
void VARIABLE_NAME(WORKWORD* work, PRXTYPE& st, int32_t k, char* buf, int32_t& len);
void ROW_NAME(WORKWORD* work, PRXTYPE& st, int32_t k, char* buf, int32_t& len);

// The name blocks that messages print names from.
enum class NameBlock : int32_t {
    Sets,        // set names
    Attributes,  // attribute names
    RowNames,    // row names of the model (the row-name block)
    Members,     // set member names
    SosLabels,   // labels of SOS / cardinality sets
    ChanceSets,  // names of chance-constrained sets
};

// Address of the first character of a name block (NAMELEN-wide entries) and
// its entry count; nullptr (count 0) when the block does not exist.
const void* OBJECT_NAME_BLOCK(WORKWORD* work, PRXTYPE& st, NameBlock which, int32_t& count);

// Number of the first attribute of set s in the attribute-name block; 0 when
// the set tables do not know the set.
void SET_FIRST_ATTRIBUTE(WORKWORD* work, PRXTYPE& st, int32_t s, int32_t& first);
