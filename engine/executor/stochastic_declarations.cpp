// Stochastic declarations of symbolic runs: stages of variables and rows,
// sample sizes, correlations, distributions, outcome tables and their
// instances, attribute tables and chance-constrained sets. Each is carried
// out once, in the pass in which its statement is first fully defined, and
// records into the stochastic tables of the state record (variables and
// distributions) or into the run's own row lists (row stages, chance rows).
// The compiler marks every expression that writes the shared tables as not
// thread-safe, so the analyzer runs those one at a time.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/compiler/ilist.h"
#include "engine/compiler/var_bounds.h"
#include "engine/executor/exec_frame.h"
#include "engine/executor/service_texts.h"
#include "engine/kernel/block_elements.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/model_arrays.h"
#include "engine/kernel/name_lookup.h"
#include "engine/kernel/name_tables.h"
#include "engine/kernel/stochastic_tables.h"
#include "engine/kernel/text_utils.h"

namespace {

// Run statuses of the declarations (their messages: CALC_RUN_STATUS_MESSAGE).
constexpr int32_t SP_DOMAIN_MISUSE = 8;
constexpr int32_t SP_NUMERIC_RUN = 18;
constexpr int32_t SP_LIST_MEMORY = 19;
constexpr int32_t SP_NO_MEMORY = 22;
constexpr int32_t SP_LABEL_TOO_LONG = 35;
constexpr int32_t SP_ARGUMENT_COUNT = 58;
constexpr int32_t SP_STAGE_USAGE = 80;
constexpr int32_t SP_BAD_STAGE = 81;
constexpr int32_t SP_ASSIGNED_TWICE = 82;
constexpr int32_t SP_BAD_DISTRIBUTION = 83;
constexpr int32_t SP_NAME_TOO_LONG = 84;
constexpr int32_t SP_NAME_IN_USE = 85;
constexpr int32_t SP_BAD_PARAMETER = 86;
constexpr int32_t SP_OUTCOME_USAGE = 87;
constexpr int32_t SP_UNKNOWN_TABLE = 88;
constexpr int32_t SP_TOO_MANY_OUTCOMES = 89;
constexpr int32_t SP_RANDOMS_USAGE = 90;
constexpr int32_t SP_TOO_MANY_RANDOMS = 91;
constexpr int32_t SP_NOT_RANDOM = 92;
constexpr int32_t SP_BOUND_TWICE = 93;
constexpr int32_t SP_INSTANCE_USAGE = 94;
constexpr int32_t SP_SAMPLE_USAGE = 95;
constexpr int32_t SP_BAD_CORRELATION = 96;
constexpr int32_t SP_MIXED_CORRELATIONS = 102;
constexpr int32_t SP_DISTTABLE_USAGE = 103;
constexpr int32_t SP_CHANCE_USAGE = 111;
constexpr int32_t SP_CHANCE_NAME_IN_USE = 112;
constexpr int32_t SP_CHANCE_UNKNOWN = 113;

constexpr int32_t kSenseLess = 76;     // 'L'
constexpr int32_t kSenseGreater = 71;  // 'G'

// ---- statement frame ----

int32_t after_linemarks(ExecFrame& f, int32_t pos) {
    // A marker takes two words, its opcode and a line number, hence the step of 2. f.line ends on
    // the last marker passed, and append_row_record later copies f.line into the run's row lists.
    while (pos < f.IEND && code_word(f, pos) == OP_LINEMARK) {
        f.line = code_word(f, pos + 1);
        pos += 2;
    }
    return pos;
}

// The declaration's own words end at last; the statement's ENDROW pair
// follows its line markers and does not run.
void skip_statement(ExecFrame& f, int32_t last) {
    // With last = 10, a marker in words 11 and 12 and the ENDROW pair in 13 and 14,
    // after_linemarks returns 13 and f.IP becomes 14, the pair's second word. Clearing the stack
    // drops the declaration's arguments along with it.
    f.IP = after_linemarks(f, last + 1) + 1;
    f.top = 0;
}

// The word after the line markers is the ENDROW opcode (0): the function
// stands as a statement of its own.
bool stands_alone(ExecFrame& f, int32_t last) {
    // This walk uses a local position and leaves f.IP and f.line alone, so a caller can still
    // refuse the statement with both pointing at it.
    int32_t pos = last + 1;
    while (pos < f.IEND && code_word(f, pos) == OP_LINEMARK) pos += 2;
    return pos <= f.IEND && code_word(f, pos) == OP_ENDROW;
}

// Statements run again in other passes of the same run. Recording in one pass keeps the
// append-only tables and row lists from receiving the same declaration twice.
bool recording_pass(const ExecFrame& f) { return f.NAILRW == f.IPASS - 1; }

// The first deferred error among the entries from..to, raised now.
int32_t raise_first_frame(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t from, int32_t to) {
    // Entries are tried in ascending order, so with errors on entries 2 and 4 it is entry 2's that
    // is reported. chance_set_form deliberately searches the other way.
    for (int32_t k = from; k <= to; ++k)
        if (has_frame(f, k)) return consume_error(work, st, f, k);
    return 0;
}

// The distance is measured from x truncated toward zero, so 3.0000005 counts as 3, and callers
// then convert with the same trunc. The magnitude test comes with it because callers cast accepted
// values to int32_t. A NaN fails the comparison and is refused.
bool whole_number(double x) { return std::fabs(x) <= INTBIG && std::fabs(x - std::trunc(x)) <= 1e-6; }

// Unlike folded_value this leaves the entry's tag as it is: a fixed variable is accepted but stays
// TAG_VARIABLE, and callers read f.value[k] directly. The index test comes first so that the
// status array is not read at position 0 or below.
bool is_value(WORKWORD* work, PRXTYPE& st, const ExecFrame& f, int32_t k) {
    if (f.tag[k] == TAG_VALUE) return true;
    return f.tag[k] == TAG_VARIABLE && f.index[k] > 0 && get_int(work, st, st.VARSTATH, f.index[k]) >= VAR_FIXED;
}

// Entry k folded: a plain value or fixed variable becomes TAG_VALUE.
bool folded_value(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t k) {
    fold_tags(work, st, f, k, 1);
    return f.tag[k] == TAG_VALUE;
}

// The name shown after a message goes into the run's record.
void name_in_message(ExecFrame& f, const std::string& name) {
    if (f.runstat == nullptr) return;
    // The field has a fixed width and no terminator, so it is blanked first to clear what a longer
    // earlier name left behind. Names wider than the field are cut.
    std::memset(f.runstat->text2, ' ', sizeof f.runstat->text2);
    std::memcpy(f.runstat->text2, name.data(), std::min(name.size(), sizeof f.runstat->text2));
}

// A name padded with blanks to NAMELEN, for the name-table lookups.
std::string padded(const std::string& name) {
    // A name longer than NAMELEN is cut here and could match a different name. The declarations
    // therefore check the length before they call name_kind.
    std::string p = name.substr(0, NAMELEN);
    p.resize(NAMELEN, ' ');
    return p;
}

int32_t name_kind(WORKWORD* work, PRXTYPE& st, const std::string& name, int32_t& index) {
    int32_t kind = 0;
    index = 0;
    FIND_MODEL_NAME(work, st, padded(name).c_str(), kind, index);
    return kind;
}

// The text entry at pos, upper-cased when asked; its temporary block goes
// when it is the run's newest.
std::string take_text(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t pos, bool upper) {
    // The text is copied into a string before the release, since the release may give up the block
    // that holds it. Functions reading two texts take the higher entry first, so that the newer
    // block is released before the older one.
    std::string text = ENTRY_TEXT(work, st, f, pos);
    RELEASE_NEWEST_TEXT(st, f, f.index[pos]);
    if (upper)
        for (char& c : text) UPPER_CHAR(c, c);
    return text;
}

bool grow(WORKWORD* work, PRXTYPE& st, int32_t kind, int32_t wanted, BLOCK_HANDLE& handle) {
    // A request of zero or less is raised to one element. The handle is passed by reference, so
    // callers hand over the state record's own field.
    int32_t n = std::max(wanted, 1), s = 0;
    SETBLK(kind, n, work, st, handle, s);
    return s == 0;
}

// Inserts a name into one of the stochastic name tables; the table's
// per-entry start block follows its capacity.
bool insert_name(WORKWORD* work, PRXTYPE& st, const std::string& name, BLOCK_HANDLE& names, int32_t& count,
                 int32_t& cap, BLOCK_HANDLE& hash, int32_t& hsize, BLOCK_HANDLE& starts) {
    // The insert raises count, so afterwards count is the number of the new entry. new_live and
    // run_table_shape rely on this when they read NLIVEDIST and NDISTS straight after the call.
    int32_t s = 0;
    NAME_TABLE_INSERT(work, st, names, count, cap, name.data(), static_cast<int32_t>(name.size()), hash, hsize, s);
    if (s != 0) return false;
    // The start block must have an element for each entry the name table can hold. It is created
    // on the first insert and grown again once the insert has raised cap above its size.
    return starts != 0 && st.BLKSIZE[starts] >= cap ? true : grow(work, st, BLKINT, cap, starts);
}

// Room for `words` more words of distribution data.
bool dist_room(WORKWORD* work, PRXTYPE& st, int32_t words) {
    // This only guarantees space; the caller writes behind NDISTDATA and then advances it. With
    // 100 words used, a capacity of 120 and 32 wanted, 132 does not fit, and the capacity becomes
    // max(240, 388) = 388.
    if (st.DISTDATAH != 0 && st.NDISTDATA + words <= st.MAXDISTDATA) return true;
    st.MAXDISTDATA = std::max(2 * st.MAXDISTDATA, st.NDISTDATA + words + 256);
    return grow(work, st, BLKREAL8, st.MAXDISTDATA, st.DISTDATAH);
}

bool live_room(WORKWORD* work, PRXTYPE& st, int32_t words) {
    // Live records are short and numerous, so growth is at least twice the need plus 64. An empty
    // table asked for 2 words gets 68.
    if (st.LIVEDATAH != 0 && st.NLIVEDATA + words <= st.MAXLIVEDATA) return true;
    st.MAXLIVEDATA = std::max(2 * st.MAXLIVEDATA, 2 * (st.NLIVEDATA + words) + 64);
    return grow(work, st, BLKINT, st.MAXLIVEDATA, st.LIVEDATAH);
}

// Distribution records lie end to end in this block of reals, so counts and attribute numbers are
// stored as reals and cast back by the readers. The first word is the kind, which decides the
// layout of the rest: parameters, an outcome table, or the attribute numbers with an instance
// counter.
double dist_word(WORKWORD* work, PRXTYPE& st, int32_t i) { return get_real(work, st, st.DISTDATAH, i); }
int32_t dist_start(WORKWORD* work, PRXTYPE& st, int32_t d) { return get_int(work, st, st.DISTSTARTH, d); }
// The second word of a live record depends on its distribution: the variable for a parametric one,
// the number of variables bound so far for an outcome table, and for an attribute table the random
// attribute or the negated variable.
int32_t live_start(WORKWORD* work, PRXTYPE& st, int32_t i) { return get_int(work, st, st.LIVESTARTH, i); }

// A new live distribution: its name, then `words` record words (distribution
// number first). Returns its number, 0 when memory runs out.
int32_t new_live(WORKWORD* work, PRXTYPE& st, const std::string& name, int32_t d, int32_t words) {
    if (!insert_name(work, st, name, st.LDNAMEH, st.NLIVEDIST, st.MAXLIVEDIST, st.LDHASHH, st.LDHASHSZ,
                     st.LIVESTARTH))
        return 0;
    // Space is secured before the start is recorded, so a start position written below points at
    // words that exist.
    if (!live_room(work, st, words)) return 0;
    const int32_t i = st.NLIVEDIST;
    put_int(work, st, st.LIVESTARTH, i, st.NLIVEDATA + 1);
    put_int(work, st, st.LIVEDATAH, st.NLIVEDATA + 1, d);
    // The zeros matter to outcome tables, whose second word is a count of bound variables that
    // must begin at 0. With NLIVEDATA = 10 and words = 4, the record fills 11 to 14 and NLIVEDATA
    // ends at 14.
    for (int32_t w = 2; w <= words; ++w) put_int(work, st, st.LIVEDATAH, st.NLIVEDATA + w, 0);
    st.NLIVEDATA += words;
    return i;
}

// A random variable that no distribution holds yet: 0, or the status.
int32_t bindable(WORKWORD* work, PRXTYPE& st, int32_t v) {
    // A random variable has a negative stage word, see run_stage. A decision variable has 0 or
    // more and an undeclared one has INTBIG, so both are refused, and the stage declaration must
    // come before the binding.
    if (st.VARSTAGEH <= 0 || st.NSTAGES < 0 || v < 1 || get_int(work, st, st.VARSTAGEH, v) >= 0)
        return SP_NOT_RANDOM;
    // VARRVH holds the number of the live distribution that owns the variable. Live numbers start
    // at 1, so 0 means unbound.
    if (get_int(work, st, st.VARRVH, v) != 0) return SP_BOUND_TWICE;
    return 0;
}

// ---- stages, sample sizes, row stages ----

int32_t run_stage(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode) {
    if (f.top != 2) return SP_STAGE_USAGE;
    // Only the stage number is folded. Entry 2 must keep TAG_VARIABLE, because the declaration
    // needs the variable itself and not its value.
    fold_tags(work, st, f, 1, 1);
    if (f.tag[1] != TAG_VALUE || f.tag[2] != TAG_VARIABLE) return SP_STAGE_USAGE;
    if (!stands_alone(f, f.IP)) return SP_STAGE_USAGE;
    const double x = f.value[1];
    if (!whole_number(x) || x < 0) return SP_BAD_STAGE;
    const int32_t stage = static_cast<int32_t>(std::trunc(x));
    int32_t s = 0;
    // This must come before VARSTAGEH is read: bindable allows for the array being absent, while
    // the lines below index it without a test.
    SET_STAGE_COUNT(work, st, stage, s);
    refresh_code(work, st, f);
    if (s != 0) return SP_NO_MEMORY;
    const int32_t v = f.index[2];
    // INTBIG marks a variable with no stage yet. A second declaration is refused even if it names
    // the same stage.
    if (get_int(work, st, st.VARSTAGEH, v) != INTBIG) return SP_ASSIGNED_TWICE;
    // The sign separates the two classes: stage 3 is stored as 3 for OP_SPSTGVAR and as -4 for
    // OP_SPSTGRND. The extra -1 keeps a random variable of stage 0, stored as -1, apart from a
    // decision variable of stage 0.
    put_int(work, st, st.VARSTAGEH, v, opcode == OP_SPSTGVAR ? stage : -stage - 1);
    return 0;
}

int32_t run_sample_size(WORKWORD* work, PRXTYPE& st, ExecFrame& f) {
    if (f.top != 2) return SP_SAMPLE_USAGE;
    if (!folded_value(work, st, f, 2) || !folded_value(work, st, f, 1)) return SP_SAMPLE_USAGE;
    if (!stands_alone(f, f.IP)) return SP_SAMPLE_USAGE;
    // Stage numbers start at 1 here, while run_stage and run_row_stage also accept stage 0.
    if (!whole_number(f.value[1]) || f.value[1] < 1) return SP_BAD_STAGE;
    const int32_t stage = static_cast<int32_t>(std::trunc(f.value[1]));
    int32_t s = 0;
    SET_STAGE_COUNT(work, st, stage, s);
    refresh_code(work, st, f);
    if (s != 0) return SP_NO_MEMORY;
    if (!whole_number(f.value[2])) return SP_SAMPLE_USAGE;
    // Stage 0 occupies element 1 of this 1-based array, so the size of stage 2 goes into element
    // 3. A later declaration for the same stage replaces the earlier size.
    put_int(work, st, st.SAMPSIZEH, stage + 1, static_cast<int32_t>(std::trunc(f.value[2])));
    st.SAMPDECL = -1;
    return 0;
}

// A record (row name, number, subscripts, line) on one of the run's row lists.
bool append_row_record(HeapIntList& list, int32_t row_name, int32_t number, const ExecFrame& f, int32_t d,
                       int32_t minimum) {
    // A record takes d + 3 words and the end word one more. With used = 10, d = 2 and cap = 12, 16
    // words are needed, so wanted is the larger of 32 and minimum.
    if (list.used + d + 4 > list.cap) {
        int32_t wanted = std::max(2 * (list.used + d + 4), minimum);
        int32_t failed = 0;
        ALLOC_HEAP_ARRAY(BLKINT, wanted, list.ptr, failed);
        // cap still has its old value here, and used has not moved, so a failed allocation adds no
        // partial record.
        if (failed != 0) return false;
        list.cap = wanted;
    }
    // used is advanced before each store, so elements count from 1 and used is always the position
    // of the last word written.
    auto put = [&list](int32_t v) { PUT_INT_ELEMENT_PTR(list.ptr, ++list.used, v); };
    put(row_name);
    put(number);
    // The subscripts sit in entries 2 to d + 1, between the leading argument and the row. They are
    // truncated without a check, so the caller must have passed each through whole_number.
    for (int32_t k = 2; k <= d + 1; ++k) put(static_cast<int32_t>(std::trunc(f.value[k])));
    put(f.line);
    // The end word is not counted in used, which is why the next record starts on top of it.
    PUT_INT_ELEMENT_PTR(list.ptr, list.used + 1, 0);  // the end word, overwritten by the next record
    return true;
}

int32_t row_dimension(WORKWORD* work, PRXTYPE& st, int32_t r) {
    // A missing table or a row number out of range yields 0, so such a row is treated as having no
    // subscripts.
    if (st.ROWNAMEDIMH <= 0 || r < 1 || r > st.MAXROWNAMES) return 0;
    return get_int(work, st, st.ROWNAMEDIMH, r);
}

int32_t run_row_stage(WORKWORD* work, PRXTYPE& st, ExecFrame& f) {
    if (f.top < 1 || f.tag[f.top] != TAG_ROW) return SP_STAGE_USAGE;
    const int32_t r = f.index[f.top];
    const int32_t d = row_dimension(work, st, r);
    // The stack holds the stage, then the subscripts, then the row. A row with two subscripts
    // therefore needs f.top = 4: stage in 1, subscripts in 2 and 3, row in 4.
    if (f.top != d + 2) return SP_ARGUMENT_COUNT;
    // The dispatcher leaves this opcode's deferred errors to this function, so a missing row or a
    // wrong subscript count is reported ahead of an error inside an argument.
    if (int32_t s = raise_first_frame(work, st, f, 1, f.top)) return s;
    if (f.tag[1] != TAG_VALUE || !stands_alone(f, f.IP)) return SP_STAGE_USAGE;
    if (!whole_number(f.value[1]) || f.value[1] < 0) return SP_BAD_STAGE;
    // All subscripts are checked before the append, since the list has no way to take back a
    // half-written record.
    for (int32_t k = 2; k <= d + 1; ++k)
        if (!whole_number(f.value[k])) return SP_STAGE_USAGE;
    if (!append_row_record(f.ROW_STAGE_LIST, r, static_cast<int32_t>(std::trunc(f.value[1])), f, d, 32))
        return SP_LIST_MEMORY;
    return 0;
}

// ---- correlations ----

int32_t run_correlation(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode) {
    if (int32_t s = raise_first_frame(work, st, f, 1, f.top)) return s;
    const int32_t kind = opcode == OP_SPCORRLPEAR ? 0 : opcode == OP_SPCORRLKEND ? 1 : 2;
    // The first correlation fixes the kind for the whole state record, and a later one of another
    // kind is refused. CORRTYPE has a meaning only once CORRKNOWN is set, because 0 is itself a
    // valid kind.
    if (st.CORRKNOWN != 0 && st.CORRTYPE != kind) return SP_MIXED_CORRELATIONS;
    st.CORRKNOWN = 1;
    st.CORRTYPE = kind;
    if (f.top != 3) return SP_STAGE_USAGE;
    // The first two entries must still be variables, as it is their indexes that are stored. The
    // third may be a fixed variable, whose value is then used.
    if (f.tag[1] != TAG_VARIABLE || f.tag[2] != TAG_VARIABLE || !is_value(work, st, f, 3)) {
        set_message_int(st, f, 3, f.IP);
        return SP_DOMAIN_MISUSE;
    }
    const int32_t i1 = f.index[1], i2 = f.index[2];
    const double r = f.value[3];
    // Both ends of the range are allowed, but a variable cannot be paired with itself. The message
    // receives both indexes and the coefficient.
    if (r < -1.0 || r > 1.0 || i1 <= 0 || i2 <= 0 || i1 == i2) {
        set_message_int(st, f, 1, i1);
        set_message_int(st, f, 2, i2);
        set_message_real(st, f, 1, r);
        return SP_BAD_CORRELATION;
    }
    // NCORREL counts words, three to a correlation. With a capacity of 32, the eleventh triple
    // would need 33 words, and the capacity becomes max(64, 30 + 32) = 64.
    if (st.CORRH == 0 || st.NCORREL + 3 > st.MAXCORREL) {
        st.MAXCORREL = std::max(2 * st.MAXCORREL, st.NCORREL + 32);
        if (!grow(work, st, BLKREAL8, st.MAXCORREL, st.CORRH)) return SP_NO_MEMORY;
        refresh_code(work, st, f);
    }
    // The variable indexes share a block of reals with the coefficient, so a reader has to convert
    // them back to integers.
    put_real(work, st, st.CORRH, st.NCORREL + 1, i1);
    put_real(work, st, st.CORRH, st.NCORREL + 2, i2);
    put_real(work, st, st.CORRH, st.NCORREL + 3, r);
    st.NCORREL += 3;
    return 0;
}

// ---- parametric distributions ----

int32_t parametric_kind(int32_t opcode) {
    // These three opcodes are mapped by hand, the rest by the formula. The kind is used to index
    // DIST_PARAM_COUNTS and is stored as the first word of the record, so changing a number here
    // changes both.
    if (opcode == OP_SPDSTNRM) return 2;
    if (opcode == OP_SPDSTBTBN) return 26;
    if (opcode == OP_SPDSTSMST) return 27;
    return -opcode - 32;  // -35 .. -57 give 3 .. 25
}

// 0 when the parameters p[0..k-1] suit the kind; else the position (1..k)
// of the argument that does not (1 for the kinds that are always refused).
int32_t refused_parameter(int32_t kind, const double* p) {
    // Counts must be whole and not negative; zero is accepted.
    auto integer = [](double x) { return whole_number(x) && x >= 0; };
    switch (kind) {
        case 2: return p[1] >= 0 ? 0 : 2;
        case 3: return p[0] <= p[1] ? 0 : 1;
        // The first two parameters are the lower and upper limits and the third must lie between
        // them. For 0, 10, 12 the limits are in order, but 12 > 10, so position 3 is returned.
        case 4: return p[0] > p[1] ? 1 : p[0] > p[2] ? 1 : p[2] > p[1] ? 3 : 0;
        case 5: return !integer(p[0]) ? 1 : (p[1] < 0 || p[1] > 1) ? 2 : 0;
        case 6: case 7: case 8: case 12: return p[0] > 0 ? 0 : 1;
        case 9: case 15: case 17: case 22: case 24: return p[0] <= 0 ? 1 : p[1] <= 0 ? 2 : 0;
        case 10: return p[0] >= 0 && p[0] <= 1 ? 0 : 1;
        case 11:
            for (int32_t i = 0; i < 3; ++i)
                if (!integer(p[i])) return i + 1;
            // The second and third counts may not exceed the first. For 10, 4, 12 all are whole
            // and 4 passes, but 12 > 10 gives position 3.
            return p[0] < p[1] ? 2 : p[0] < p[2] ? 3 : 0;
        case 13: return p[0] < 0 ? 1 : (p[1] < 0 || p[1] > 1) ? 2 : 0;
        case 14: return p[0] > 0 && p[0] < 1 ? 0 : 1;
        case 16: case 18: case 19: case 20: case 21: return p[1] > 0 ? 0 : 2;
        case 26: return !integer(p[0]) ? 1 : p[1] <= 0 ? 2 : p[2] <= 0 ? 3 : 0;
        case 27: return p[0] >= 0.2 && p[0] <= 2.0 ? 0 : 1;
        default: return 1;  // 23 and 25: not offered
    }
}

int32_t run_parametric(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode) {
    const int32_t kind = parametric_kind(opcode);
    const int32_t k = DIST_PARAM_COUNTS[kind];
    // The k parameters come first and the variable to be bound is on top.
    if (f.top != k + 1 || f.tag[f.top] != TAG_VARIABLE) return SP_BAD_DISTRIBUTION;
    const int32_t v = f.index[f.top];
    // The variable and the folding of the parameters are checked before the first insert, so these
    // refusals leave the tables untouched.
    if (int32_t s = bindable(work, st, v)) return s;
    for (int32_t i = 1; i <= k; ++i)
        if (!folded_value(work, st, f, i)) return SP_BAD_DISTRIBUTION;
    // The number is taken before the insert raises NDISTS and also serves as the distribution's
    // name, so the seventh distribution is called "7".
    const int32_t d = st.NDISTS + 1;
    if (!insert_name(work, st, std::to_string(d), st.DISTNAMEH, st.NDISTS, st.MAXDISTS, st.DISTHASHH, st.DISTHASHSZ,
                     st.DISTSTARTH) ||
        !dist_room(work, st, 32)) {
        refresh_code(work, st, f);
        return SP_NO_MEMORY;
    }
    refresh_code(work, st, f);
    put_int(work, st, st.DISTSTARTH, d, st.NDISTDATA + 1);
    // The kind is written behind NDISTDATA, which moves only after the parameters pass. A refused
    // parameter thus leaves these words unclaimed.
    put_real(work, st, st.DISTDATAH, st.NDISTDATA + 1, kind);
    // Passing the address of entry 1 makes p[0] the first argument, so a returned position indexes
    // f.value directly: a result of 2 means p[1], which is f.value[2].
    if (int32_t bad = refused_parameter(kind, &f.value[1])) {
        set_message_real(st, f, 1, f.value[bad]);
        return SP_BAD_PARAMETER;
    }
    for (int32_t i = 1; i <= k; ++i) put_real(work, st, st.DISTDATAH, st.NDISTDATA + 1 + i, f.value[i]);
    st.NDISTDATA += 1 + k;
    // The live name joins both numbers: distribution 5 with seven live distributions already
    // present gives "5_8".
    const int32_t live = new_live(work, st, std::to_string(d) + "_" + std::to_string(st.NLIVEDIST + 1), d, 2);
    refresh_code(work, st, f);
    if (live == 0) return SP_NO_MEMORY;
    // The link is kept in both directions, from the live record to the variable and from VARRVH
    // back to the live number. Both must be written, as bindable looks only at VARRVH.
    put_int(work, st, st.LIVEDATAH, live_start(work, st, live) + 1, v);
    put_int(work, st, st.VARRVH, v, live);
    return 0;
}

// ---- outcome tables and instances ----

// Reads a name argument (upper-cased, at most NAMELEN characters).
int32_t read_name(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t pos, std::string& name) {
    // The full text is returned even when it is too long; the status is what stops the caller.
    name = take_text(work, st, f, pos, true);
    return static_cast<int32_t>(name.size()) > NAMELEN ? SP_NAME_TOO_LONG : 0;
}

int32_t run_table_shape(WORKWORD* work, PRXTYPE& st, ExecFrame& f) {
    if (f.top != DIST_PARAM_COUNTS[DIST_KIND_OUTCOME_TABLE] + 1 || f.tag[1] != TAG_TEXT) return SP_BAD_DISTRIBUTION;
    if (!folded_value(work, st, f, 2) || !folded_value(work, st, f, 3)) return SP_BAD_DISTRIBUTION;
    std::string name;
    if (int32_t s = read_name(work, st, f, 1, name)) return s;
    int32_t index = 0;
    // The name must be unused among all the model names the lookup covers, not only among
    // distributions, since later statements find the table by that same lookup.
    if (name_kind(work, st, name, index) != NAME_NOT_FOUND) {
        name_in_message(f, name);
        return SP_NAME_IN_USE;
    }
    if (!insert_name(work, st, name, st.DISTNAMEH, st.NDISTS, st.MAXDISTS, st.DISTHASHH, st.DISTHASHSZ,
                     st.DISTSTARTH)) {
        refresh_code(work, st, f);
        return SP_NO_MEMORY;
    }
    refresh_code(work, st, f);
    for (int32_t i : {2, 3}) {
        if (!whole_number(f.value[i]) || f.value[i] < 1) {
            set_message_real(st, f, 1, f.value[i]);
            return SP_BAD_PARAMETER;
        }
    }
    const int32_t m = static_cast<int32_t>(std::trunc(f.value[2])), n = static_cast<int32_t>(std::trunc(f.value[3]));
    // Four header words are followed by m outcomes of n + 1 words each, a probability and one
    // value per random variable. For m = 3 and n = 2 that is 9 + 4 = 13 words. The product is
    // formed in 64 bits so that a huge shape is refused by the test below instead of wrapping.
    const int64_t length = static_cast<int64_t>(m) * (n + 1) + 4;
    if (length > INTBIG / 2 || !dist_room(work, st, static_cast<int32_t>(length))) {
        refresh_code(work, st, f);
        return SP_NO_MEMORY;
    }
    refresh_code(work, st, f);
    const int32_t c = st.NDISTDATA + 1;
    put_int(work, st, st.DISTSTARTH, st.NDISTS, c);
    put_real(work, st, st.DISTDATAH, c, DIST_KIND_OUTCOME_TABLE);
    put_real(work, st, st.DISTDATAH, c + 1, n);
    // The header is kind, variables per outcome, number of outcomes and words filled so far. The
    // two sizes are stored in the opposite order to the arguments.
    put_real(work, st, st.DISTDATAH, c + 2, m);
    put_real(work, st, st.DISTDATAH, c + 3, 0);
    for (int32_t w = 4; w < length; ++w) put_real(work, st, st.DISTDATAH, c + w, 0.0);
    st.NDISTDATA += static_cast<int32_t>(length);
    return 0;
}

// The distribution of a name that must be an outcome table: its number, or
// 0 with status set (88 for an unknown name, `other` for another kind).
int32_t outcome_table(WORKWORD* work, PRXTYPE& st, ExecFrame& f, const std::string& name, int32_t other,
                      int32_t& status) {
    int32_t d = 0;
    // A live distribution's name also ends here as unknown: outcomes belong to the table, not to
    // one of its instances.
    if (name_kind(work, st, name, d) != NAME_DISTRIBUTION) {
        name_in_message(f, name);
        status = SP_UNKNOWN_TABLE;
        return 0;
    }
    if (static_cast<int32_t>(dist_word(work, st, dist_start(work, st, d))) != DIST_KIND_OUTCOME_TABLE) {
        name_in_message(f, name);
        status = other;
        return 0;
    }
    status = 0;
    return d;
}

int32_t run_table_outcomes(WORKWORD* work, PRXTYPE& st, ExecFrame& f) {
    if (f.top < 1 || f.tag[1] != TAG_TEXT) return SP_OUTCOME_USAGE;
    // Every value is checked before the first is stored.
    for (int32_t k = 2; k <= f.top; ++k)
        if (!is_value(work, st, f, k)) return SP_OUTCOME_USAGE;
    std::string name;
    if (int32_t s = read_name(work, st, f, 1, name)) return s;
    int32_t status = 0;
    const int32_t d = outcome_table(work, st, f, name, SP_OUTCOME_USAGE, status);
    if (d == 0) return status;
    const int32_t c = dist_start(work, st, d);
    const int32_t n = static_cast<int32_t>(dist_word(work, st, c + 1));
    const int32_t m = static_cast<int32_t>(dist_word(work, st, c + 2));
    // The fill count lives in the record, so a table can be filled by several statements, each
    // continuing where the last one stopped, even in the middle of an outcome.
    int32_t filled = static_cast<int32_t>(dist_word(work, st, c + 3));
    // The whole list must fit, or none of it is stored. A table with m = 3 and n = 2 takes 9
    // values, so with 7 filled a statement may bring at most 2.
    if (static_cast<int64_t>(filled) + (f.top - 1) > static_cast<int64_t>(m) * (n + 1)) {
        name_in_message(f, name);
        return SP_TOO_MANY_OUTCOMES;
    }
    for (int32_t k = 2; k <= f.top; ++k) {
        ++filled;
        const double x = f.value[k];
        // The first word of each outcome is its probability. With n = 2 these are words 1, 4 and
        // 7, where the remainder by 3 is 1. Values outside 0 to 1 by no more than 1e-6 are
        // tolerated and stored unchanged.
        if (filled % (n + 1) == 1 && (x < -1e-6 || x > 1 + 1e-6)) {
            // The values before the refused one are already stored, so the count is set to cover
            // exactly those.
            put_real(work, st, st.DISTDATAH, c + 3, filled - 1);
            set_message_real(st, f, 1, x);
            return SP_BAD_PARAMETER;
        }
        // With filled starting at 1, the first value goes to c + 4, right behind the header.
        put_real(work, st, st.DISTDATAH, c + 3 + filled, x);
    }
    put_real(work, st, st.DISTDATAH, c + 3, filled);
    return 0;
}

int32_t run_table_instance(WORKWORD* work, PRXTYPE& st, ExecFrame& f) {
    if (f.top != 2 || f.tag[1] != TAG_TEXT || f.tag[2] != TAG_TEXT) return SP_INSTANCE_USAGE;
    // The second name's block goes first, then the first's when it is the newest.
    const std::string second = take_text(work, st, f, 2, true);
    std::string first;
    if (int32_t s = read_name(work, st, f, 1, first)) return s;
    int32_t d = 0;
    if (name_kind(work, st, first, d) != NAME_DISTRIBUTION) {
        name_in_message(f, first);
        return SP_UNKNOWN_TABLE;
    }
    const int32_t c = dist_start(work, st, d);
    const bool table = static_cast<int32_t>(dist_word(work, st, c)) == DIST_KIND_OUTCOME_TABLE;
    // An instance may be made of a distribution of another kind too; it then has no variable
    // slots, and its record is just two words.
    const int32_t n = table ? static_cast<int32_t>(dist_word(work, st, c + 1)) : 0;
    // The second name's length is tested only now, so a problem with the first name is reported
    // ahead of it.
    if (static_cast<int32_t>(second.size()) > NAMELEN) return SP_NAME_TOO_LONG;
    int32_t index = 0;
    if (name_kind(work, st, second, index) != NAME_NOT_FOUND) {
        name_in_message(f, second);
        return SP_NAME_IN_USE;
    }
    const int32_t live = new_live(work, st, second, d, table ? n + 2 : 2);
    refresh_code(work, st, f);
    if (live == 0) return SP_NO_MEMORY;
    const int32_t a = live_start(work, st, live);
    // The slots start at -1, while the count before them stays at the 0 written by new_live. For n
    // = 2 the record reads d, 0, -1, -1.
    for (int32_t j = 1; j <= n; ++j) put_int(work, st, st.LIVEDATAH, a + 1 + j, -1);
    return 0;
}

int32_t run_table_randoms(WORKWORD* work, PRXTYPE& st, ExecFrame& f) {
    if (f.top < 1 || f.tag[1] != TAG_TEXT) return SP_RANDOMS_USAGE;
    std::string name;
    if (int32_t s = read_name(work, st, f, 1, name)) return s;
    int32_t live = 0;
    if (name_kind(work, st, name, live) != NAME_LIVE_DISTRIBUTION) {
        name_in_message(f, name);
        return SP_UNKNOWN_TABLE;
    }
    const int32_t a = live_start(work, st, live);
    // The instance leads to its distribution, whose record tells how many variables each outcome
    // covers.
    const int32_t d = get_int(work, st, st.LIVEDATAH, a);
    const int32_t c = dist_start(work, st, d);
    if (static_cast<int32_t>(dist_word(work, st, c)) != DIST_KIND_OUTCOME_TABLE) {
        name_in_message(f, name);
        return SP_RANDOMS_USAGE;
    }
    const int32_t n = static_cast<int32_t>(dist_word(work, st, c + 1));
    const int32_t bound = get_int(work, st, st.LIVEDATAH, a + 1);
    // Only the free slots count: with n = 3 and one variable bound, a statement may name two more.
    if (f.top - 1 > n - bound) {
        name_in_message(f, name);
        return SP_TOO_MANY_RANDOMS;
    }
    // Every variable is checked before any is bound.
    for (int32_t k = 2; k <= f.top; ++k) {
        if (f.tag[k] != TAG_VARIABLE) return SP_RANDOMS_USAGE;
        if (int32_t s = bindable(work, st, f.index[k])) return s;
        // bindable cannot see a repetition within one statement, because VARRVH is written only in
        // the second loop.
        for (int32_t j = 2; j < k; ++j)
            if (f.index[j] == f.index[k]) return SP_BOUND_TWICE;
    }
    put_int(work, st, st.LIVEDATAH, a + 1, bound + f.top - 1);
    for (int32_t k = 2; k <= f.top; ++k) {
        put_int(work, st, st.VARRVH, f.index[k], live);
        // Slots start at a + 2 and fill in argument order, which pairs each variable with its
        // value column. With one already bound, the first new variable (k = 2) goes to a + 3.
        put_int(work, st, st.LIVEDATAH, a + 1 + bound + k - 1, f.index[k]);
    }
    return 0;
}

// ---- attribute tables ----

std::string attribute_name(WORKWORD* work, PRXTYPE& st, int32_t a) {
    char buffer[NAMELEN + 1] = {};
    int32_t length = 0;
    GET_PACKED_NAME(block_addr(work, st, st.ATTRNAMEH), a, NAMELEN, buffer, length);
    return std::string(buffer, static_cast<size_t>(std::max(length, 0)));
}

int32_t attribute_set(WORKWORD* work, PRXTYPE& st, int32_t a) { return get_int(work, st, st.ATTRSETH, a); }
int32_t set_dimension(WORKWORD* work, PRXTYPE& st, int32_t s) {
    // The index sets of set s occupy the stretch from its own start up to the start of s + 1, so
    // the difference is their number; 0 means a scalar set.
    return get_int(work, st, st.SETIXBEGH, s + 1) - get_int(work, st, st.SETIXBEGH, s);
}
int32_t index_set(WORKWORD* work, PRXTYPE& st, int32_t s, int32_t j) {
    // j counts from 1, so j = 1 reads the element at the start position itself.
    return get_int(work, st, st.IXSETLSTH, get_int(work, st, st.SETIXBEGH, s) + j - 1);
}

int32_t run_dist_table(WORKWORD* work, PRXTYPE& st, ExecFrame& f) {
    const int32_t n = f.top;
    // The arguments are the outcome attribute, then what is to be bound, then optionally the
    // probability attribute; prob stays 0 without the last.
    if (n < 2 || n > 3 || f.tag[1] != TAG_ATTRIBUTE || (n == 3 && f.tag[3] != TAG_ATTRIBUTE))
        return SP_DISTTABLE_USAGE;
    const int32_t outcomes = f.index[1], prob = n == 3 ? f.index[3] : 0;
    const int32_t s = attribute_set(work, st, outcomes);
    const int32_t dim = set_dimension(work, st, s);
    int32_t variable = 0, randoms = 0;
    // A scalar set binds one single variable, and the probabilities must belong to the same set as
    // the outcomes.
    if (dim == 0) {
        if (f.tag[2] != TAG_VARIABLE) return SP_DISTTABLE_USAGE;
        if (prob != 0 && attribute_set(work, st, prob) != s) return SP_DISTTABLE_USAGE;
        variable = f.index[2];
    } else if (dim == 2) {
        if (f.tag[2] != TAG_ATTRIBUTE) return SP_DISTTABLE_USAGE;
        randoms = f.index[2];
        // An outcome attribute over two index sets takes its probabilities from the first and its
        // random variables from the second. Swapped sets are refused by these two tests.
        if (prob != 0 && attribute_set(work, st, prob) != index_set(work, st, s, 1)) return SP_DISTTABLE_USAGE;
        if (attribute_set(work, st, randoms) != index_set(work, st, s, 2)) return SP_DISTTABLE_USAGE;
    } else {
        return SP_DISTTABLE_USAGE;
    }
    // The variables bound must be random and unbound, as for the other
    // declarations; each is checked before any is bound.
    std::vector<int32_t> bound_vars;
    if (variable != 0) {
        bound_vars.push_back(variable);
    } else {
        const int32_t s2 = attribute_set(work, st, randoms);
        const int32_t first_attr = get_int(work, st, st.SETATTRH, s2);
        // The attributes of s2 are numbered consecutively, so the distance to the next set's first
        // attribute is how many each member has.
        const int32_t stride = get_int(work, st, st.SETATTRH, s2 + 1) - first_attr;
        const int32_t card = get_int(work, st, st.SETCARDH, s2);
        // Variables are laid out member by member, one per attribute. If the set's variables start
        // at 11, it has three attributes and randoms is the second, v0 is 12 and the members after
        // the first give 15, 18 and so on.
        const int32_t v0 = get_int(work, st, st.SETVARH, s2) + (randoms - first_attr);
        for (int32_t j = 1; j <= card; ++j) bound_vars.push_back(v0 + (j - 1) * stride);
    }
    for (int32_t v : bound_vars)
        if (int32_t status = bindable(work, st, v)) return status;
    // The name is built from the attribute names, so the same outcome and probability attributes
    // lead to the same distribution again, and only a new instance is added.
    std::string name = attribute_name(work, st, outcomes);
    if (prob != 0) name += "_" + attribute_name(work, st, prob);
    if (static_cast<int32_t>(name.size()) > NAMELEN) return SP_DISTTABLE_USAGE;
    int32_t d = 0;
    NAME_TABLE_FIND(work, st, st.DISTNAMEH, name.data(), static_cast<int32_t>(name.size()), st.DISTHASHH,
                    st.DISTHASHSZ, d);
    // A lookup result counts only if the name table has been created.
    if (st.DISTNAMEH == 0 || st.DISTHASHSZ == 0) d = 0;
    if (d <= 0) {
        if (!insert_name(work, st, name, st.DISTNAMEH, st.NDISTS, st.MAXDISTS, st.DISTHASHH, st.DISTHASHSZ,
                         st.DISTSTARTH) ||
            !dist_room(work, st, 32)) {
            refresh_code(work, st, f);
            return SP_NO_MEMORY;
        }
        refresh_code(work, st, f);
        d = st.NDISTS;
        const int32_t c = st.NDISTDATA + 1;
        put_int(work, st, st.DISTSTARTH, d, c);
        put_real(work, st, st.DISTDATAH, c, DIST_KIND_ATTRIBUTE_TABLE);
        put_real(work, st, st.DISTDATAH, c + 1, outcomes);
        put_real(work, st, st.DISTDATAH, c + 2, prob);
        // The last header word counts the instances made of this distribution. It starts at 0 and
        // is raised below, so the first instance gets number 1.
        put_real(work, st, st.DISTDATAH, c + 3, 0);
        st.NDISTDATA += 4;
    }
    const int32_t c = dist_start(work, st, d);
    const int32_t k = static_cast<int32_t>(dist_word(work, st, c + 3)) + 1;
    put_real(work, st, st.DISTDATAH, c + 3, k);
    // For attributes X and P the second instance is named X_P_2. The suffix can push a name that
    // fitted before beyond NAMELEN, hence the second length test.
    const std::string instance = name + "_" + std::to_string(k);
    if (static_cast<int32_t>(instance.size()) > NAMELEN) return SP_DISTTABLE_USAGE;
    const int32_t live = new_live(work, st, instance, d, 2);
    refresh_code(work, st, f);
    if (live == 0) return SP_NO_MEMORY;
    // The sign tells the two forms apart: a negative word is one variable, a positive one the
    // attribute whose variables were bound. In the second form all of them share this live number.
    put_int(work, st, st.LIVEDATAH, live_start(work, st, live) + 1, variable != 0 ? -variable : randoms);
    for (int32_t v : bound_vars) put_int(work, st, st.VARRVH, v, live);
    return 0;
}

// ---- chance-constrained sets ----

bool grow_chance_sets(WORKWORD* work, PRXTYPE& st) {
    // The three arrays run parallel to the chance-set names and share one capacity, so they have
    // to grow together.
    return grow(work, st, BLKINT, st.MAXCCPSETS, st.CCPRELH) && grow(work, st, BLKREAL8, st.MAXCCPSETS, st.CCPOBJH) &&
           grow(work, st, BLKREAL8, st.MAXCCPSETS, st.CCPPROBH);
}

int32_t chance_set_form(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t n) {
    for (int32_t k = 1; k <= 3; ++k)  // the highest-numbered frame among the first three
        if (has_frame(f, 4 - k)) return consume_error(work, st, f, 4 - k);
    // The relation is read before the name because it is the higher entry, see take_text.
    if (f.tag[2] != TAG_TEXT) return SP_CHANCE_USAGE;
    std::string relation = take_text(work, st, f, 2, false);
    // Blanks are removed first, so "< =" is accepted as "<=".
    relation.erase(std::remove(relation.begin(), relation.end(), ' '), relation.end());
    if (f.tag[1] != TAG_TEXT) return SP_CHANCE_USAGE;
    const std::string name = take_text(work, st, f, 1, false);
    if (static_cast<int32_t>(name.size()) > NAMELEN) return SP_LABEL_TOO_LONG;
    int32_t index = 0;
    if (name_kind(work, st, name, index) != NAME_NOT_FOUND) return SP_CHANCE_NAME_IN_USE;
    if (relation.empty() || relation.size() > 2) return SP_CHANCE_USAGE;
    // Only the first character decides: "<" and "<=" both store 'L', while a lone "=" is refused.
    const int32_t sense = relation[0] == '<' ? kSenseLess : relation[0] == '>' ? kSenseGreater : 0;
    if (sense == 0) return SP_CHANCE_USAGE;
    if (!is_value(work, st, f, 3) || f.value[3] < 0 || f.value[3] > 1) return SP_CHANCE_USAGE;
    // Without a fourth argument the weight is 0. With one, the value is used only after the next
    // test has accepted the entry.
    const double weight = n == 4 ? f.value[4] : 0.0;
    if (n == 4 && !is_value(work, st, f, 4)) return SP_CHANCE_USAGE;
    // The insert may raise MAXCCPSETS, and comparing with the old value shows whether the parallel
    // arrays must follow. The test of CCPRELH covers the very first set, for which they do not
    // exist yet.
    const int32_t old_capacity = st.MAXCCPSETS;
    int32_t s = 0;
    NAME_TABLE_INSERT(work, st, st.CCPNAMEH, st.NCCPSETS, st.MAXCCPSETS, name.data(),
                      static_cast<int32_t>(name.size()), st.CCPHASHH, st.CCPHASHSZ, s);
    if (s != 0 || ((st.MAXCCPSETS != old_capacity || st.CCPRELH == 0) && !grow_chance_sets(work, st))) {
        refresh_code(work, st, f);
        return SP_NO_MEMORY;
    }
    refresh_code(work, st, f);
    // The insert has already counted the new set, so NCCPSETS is its number.
    put_int(work, st, st.CCPRELH, st.NCCPSETS, sense);
    put_real(work, st, st.CCPPROBH, st.NCCPSETS, f.value[3]);
    put_real(work, st, st.CCPOBJH, st.NCCPSETS, weight);
    return 0;
}

int32_t chance_row_form(WORKWORD* work, PRXTYPE& st, ExecFrame& f) {
    if (f.tag[f.top] != TAG_ROW) return SP_CHANCE_USAGE;
    const int32_t r = f.index[f.top];
    const int32_t d = row_dimension(work, st, r);
    // The instruction's count of 2 treats the row and its subscripts as one argument. The stack
    // holds them separately: for a row with two subscripts f.top must be 4.
    if (f.top != d + 2) return SP_ARGUMENT_COUNT;
    if (int32_t s = raise_first_frame(work, st, f, 1, f.top)) return s;
    if (f.tag[1] != TAG_TEXT) return SP_CHANCE_USAGE;
    const std::string name = take_text(work, st, f, 1, false);
    // Chance-set names keep their case: look in their own table.
    int32_t set = 0;
    if (st.CCPNAMEH != 0 && st.CCPHASHSZ > 0 && static_cast<int32_t>(name.size()) <= NAMELEN)
        NAME_TABLE_FIND(work, st, st.CCPNAMEH, name.data(), static_cast<int32_t>(name.size()), st.CCPHASHH,
                        st.CCPHASHSZ, set);
    // The set form must have recorded the set before a row can join it.
    if (set <= 0) return SP_CHANCE_UNKNOWN;
    for (int32_t k = 2; k <= d + 1; ++k)
        if (!whole_number(f.value[k])) return SP_CHANCE_USAGE;
    // Here the record's second word is the set's number, where run_row_stage puts the stage.
    if (!append_row_record(f.CCP_ROW_LIST, r, set, f, d, 64)) return SP_LIST_MEMORY;
    return 0;
}

int32_t run_chance(WORKWORD* work, PRXTYPE& st, ExecFrame& f) {
    const int32_t n = code_word(f, f.IP + 1);
    f.IP += 1;  // the argument count is the instruction's last word
    // f.IP has already moved over the count word, so a pass that records nothing still continues
    // at the right place.
    if (!recording_pass(f)) return 0;
    if (n < 2 || n > 4 || f.top < n) {
        set_message_int(st, f, 3, f.IP - 1);
        return SP_DOMAIN_MISUSE;
    }
    if (n == 2) return chance_row_form(work, st, f);
    if (f.top != n) {
        // The set form's arguments are the top n entries.
        const int32_t b = f.top - n;
        // Copying upward from k = 1 is correct although the ranges may overlap, because each
        // target lies below its source and is written after any copy that needed it.
        for (int32_t k = 1; k <= n; ++k) {
            f.value[k] = f.value[b + k];
            f.tag[k] = f.tag[b + k];
            f.index[k] = f.index[b + k];
            f.flag[k] = f.flag[b + k];
        }
        f.top = n;
    }
    return chance_set_form(work, st, f, n);
}

bool is_parametric(int32_t opcode) {
    // These opcodes are negative, so the consecutive range runs downward from OP_SPDSTUNIF to
    // OP_SPDSTWILCOX. It must stay in step with the formula in parametric_kind.
    return opcode == OP_SPDSTNRM || (opcode <= OP_SPDSTUNIF && opcode >= OP_SPDSTWILCOX) || opcode == OP_SPDSTBTBN ||
           opcode == OP_SPDSTSMST;
}

bool is_stochastic_declaration(int32_t opcode) {
    return (opcode <= OP_SPSTGVAR && opcode >= OP_SPDSTWILCOX) || opcode == OP_SPDISTTABLE || opcode == OP_SPDSTBTBN ||
           opcode == OP_SPDSTSMST || opcode == OP_SPCHANCE;
}

}  // namespace

