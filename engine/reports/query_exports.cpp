// The query exports (see query_exports.h).
#include "engine/reports/query_exports.h"

#include <cmath>
#include <cstring>
#include <string>

#include "engine/executor/model_queries.h"
#include "engine/kernel/block_elements.h"
#include "engine/kernel/item_accessor.h"
#include "engine/kernel/model_arrays.h"
#include "engine/kernel/name_lookup.h"
#include "engine/kernel/name_tables.h"
#include "engine/kernel/object_names.h"
#include "engine/kernel/set_storage.h"
#include "engine/reports/object_elements.h"

namespace {

constexpr int32_t kVariableNameRoom = 512;
constexpr int32_t kRowNameRoom = 800;
constexpr int32_t kNetworkArcChart = 6;

// The name up to its zero byte or first blank, followed by a blank.
std::string lookup_key(const char* name) {
    std::string key;
    // A null name gives a key of one blank, and a name longer than NAMELEN is cut to that length.
    for (int32_t i = 0; name != nullptr && name[i] != '\0' && name[i] != ' ' && i < NAMELEN; ++i) key.push_back(name[i]);
    return key + " ";
}

// The exports that take a name come through here; index means something only together with kind,
// so callers test the kind before using it as a subscript.
void find(WORKWORD* work, PRXTYPE& st, const char* name, int32_t& kind, int32_t& index) {
    const std::string key = lookup_key(name);
    FIND_MODEL_NAME(work, st, key.c_str(), kind, index);
}

bool passes(const PRXTYPE& st, int32_t nonzero_only, double v) {
    // Only bit 0 switches the filter on, so 1 and 3 filter while 0 and 2 let every value pass. A
    // magnitude equal to CUTOFF passes.
    return (nonzero_only & 1) == 0 || std::fabs(v) >= st.CUTOFF;
}

// Appends a name and its zero byte, storing only what fits the capacity.
void put_name(char* buffer, int32_t capacity, int32_t& produced, const char* name, int32_t length) {
    // The loop includes i == length to add the zero byte. produced goes on counting past the
    // capacity, which tells the caller the size needed: "ABCDE" with capacity 4 stores ABCD and
    // counts 6.
    for (int32_t i = 0; i <= length; ++i) {
        ++produced;
        if (produced <= capacity && buffer != nullptr) buffer[produced - 1] = i < length ? name[i] : '\0';
    }
}

// The rows of row name `number` with their slacks; false when they cannot be collected.
struct Rows {
    // Zero handles and capacity make the collection allocate its blocks on the first matching row.
    BLOCK_HANDLE rows = 0, values = 0, duals = 0, down = 0, up = 0;
    int32_t count = 0, capacity = 0, status = 0;
    PRXTYPE& st;
    explicit Rows(PRXTYPE& s) : st(s) {}
    // The blocks live as long as this object, so each return path of the exports below gives them
    // back.
    ~Rows() {
        for (BLOCK_HANDLE* h : {&rows, &values, &duals, &down, &up}) RLSBLK(st, *h);
    }
    bool collect(WORKWORD* work, int32_t number) {
        COLLECT_ATTR_ELEMENTS(work, st, number, rows, values, duals, down, up, count, capacity, status);
        // A substituted row is only a notice: the collection is complete and its rows can be used.
        return status == 0 || status == ELEMENTS_SUBSTITUTED;
    }
};

}  // namespace

