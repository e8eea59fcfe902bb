// Procedures (EXECPROC, ENDPROC, PUSHDUMMYVAR), member insertion (INSERT),
// emptying a set (NULLSET) and giving a set a range of members (ITERATESET).
// Only the executor runs them; the evaluator reports them as unsupported.
#include "engine/executor/procedures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/compiler/ilist.h"
#include "engine/executor/exec_frame.h"
#include "engine/executor/service_texts.h"
#include "engine/kernel/block_elements.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/model_arrays.h"
#include "engine/kernel/name_tables.h"
#include "engine/kernel/set_members.h"
#include "engine/kernel/set_storage.h"
#include "engine/kernel/text_utils.h"

namespace {

// Executor run statuses of this family.
constexpr int32_t RUN_PROC_DEPTH = 7;
constexpr int32_t RUN_INSERT_NOT_IN_PARENT = 54;
constexpr int32_t RUN_MEMBER_EXISTS = 116;
constexpr int32_t RUN_INVALID_MEMBER = 117;
constexpr int32_t RUN_INSERT_PRIMITIVE = 118;
constexpr int32_t RUN_PROC_REFERENCE = 136;
constexpr int32_t RUN_SET_REDEFINED = 137;
constexpr int32_t RUN_RANGE_TOO_LARGE = 147;
constexpr int32_t RUN_RANGE_INVALID = 148;

// Bounds the work list of EMPTY_SET, in which the set itself and repeated entries count too.
constexpr int32_t kMaxEmptied = 256;


// SETATTRH holds start positions, so a set's count is the distance to the next start: 4 for s and
// 7 for s + 1 means three attributes. The array therefore needs an entry after the last set.
int32_t attribute_count(WORKWORD* work, const PRXTYPE& st, int32_t s) {
    return get_int(work, st, st.SETATTRH, s + 1) - get_int(work, st, st.SETATTRH, s);
}

// Looks only at the sets listed directly for b; EMPTY_SET finds the indirect ones by calling this
// for each set it has listed.
bool depends_on(WORKWORD* work, const PRXTYPE& st, int32_t b, int32_t set) {
    const int32_t first = get_int(work, st, st.SETDEPBEGH, b);
    const int32_t end = get_int(work, st, st.SETDEPBEGH, b + 1);
    for (int32_t k = first; k < end; ++k)
        if (get_int(work, st, st.SETDEPH, k) == set) return true;
    return false;
}

// Kinds outside this list, such as undefined values and omitted arguments, make run_execproc
// refuse the call.
bool argument_kind_ok(int32_t tag) {
    return tag == TAG_VALUE || tag == TAG_ROW || tag == TAG_VARIABLE || tag == TAG_ATTRIBUTE ||
           tag == TAG_ROWVEC || tag == TAG_TEXT || tag == TAG_VAR_EXPR;
}

// The caller's I-list handle at depth r: the model's for the outermost call,
// the procedure code for nested calls.
BLOCK_HANDLE caller_ilist(const PRXTYPE& st, const ExecFrame& f, int32_t r) {
    // r is the depth of the call that is ending, so ENDPROC must ask before it lowers proc_depth.
    return r == 1 ? f.saved_ilist : st.PROCCODEH;
}

// Saves the caller's position, code end, slot count and stack base at the new depth, then switches
// the I-list to the procedure code. The arguments are not copied: they stay on the stack, where
// run_pushdummyvar reads them and run_endproc drops them.
int32_t run_execproc(WORKWORD* work, PRXTYPE& st, ExecFrame& f) {
    const int32_t p = code_word(f, f.IP + 1);
    const int32_t r = f.proc_depth + 1;
    if (r > MAX_PROC_DEPTH) {
        set_message_int(st, f, 1, MAX_PROC_DEPTH);
        return RUN_PROC_DEPTH;
    }
    const int32_t n = st.PROCNPARH > 0 ? get_int(work, st, st.PROCNPARH, p) : 0;
    // With fewer entries than parameters the loop below is not entered, so no tag is read below
    // the stack.
    bool arguments_ok = n <= f.top;
    for (int32_t k = f.top - n + 1; arguments_ok && k <= f.top; ++k) arguments_ok = argument_kind_ok(f.tag[k]);
    if (!arguments_ok) {
        SET_ERRTXT2(st, "");  // the message names no procedure declared too late
        return RUN_PROC_REFERENCE;
    }
    // Only the outermost call saves the handle. In a nested call ILISTH is already the procedure
    // code, and saving it would lose the way back to the model's list.
    if (r == 1) f.saved_ilist = st.ILISTH;
    f.proc_depth = r;
    f.proc_number[r] = p;
    // The base lies just below the arguments: with top 5 and two arguments it is 3, and parameters
    // 1 and 2 are positions 4 and 5.
    f.proc_stack_base[r] = f.top - n;
    // This is the operand word of EXECPROC, the last word of the instruction, so the run resumes
    // with the instruction after it. The start address below likewise lies one word before the
    // first instruction.
    f.proc_return_ip[r] = f.IP + 1;
    f.proc_slot_base[r] = f.nslots;
    f.proc_return_iend[r] = f.IEND;
    st.ILISTH = st.PROCCODEH;
    // The code pointer must follow the new ILISTH before any word of the procedure is fetched.
    refresh_code(work, st, f);
    f.IEND = get_int(work, st, st.PROCBEGH, p + 1) - 1;
    f.IP = get_int(work, st, st.PROCBEGH, p) - 1;
    return 0;
}

// Undoes run_execproc from the record at the current depth. Outside any call it does nothing.
void run_endproc(WORKWORD* work, PRXTYPE& st, ExecFrame& f) {
    const int32_t r = f.proc_depth;
    if (r <= 0) return;
    f.IP = f.proc_return_ip[r];
    f.nslots = f.proc_slot_base[r];
    f.IEND = f.proc_return_iend[r];
    st.ILISTH = caller_ilist(st, f, r);
    refresh_code(work, st, f);
    // Cutting the stack back to the base drops the arguments and whatever the body left above
    // them.
    f.top = f.proc_stack_base[r];
    f.proc_depth = r - 1;
}

int32_t run_pushdummyvar(ExecFrame& f) {
    const int32_t k = code_word(f, f.IP + 1);
    f.IP += 1;
    const int32_t r = f.proc_depth;
    if (r <= 0) return RUN_UNSUPPORTED_OPCODE;  // an argument outside any procedure
    // Parameters count from 1, and the base is that of the innermost call, so a nested procedure
    // sees its own arguments. The argument itself stays in place and can be pushed again.
    const int32_t pos = f.proc_stack_base[r] + k;
    push_entry(f, f.value[pos], f.tag[pos], f.index[pos], f.flag[pos]);
    return 0;
}

int32_t invalid_member(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t s, bool save) {
    // Saving is asked for only when a name was not found; a number out of range is reported
    // without it.
    if (save && f.runstat != nullptr) SAVE_RUN_STATUS(work, st, *f.runstat);
    set_message_int(st, f, 2, s);
    return RUN_INVALID_MEMBER;
}

// The member number of the subscript at stack position pos in primitive set
// p; 0 with status set when it is no member.
int32_t subscript_member(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t pos, int32_t p, int32_t s,
                         int32_t& status) {
    const int32_t first = get_int(work, st, st.SETELEMH, p);
    const int32_t card = get_int(work, st, st.SETCARDH, p);
    if (f.tag[pos] == TAG_TEXT) {
        const BLOCK_HANDLE h = f.index[pos];
        const int32_t length = h > 0 ? BLOCK_TEXT_LENGTH(work, st, h) : 0;
        // Names are looked up in upper case, so the characters are converted into a local copy.
        // That copy also allows the text to be released before the search.
        std::string name(static_cast<size_t>(std::min(length, NAMELEN)), ' ');
        const char* chars = text_chars(work, st, h);
        for (size_t i = 0; i < name.size(); ++i) UPPER_CHAR(name[i], chars[i]);
        RELEASE_NEWEST_TEXT(st, f, h);
        int32_t q = 0;
        // A name longer than any member name is no member.
        if (length <= NAMELEN)
            NAME_TABLE_FIND_IN_RANGE(work, st, st.ELEMNAMEH, name.data(), static_cast<int32_t>(name.size()),
                                     st.ELEMHASHH, st.ELEMHASHSZ, first, first + card - 1, q);
        if (q <= 0) {
            status = invalid_member(work, st, f, s, true);
            return 0;
        }
        // The text is released by now, so the entry becomes a plain number and no longer refers to
        // it. Member numbers count from the set's first element: with first 11, element 13 is
        // member 3.
        f.tag[pos] = TAG_VALUE;
        f.index[pos] = -1;
        f.value[pos] = q - first + 1;
    }
    const double x = f.value[pos];
    const double whole = std::round(x);
    // Accepts 3.0000004 as 3 and refuses 2.5. The negated comparison also refuses NaN, for which
    // every ordinary comparison is false, so the cast gets only values from 1 to card.
    if (!(std::fabs(x - whole) <= 1e-6) || whole < 1 || whole > card) {
        status = invalid_member(work, st, f, s, false);
        return 0;
    }
    return static_cast<int32_t>(whole);
}

// Turns the m top entries into a tuple of member numbers, adds it to the set's hash, then gives
// the new member its variables. The entries are popped only after the add succeeded, and the
// counters change only after that.
int32_t run_insert(WORKWORD* work, PRXTYPE& st, ExecFrame& f) {
    const int32_t s = code_word(f, f.IP + 1);
    f.IP += 1;
    const int32_t dep_first = get_int(work, st, st.SETDEPBEGH, s);
    const int32_t dep_end = get_int(work, st, st.SETDEPBEGH, s + 1);
    for (int32_t k = dep_first; k < dep_end; ++k) {
        // The sets that s depends on must be built first, because the subscripts are checked
        // against their current members.
        const int32_t status = build_set_on_demand(work, st, f, get_int(work, st, st.SETDEPH, k));
        if (status != 0) return status;
    }
    const int32_t ix = get_int(work, st, st.SETIXBEGH, s);
    // m is the number of index sets; a primitive set has none and cannot be extended this way.
    const int32_t m = get_int(work, st, st.SETIXBEGH, s + 1) - ix;
    if (m == 0) {
        set_message_int(st, f, 2, s);
        return RUN_INSERT_PRIMITIVE;
    }
    // Keeps the tuple array and the stack positions below within bounds.
    if (m > MAX_SET_DIMENSION || f.top < m) return invalid_member(work, st, f, s, false);
    // A set not yet built starts as a built set with an explicit, empty member list, so that the
    // insertion has something to add to.
    if (get_int(work, st, st.SETI5H, s) <= 0) {
        put_int(work, st, st.SETI5H, s, 1);
        put_int(work, st, st.SETI4H, s, 0);
    }
    int32_t tuple[MAX_SET_DIMENSION];
    for (int32_t k = 1; k <= m; ++k) {
        int32_t status = 0;
        // The first subscript lies deepest: with top 5 and m 2, positions 4 and 5 belong to index
        // sets 1 and 2.
        const int32_t pos = f.top - m + k;
        tuple[k - 1] = subscript_member(work, st, f, pos, get_int(work, st, st.IXSETLSTH, ix + k - 1), s, status);
        if (status != 0) return status;
    }
    const int32_t a = attribute_count(work, st, s);
    // Scalar and set variables share the MAXVARS places, so the free room is what both leave over;
    // one variable per attribute is needed.
    if (st.MAXVARS - st.NVECVARS - st.NSCLVARS < a) {
        const int32_t before = st.MAXVARS;
        int32_t status = 0;
        GROW_VAR_ARRAYS(work, st, std::max(st.MAXVARS, 2 * a), status);
        refresh_code(work, st, f);
        if (status != 0) return RUN_OUT_OF_MEMORY;
        // Set variables are numbered from the upper end of the arrays, so growth changes their
        // numbers. References already on the stack are moved by the same distance.
        SHIFT_STACK_VAR_REFS(work, st, f, st.MAXVARS - before);
    }
    // A set of all combinations of its index sets holds every valid tuple.
    if (get_int(work, st, st.SETI4H, s) < 0) return RUN_MEMBER_EXISTS;
    int32_t status = 0;
    // The member hash is set up on the first insertion only.
    if (get_int(work, st, st.SETBKTSZH, s) < 1) {
        SET_HASH_INIT(work, st, s, status);
        if (status != 0) return RUN_OUT_OF_MEMORY;
    }
    SET_HASH_ADD_MEMBER(work, st, s, tuple, status);
    refresh_code(work, st, f);
    if (status != SET_ADD_OK) {
        if (f.runstat != nullptr) SAVE_RUN_STATUS(work, st, *f.runstat);
        switch (status) {
            case SET_ADD_NO_MEMORY: return RUN_OUT_OF_MEMORY;
            case SET_ADD_DUPLICATE: return RUN_MEMBER_EXISTS;
            case SET_ADD_PARENT_FAILED: return RUN_SET_BUILD;
            case SET_ADD_NOT_IN_PARENTS: return RUN_INSERT_NOT_IN_PARENT;
            default: return invalid_member(work, st, f, s, false);
        }
    }
    pop_entries(f, m);
    // Members added during the run are counted per set, and entry c of the set's late list holds
    // the first variable of the c-th one.
    const int32_t c = get_int(work, st, st.SETLATEH, s) + 1;
    put_int(work, st, st.SETLATEH, s, c);
    st.NLATEMEMB += 1;
    st.NVECVARS += a;
    st.NVARS += a;
    if (c > get_int(work, st, st.SETLATECAPH, s)) {
        BLOCK_HANDLE h = get_int(work, st, st.SETLATEVARH, s);
        // The first late member allocates 64 places; the 65th asks for 128.
        int32_t capacity = std::max(2 * c - 2, 64), rc = 0;
        SETBLK(BLKINT, capacity, work, st, h, rc);
        refresh_code(work, st, f);
        if (rc != 0) return RUN_OUT_OF_MEMORY;
        put_int(work, st, st.SETLATEVARH, s, h);
        put_int(work, st, st.SETLATECAPH, s, capacity);
    }
    // NVECVARS already includes the new variables, so they take the lowest places of the upper
    // part: with MAXVARS 1000, NVECVARS now 203 and three attributes, they are 798 to 800.
    const int32_t first_var = st.MAXVARS - st.NVECVARS + 1;
    put_int(work, st, get_int(work, st, st.SETLATEVARH, s), c, first_var);
    for (int32_t v = first_var; v < first_var + a; ++v) {
        put_real(work, st, st.VARVALH, v, st.STARTP);
        put_int(work, st, st.VARSETH, v, INTBIG);
        put_int(work, st, st.VARSTATH, v, VAR_OPEN);
        put_real(work, st, st.VARDJH, v, 0.0);
    }
    refresh_code(work, st, f);
    // A loop running over s also visits the new member.
    for (int32_t k = f.nloops; k >= 1; --k)
        if (f.loop_set[k] == s) f.loop_last[k] += std::max(f.loop_stride[k], 1);
    return 0;
}

int32_t run_nullset(WORKWORD* work, PRXTYPE& st, ExecFrame& f) {
    const int32_t s = code_word(f, f.IP + 1);
    f.IP += 1;
    int32_t status = 0;
    // A set that is not derived is left as it is, and the run goes on.
    EMPTY_SET(work, st, s, status);
    refresh_code(work, st, f);
    if (status == EMPTY_SET_FAILED) return RUN_OUT_OF_MEMORY;
    if (status == EMPTY_SET_TOO_MANY) {
        ERRMSH(work, st, ERR_STACK_OVERFLOW_EXPRESSION_TOO);
        return RUN_STACK_OVERFLOW;
    }
    return 0;
}

// A name packed four characters to a word from position pos, length n.
std::string packed_name(const ExecFrame& f, int32_t pos, int32_t n) {
    std::string name(static_cast<size_t>(std::max(n, 0)), ' ');
    for (int32_t i = 0; i < n; ++i) {
        // The first character sits in the lowest byte. Six characters take two words, and the
        // fifth is the low byte of the second.
        const uint32_t word = static_cast<uint32_t>(code_word(f, pos + i / 4));
        name[i] = static_cast<char>((word >> (8 * (i % 4))) & 0xFF);
    }
    return name;
}

// The operands are the set, then two names, each as a length word followed by its packed
// characters. With p 5 the first name fills IP + 3 and IP + 4, and the second length stands at IP
// + 5.
int32_t run_iterateset(WORKWORD* work, PRXTYPE& st, ExecFrame& f) {
    const int32_t s = code_word(f, f.IP + 1);
    const int32_t p = code_word(f, f.IP + 2);
    const std::string first = packed_name(f, f.IP + 3, p);
    const int32_t qpos = f.IP + 3 + (p + 3) / 4;
    const int32_t q = code_word(f, qpos);
    const std::string second = packed_name(f, qpos + 1, q);
    // IP is left on the last word of the second name.
    f.IP = qpos + (q + 3) / 4;
    // A range can only be given to a set that has no members yet.
    if (get_int(work, st, st.SETCARDH, s) > 0) return RUN_SET_REDEFINED;
    // Both names are padded with blanks to NAMELEN; longer ones are cut, and the lengths passed on
    // are cut to match.
    char a[NAMELEN + 1], b[NAMELEN + 1];
    std::memset(a, ' ', sizeof a);
    std::memset(b, ' ', sizeof b);
    std::memcpy(a, first.data(), std::min<size_t>(first.size(), NAMELEN));
    std::memcpy(b, second.data(), std::min<size_t>(second.size(), NAMELEN));
    int32_t status = 0;
    EXPAND_MEMBER_RANGE(work, st, s, 0, a, std::min(p, NAMELEN), b, std::min(q, NAMELEN), status);
    refresh_code(work, st, f);
    if (status == RANGE_BAD) return RUN_RANGE_INVALID;
    if (status == RANGE_NO_MEMORY) return RUN_OUT_OF_MEMORY;
    if (status == RANGE_TOO_MANY_NAMES) return RUN_RANGE_TOO_LARGE;
    if (f.top > 0) pop_entries(f);
    return 0;
}

}  // namespace