// The result says whether the opcode was handled here; success or failure is in status. A
// statement that is merely skipped leaves status untouched, so the caller has to initialize it.
bool dispatch_stochastic(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode, int32_t& status) {
    if (!is_stochastic_declaration(opcode)) return false;
    if (f.evaluator) return false;  // the evaluator runs no declaration
    if (f.numeric) {
        status = SP_NUMERIC_RUN;
        return true;
    }
    if (opcode == OP_SPCHANCE) {
        // The statement's ENDROW runs next, with an empty stack.
        status = run_chance(work, st, f);
        if (status == 0) f.top = 0;
        return true;
    }
    // OP_SPDISTTABLE carries one more word behind its opcode. Without counting it, the search for
    // the ENDROW would start on that word.
    const int32_t last = opcode == OP_SPDISTTABLE ? f.IP + 1 : f.IP;
    if (!recording_pass(f)) {
        skip_statement(f, last);
        return true;
    }
    // Row stages and correlations raise deferred errors themselves. For the others the
    // lowest-numbered error comes first, before the arguments are looked at.
    if (opcode != OP_SPSTGROW && opcode != OP_SPCORRLPEAR && opcode != OP_SPCORRLKEND && opcode != OP_SPCORRLSPEAR) {
        status = raise_first_frame(work, st, f, 1, f.top);
        if (status != 0) return true;
    }
    switch (opcode) {
        case OP_SPSTGVAR: case OP_SPSTGRND: status = run_stage(work, st, f, opcode); break;
        case OP_SPSMPSIZ: status = run_sample_size(work, st, f); break;
        case OP_SPSTGROW: status = run_row_stage(work, st, f); break;
        case OP_SPCORRLPEAR: case OP_SPCORRLKEND: case OP_SPCORRLSPEAR:
            status = run_correlation(work, st, f, opcode);
            break;
        case OP_SPTBLSHAPE: status = run_table_shape(work, st, f); break;
        case OP_SPTBLOUTC: status = run_table_outcomes(work, st, f); break;
        case OP_SPTBLINST: status = run_table_instance(work, st, f); break;
        case OP_SPTBLRNDV: status = run_table_randoms(work, st, f); break;
        case OP_SPDISTTABLE: status = run_dist_table(work, st, f); break;
        default:
            status = is_parametric(opcode) ? run_parametric(work, st, f, opcode) : RUN_UNSUPPORTED_OPCODE;
            break;
    }
    // On failure f.IP and f.line stay at the refused statement, since skipping would move both
    // past it.
    if (status == 0) skip_statement(f, last);
    return true;
}