extern "C" {

int32_t GETATTRINDEX(WORKWORD* work, PRXTYPE* st, const char* name, int32_t) {
    int32_t kind = 0, index = 0;
    find(work, *st, name, kind, index);
    return kind == NAME_ATTRIBUTE ? index : 0;
}

int32_t GETATTRSET(WORKWORD* work, PRXTYPE* st, const char* name, int32_t) {
    int32_t kind = 0, index = 0;
    find(work, *st, name, kind, index);
    return kind == NAME_ATTRIBUTE ? get_int(work, *st, st->ATTRSETH, index) : 0;
}

int32_t GETSETINDEX(WORKWORD* work, PRXTYPE* st, const char* name, int32_t) {
    int32_t kind = 0, index = 0;
    find(work, *st, name, kind, index);
    return kind == NAME_NOT_FOUND ? 0 : index;
}

int32_t GETSETLENGTH(WORKWORD* work, PRXTYPE* st, const int32_t* set) {
    if (*set < 1 || *set > st->NSETS) return 0;
    return get_int(work, *st, st->SETCARDH, *set);
}

void GETSETMEMBERNAME(WORKWORD* work, PRXTYPE* st, const int32_t* set, const int32_t* member, int32_t* len,
                      char* buffer, int32_t) {
    // The set number is tested before it subscripts SETCARDH for the member limit, so the order of
    // these conditions matters.
    if (*set < 1 || *set > st->NSETS || *member < 1 || *member > get_int(work, *st, st->SETCARDH, *set)) {
        // With a capacity of 0 there is no room even for the zero byte, so the buffer is left
        // alone.
        if (*len >= 1) buffer[0] = '\0';
        *len = 0;
        return;
    }
    // This calls the overload that takes references, not this export itself.
    GETSETMEMBERNAME(work, *st, *set, *member, *len, buffer);
}

int32_t GETATTRLENGTH(WORKWORD* work, PRXTYPE* st, const char* name, int32_t, int32_t* number) {
    int32_t kind = 0;
    find(work, *st, name, kind, *number);
    if (kind != NAME_ATTRIBUTE) {
        *number = 0;
        return 0;
    }
    // An attribute has one value per member of its set, so the set's member count is the answer.
    return get_int(work, *st, st->SETCARDH, get_int(work, *st, st->ATTRSETH, *number));
}

void GETATTRVALUES(WORKWORD* work, PRXTYPE* st, const int32_t* attribute, const int32_t* nonzero_only,
                   int32_t* count, double* values, int32_t* status) {
    *status = 0;
    *count = 0;
    // When NLATEMEMB is above 0 the variable arrays are packed before values are read from them.
    // Whatever nonzero status the packing gives, the caller sees 1.
    if (st->NLATEMEMB > 0) {
        PACK_VAR_ARRAYS(work, *st, 0, *status);
        if (*status != 0) {
            *status = 1;
            return;
        }
    }
    GETATTRVALUES(work, *st, *attribute, *nonzero_only, *count, values, *status);
}

void GETATTRNAMES(WORKWORD* work, PRXTYPE* st, const int32_t* attribute, const intptr_t* buffer_address,
                  int32_t* capacity, const int32_t* nonzero_only, int32_t* count, int32_t* status) {
    PRXTYPE& s = *st;
    char* buffer = reinterpret_cast<char*>(*buffer_address);
    *count = 0;
    int32_t produced = 0;
    const int32_t set = get_int(work, s, s.ATTRSETH, *attribute);
    const int32_t first = get_int(work, s, s.SETATTRH, set);
    const int32_t natt = get_int(work, s, s.SETATTRH, set + 1) - first;
    // The variables of a set are stored member by member, with all its attributes side by side. If
    // the set starts at variable 10 and has attributes 4 to 6, attribute 5 has variables 11, 14,
    // 17 and so on, a step of natt = 3.
    int32_t v = get_int(work, s, s.SETVARH, set) + *attribute - first;
    const int32_t n = get_int(work, s, s.SETCARDH, set);
    char name[kVariableNameRoom];
    for (int32_t k = 1; k <= n; ++k, v += natt) {
        // The same filter as for the values, so names and values requested with the same flag can
        // be paired by position.
        if (!passes(s, *nonzero_only, get_real(work, s, s.VARVALH, v))) continue;
        ++*count;
        int32_t length = kVariableNameRoom;
        VARIABLE_NAME(work, s, v, name, length);
        put_name(buffer, *capacity, produced, name, length);
    }
    *status = produced > *capacity ? 1 : 0;
    *capacity = produced;
}

int32_t GETNODELABELS(WORKWORD* work, PRXTYPE* st, const int32_t* chart_type, const int32_t* attributes,
                      const int32_t* capacity, char* buffer, int32_t, int32_t* count) {
    PRXTYPE& s = *st;
    *count = 0;
    auto attribute = [&](int32_t a) { return a >= 1 && a <= s.NATTRS; };
    // The first attribute fixes the set, so it must be valid before its set is read; the others
    // are then compared with that set.
    if (!attribute(attributes[0])) return 0;
    const int32_t set = get_int(work, s, s.ATTRSETH, attributes[0]);
    auto over_set = [&](int32_t a) { return attribute(a) && get_int(work, s, s.ATTRSETH, a) == set; };
    if (!over_set(attributes[1])) return 0;
    const bool arcs = *chart_type == kNetworkArcChart;
    // attributes[2] and attributes[3] are read only for the arc chart; other types use just the
    // first two.
    if (arcs && (!over_set(attributes[2]) || !over_set(attributes[3]) || SET_DIMENSION(work, s, set) != 2)) return 0;
    BLOCK_HANDLE labels = 0;
    int32_t length = 0, status = 0;
    if (arcs) {
        if (!SPLIT_PAIR_NAMES(work, s, set, labels, length)) status = 1;
    } else {
        SET_MEMBER_NAMES(work, s, set, labels, length, status);
    }
    // When the capacity is too small nothing is copied and count stays 0, but the length is still
    // returned so that the caller can come back with a larger buffer. Arcs have two labels per
    // member, so 5 arcs count 10.
    if (status == 0 && length <= *capacity) {
        *count = get_int(work, s, s.SETCARDH, set) * (arcs ? 2 : 1);
        if (length > 0) std::memcpy(buffer, block_addr(work, s, labels), static_cast<size_t>(length));
    }
    // Runs after success and failure alike, and only once the labels have been copied out.
    RLSBLK(s, labels);
    return status == 0 ? length : 0;
}

int32_t GETINDEXSET(WORKWORD* work, PRXTYPE* st, const char* name, int32_t, const int32_t* capacity, char* buffer,
                    int32_t, int32_t* dimension, int32_t* count) {
    PRXTYPE& s = *st;
    *dimension = *count = 0;
    int32_t kind = 0, a = 0;
    find(work, s, name, kind, a);
    if (kind != NAME_ATTRIBUTE || a < 1) return 0;
    const int32_t set = get_int(work, s, s.ATTRSETH, a);
    const int32_t first = get_int(work, s, s.SETIXBEGH, set);
    *dimension = get_int(work, s, s.SETIXBEGH, set + 1) - first;
    if (*dimension != 2) return 0;
    // The index sets begin at first, so first + 1 is the second one: with first = 7, p comes from
    // entry 8.
    const int32_t p = get_int(work, s, s.IXSETLSTH, first + 1);
    *count = get_int(work, s, s.SETCARDH, p);
    if (*count < 1) {
        *count = 0;
        return 0;
    }
    int32_t produced = 0;
    char member[NAMELEN + 1];
    for (int32_t m = 1; m <= *count; ++m) {
        int32_t length = 0;
        // The elements of a set are numbered consecutively from SETELEMH, so member m is element
        // start + m - 1: with a start of 21, member 3 is element 23.
        GET_PACKED_NAME(block_addr(work, s, s.ELEMNAMEH), get_int(work, s, s.SETELEMH, p) + m - 1, NAMELEN, member,
                        length);
        while (length > 0 && member[length - 1] == ' ') --length;
        put_name(buffer, *capacity, produced, member, length);
    }
    return produced;
}

void GETSETNAME(WORKWORD* work, PRXTYPE* st, const int32_t* i, char* buffer, int32_t, int32_t* len) {
    // The overload is given NAMELEN as the room, whatever hidden length the caller passed.
    GETSETNAME(work, *st, *i, buffer, NAMELEN, *len);
}

void GTATTR(WORKWORD* work, PRXTYPE* st, const int32_t* i, char* buffer, int32_t, int32_t* len) {
    GTATTR(work, *st, *i, buffer, NAMELEN, *len);
}

int32_t GETROWLENGTH(WORKWORD* work, PRXTYPE* st, const char* name, int32_t, int32_t* number) {
    int32_t kind = 0;
    find(work, *st, name, kind, *number);
    if (kind != NAME_ROW) {
        *number = 0;
        return 0;
    }
    // The rows are collected in full just to be counted, and released again on return.
    Rows rows(*st);
    if (!rows.collect(work, *number)) {
        *number = 0;
        return 0;
    }
    return rows.count;
}

void GETROWNAMES(WORKWORD* work, PRXTYPE* st, const int32_t* number, const intptr_t* buffer_address,
                 int32_t* capacity, const int32_t* nonzero_only, int32_t* count, int32_t* status) {
    PRXTYPE& s = *st;
    *count = 0;
    Rows rows(s);
    // Any collection failure becomes status 1 here, unlike in GETROWVALUES, which passes the
    // collection's own status on.
    if (!rows.collect(work, *number)) {
        *status = 1;
        return;
    }
    char* buffer = reinterpret_cast<char*>(*buffer_address);
    int32_t produced = 0;
    char name[kRowNameRoom];
    for (int32_t k = 1; k <= rows.count; ++k) {
        if (!passes(s, *nonzero_only, get_real(work, s, rows.values, k))) continue;
        ++*count;
        // Set again for each row, since ROW_NAME takes the room in and gives the name's length
        // back in the same variable.
        int32_t length = kRowNameRoom;
        ROW_NAME(work, s, get_int(work, s, rows.rows, k), name, length);
        put_name(buffer, *capacity, produced, name, length);
    }
    *status = produced > *capacity ? 2 : 0;
    *capacity = produced;
}

void GETROWVALUES(WORKWORD* work, PRXTYPE* st, const int32_t* number, const int32_t* nonzero_only, int32_t* count,
                  double* values, int32_t* status) {
    PRXTYPE& s = *st;
    *count = 0;
    Rows rows(s);
    if (!rows.collect(work, *number)) {
        *status = rows.status;
        return;
    }
    for (int32_t k = 1; k <= rows.count; ++k) {
        const double x = get_real(work, s, rows.values, k);
        // Passing values are packed without gaps, so with the filter on, a value's position is no
        // longer its place among the rows. values must have room for as many entries as pass, at
        // most the count GETROWLENGTH gives.
        if (passes(s, *nonzero_only, x)) values[(*count)++] = x;
    }
    *status = 0;
}

}  // extern "C"