void EMPTY_SET(WORKWORD* work, PRXTYPE& st, int32_t s, int32_t& status) {
    status = 0;
    if (s < 1 || s > st.NSETS || is_true(IS_PRIMITIVE_SET(work, st, s))) {
        status = EMPTY_SET_NOT_DERIVED;
        return;
    }
    int32_t rc = 0;
    // Members inserted during the run have their variables apart from the rest of the set, so they
    // are packed in before the counting below relies on members times attributes.
    if (st.NLATEMEMB >= 1) {
        PACK_VAR_ARRAYS(work, st, 0, rc);
        if (rc != 0) {
            status = EMPTY_SET_FAILED;
            return;
        }
    }
    // The set and everything that depends on it, breadth first; a set may be
    // listed more than once.
    std::vector<int32_t> list = {s};
    for (size_t k = 0; k < list.size(); ++k) {
        for (int32_t b = 1; b <= st.NSETS; ++b) {
            if (!depends_on(work, st, b, list[k])) continue;
            // The list is completed before any set is changed, so too many sets are reported with
            // all of them still filled. The limit also ends the search if dependencies run in a
            // circle.
            if (static_cast<int32_t>(list.size()) >= kMaxEmptied) {
                status = EMPTY_SET_TOO_MANY;
                return;
            }
            list.push_back(b);
        }
    }
    st.MODSTATW = 12;
    for (const int32_t l : list) {
        const int32_t card = get_int(work, st, st.SETCARDH, l);
        // A set listed twice gives its variables back once, since its cardinality is 0 on the
        // second pass.
        st.NVECVARS -= attribute_count(work, st, l) * card;
        put_int(work, st, st.SETCARDH, l, 0);
        put_int(work, st, st.SETI4H, l, 0);
        // Only s itself counts as built and empty; the dependent sets are marked unbuilt because
        // their members were derived from the old contents.
        put_int(work, st, st.SETI5H, l, l == s ? 1 : 0);
        put_int(work, st, st.SETLATEH, l, 0);
        // The set's condition-code range (SETCONDBEGH) stays: other sets'
        // ranges start where they did.
        SET_HASH_INIT(work, st, l, rc);
        if (rc != 0) {
            status = EMPTY_SET_FAILED;
            return;
        }
    }
    // Repack so that the emptied sets' variables are given back.
    st.NLATEMEMB = std::max(st.NLATEMEMB, 1);
    PACK_VAR_ARRAYS(work, st, 0, rc);
    status = rc != 0 ? EMPTY_SET_FAILED : 0;
}

bool dispatch_procedures(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode, int32_t& status) {
    switch (opcode) {
        case OP_EXECPROC: case OP_ENDPROC: case OP_PUSHDUMMYVAR: case OP_INSERT: case OP_NULLSET:
        case OP_ITERATESET:
            break;
        default:
            return false;
    }
    // Returning false leaves status untouched, so the caller treats the opcode like an unknown
    // one.
    if (f.evaluator) return false;  // the evaluator runs none of them
    switch (opcode) {
        case OP_EXECPROC: status = run_execproc(work, st, f); break;
        case OP_ENDPROC: run_endproc(work, st, f); break;
        case OP_PUSHDUMMYVAR: status = run_pushdummyvar(f); break;
        case OP_INSERT: status = run_insert(work, st, f); break;
        case OP_NULLSET: status = run_nullset(work, st, f); break;
        // Only ITERATESET can arrive here, as the first switch has turned away every opcode
        // outside the family.
        default: status = run_iterateset(work, st, f); break;
    }
    return true;
}
