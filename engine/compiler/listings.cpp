// Trace listings of the compiled model.
//
// Every line is built with the kernel's formatter (FmtLine for formatted
// lines, ListLine for free-format ones), copied into OUTLINE and written with
// WRITE_LINE to OUTUNIT. Tables are read through guarded accessors: an entry
// outside its block reads as 0 and a name outside its name block as empty
// text, so that a damaged table gives a wrong line, not a stray read.
#include "engine/compiler/listings.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/compiler/ilist.h"
#include "engine/kernel/console.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/format.h"
#include "engine/kernel/host.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/name_tables.h"

namespace {

// ---- output ----

void put_line(PRXTYPE& st, const std::string& text) {
    // OUTLINE is the one buffer for all lines, so a line must be written before the next is copied
    // in. WRITE_LINE is given the full OUTLINE_LEN, not the length of the text.
    fmt_copy_to(text, st.OUTLINE, OUTLINE_LEN);
    WRITE_LINE(st, st.OUTUNIT, st.OUTLINE, OUTLINE_LEN);
}
void put(PRXTYPE& st, const FmtLine& line) { put_line(st, line.str()); }
void put(PRXTYPE& st, const ListLine& line) { put_line(st, line.str()); }
// A free-format line made of one text.
void put_free(PRXTYPE& st, std::string_view text) { put(st, ListLine().text(text)); }
void blank_lines(PRXTYPE& st, int32_t n) { WRITE_BLANK_LINES(st, st.OUTUNIT, n); }

// n must not be negative: the cast would turn it into a huge length.
std::string dashes(int n) { return std::string(static_cast<size_t>(n), '-'); }

// ---- guarded table reads ----

// Entry i of an integer block; 0 when the block is missing or too short.
int32_t table_int(WORKWORD* work, const PRXTYPE& st, BLOCK_HANDLE h, int32_t i) {
    // Entries count from 1. Callers rely on the 0 for a missing entry: it makes a range or a count
    // computed from it come out empty instead of failing.
    if (i < 1 || i > CODE_BLOCK_WORDS(st, h)) return 0;
    int32_t v = 0;
    GET_INT_ELEMENT(block_addr(work, st, h), i, v);
    return v;
}

// Entry i of a packed name block, up to its last non-blank character.
std::string name_of(WORKWORD* work, const PRXTYPE& st, BLOCK_HANDLE h, int32_t i) {
    // Four bytes to a word, multiplied in 64 bits so that a large block cannot overflow. The
    // division rounds down, so an incomplete name at the end of the block is not read: with a
    // NAMELEN of 32, 20 words are 80 bytes and give 2 names.
    const int64_t entries = static_cast<int64_t>(CODE_BLOCK_WORDS(st, h)) * 4 / NAMELEN;
    if (i < 1 || i > entries) return {};
    char buf[NAMELEN];
    int32_t len = 0;
    GET_PACKED_NAME(block_addr(work, st, h), i, NAMELEN, buf, len);
    // The clamp keeps the string inside buf whatever length comes back.
    return std::string(buf, static_cast<size_t>(std::clamp(len, 0, NAMELEN)));
}

std::string set_name(WORKWORD* work, const PRXTYPE& st, int32_t s) { return name_of(work, st, st.SETNAMEH, s); }
std::string attribute_name(WORKWORD* work, const PRXTYPE& st, int32_t a) {
    return name_of(work, st, st.ATTRNAMEH, a);
}

// ---- TRANSLATE_ILIST ----

// The 26-column head of an instruction line: position, ")   ", mnemonic.
FmtLine head(int32_t position, int32_t c) {
    FmtLine line;
    line.I(position, 10).text(")   ").A(ILIST_OPCODE_NAME(c), ILIST_NAME_WIDTH);
    return line;
}

const char* row_kind_letters(int32_t k) {
    // The letters stand in the order of the row kind codes, starting at ROW_KIND_MINIMIZE; a new
    // kind needs its letters at the matching place. For a code outside the range the null result
    // makes the caller print the number instead.
    static const char* const letters[] = {"MN", "GT", "EQ", "LT", "MX", "VT", "ST"};
    return (k >= ROW_KIND_MINIMIZE && k <= ROW_KIND_OUTPUT) ? letters[k - ROW_KIND_MINIMIZE] : nullptr;
}

const char* link_object_text(int32_t o) {
    // Called for object codes below 1, which name a solver result and not an object of the model.
    // A code without a text gives null, and the caller then writes no line for it.
    switch (o) {
    case LINK_OBJECT_STATUS: return "                @STATUS()";
    case LINK_OBJECT_ITERS: return "                @ITERS()";
    case LINK_OBJECT_TIME: return "                @TIME()";
    case LINK_OBJECT_OBJBND: return "                @OBJBND()";
    case LINK_OBJECT_VERSION: return "                @VERSION()";
    default: return nullptr;
    }
}

// How a listing ends early.
enum class Stop { None, Halt, BadList };

// Calls PRINTB itself, because the caller returns right afterwards and does not reach the call at
// the end of the listing.
void halt_translation(PRXTYPE& st) {
    put_free(st, "*** HALTING TRANSLATION DUE TO ERROR ***");
    host().PRINTB();
}

void bad_list(PRXTYPE& st) { put_free(st, " ********* I LIST BAD **********"); }

}  // namespace

// Walks the code from first to last, one instruction per turn: it checks the position, the opcode,
// the listing form and the length, in that order, before it reads an operand. The form then
// selects the layout of the line. An instruction that starts at or before last is listed whole,
// and a first beyond last lists nothing but still calls PRINTB. The function returns no status, so
// a caller cannot tell a listing that ended early from a complete one.
void TRANSLATE_ILIST(WORKWORD* work, PRXTYPE& st, const BLOCK_HANDLE& h, int32_t first, int32_t last) {
    int32_t p = first;
    while (p <= last) {
        // The block may move while lines are written (nothing here allocates,
        // but the address is cheap to look up again).
        const int32_t* code = CODE_BLOCK(work, st, h);
        const int32_t limit = CODE_BLOCK_WORDS(st, h);
        if (code == nullptr || p < 1 || p > limit) {
            bad_list(st);
            return;
        }
        const int32_t c = CODE_WORD(code, p);
        // This must come before the table lookup below, which uses the opcode as an index and has
        // no check of its own.
        if (!ILIST_OPCODE_VALID(c)) {
            ERRMSH(work, st, ERR_OPTIMIZER_FAILURE);
            return;
        }
        const ListingForm form = ILIST_LISTING_FORM[c - ILIST_FIRST_OPCODE];
        if (form == ListingForm::Reject) {
            ERRMSH(work, st, ERR_OPTIMIZER_FAILURE);
            return;
        }
        // The length covers the operands, including inline reals of NWREAL words and texts. Once
        // it is known to fit within limit, the forms below can read their operand words without
        // testing each position.
        const int32_t words = INSTRUCTION_WORDS(code, p, limit, st.NWREAL);
        if (words < 1) {
            // Its operands would run past the end of the block.
            bad_list(st);
            return;
        }
        // An instruction of one word has no operand; w1 is then 0, so the word read is not the
        // opcode of the next instruction.
        const int32_t w1 = (words >= 2) ? CODE_WORD(code, p + 1) : 0;
        FmtLine line = head(p, c);
        switch (form) {
        case ListingForm::None: put(st, line); break;
        case ListingForm::IntegerI8: put(st, line.I(w1, 8)); break;
        case ListingForm::IntegerI6:
            // NOP ) shows the position of its operand word.
            put(st, head(p + 1, c).I(w1, 6));
            break;
        case ListingForm::IntegerI10: put(st, line.I(w1, 10)); break;
        case ListingForm::RowName: put(st, line.X(3).A(name_of(work, st, st.RNAMEH, w1))); break;
        case ListingForm::RowKind:
            if (const char* letters = row_kind_letters(w1)) {
                put(st, line.X(9).text(letters));
            } else {
                // An unknown kind is shown by its number and the listing goes on, unlike an
                // invalid opcode, which ends it.
                put(st, line.text("   *****> ").I(w1, 6));
            }
            break;
        // The operand is a real stored in the code itself, so it is read from its position; w1
        // holds bits of it and means nothing as an integer.
        case ListingForm::Real: put(st, line.E(CODE_INLINE_REAL(st, code, p + 1), 20, 8)); break;
        case ListingForm::Variable:
            if (w1 < 1) {
                halt_translation(st);
                return;
            }
            put(st, line.X(3).A(name_of(work, st, st.SCLNAMEH, w1)));
            break;
        case ListingForm::Attribute: {
            // The first operand is the attribute's place within its set, the second the set.
            const int32_t s = CODE_WORD(code, p + 2);
            if (s < 1) {
                bad_list(st);
                return;
            }
            // SETATTRH holds the number of the set's first attribute. If that is 5, place 2 is
            // attribute 5 + 2 - 1 = 6.
            const int32_t a = table_int(work, st, st.SETATTRH, s) + w1 - 1;
            put(st, line.X(3).A(attribute_name(work, st, a)));
            break;
        }
        case ListingForm::Set: put(st, line.X(3).A(set_name(work, st, w1))); break;
        case ListingForm::Set32:
            // A set number below 1 is accepted in this form and shown as unknown, where the
            // Variable and Submodel forms halt.
            if (w1 < 1) {
                put(st, line.text("   <UNKNOWN=0>"));
            } else {
                const std::string name = set_name(work, st, w1);
                put(st, line.X(3).A(std::string_view(name).substr(0, 32)));
            }
            break;
        case ListingForm::TextLength: put(st, line.X(3).I(w1, 10)); break;
        case ListingForm::Submodels:
            put(st, line);
            // w1 is the count and the submodel numbers follow it. With p = 10 and w1 = 2 they are
            // at 12 and 13.
            for (int32_t k = 1; k <= w1; ++k) {
                put(st, FmtLine().X(20).A(name_of(work, st, st.SUBMNAMEH, CODE_WORD(code, p + 1 + k))));
            }
            break;
        case ListingForm::DataLink: {
            const int32_t d = w1;
            const int32_t l = CODE_WORD(code, p + 2);
            const int32_t r = CODE_WORD(code, p + 3);
            // Any other direction code leaves the word out and the listing continues.
            const char* direction = d == LINK_DIRECTION_INPUT ? "INPUT" : d == LINK_DIRECTION_OUTPUT ? "OUTPUT" : "";
            put(st, line.A(direction, 8).text("   LHS=").I(l, 8).text("   RHS=").I(r, 8));
            // The object pairs (only an output instruction has them).
            for (int32_t q = p + 4; q < p + words; q += 2) {
                // Pairs fill the instruction from its fifth word to its end: with p = 10 and 8
                // words they start at 14 and 16. An instruction of four words has none. The second
                // word of a pair is shown only for a real object, one numbered 1 or more.
                const int32_t o = CODE_WORD(code, q);
                if (o >= 1) {
                    put(st, ListLine().text("                OBJ=").integer(o).text(" MOD=").integer(CODE_WORD(code, q + 1)));
                } else if (const char* text = link_object_text(o)) {
                    put_free(st, text);
                }
            }
            break;
        }
        case ListingForm::RankList:
            put(st, line);
            for (int32_t k = 1; k <= w1; ++k) {
                // Each entry is an object and its kind, after the count in w1: with p = 10, entry
                // 1 is at 12 and 13, entry 2 at 14 and 15.
                const int32_t o = CODE_WORD(code, p + 2 * k);
                const int32_t kind = CODE_WORD(code, p + 2 * k + 1);
                // The sign of kind carries the ranking direction and its size the type of object,
                // so the sign has to be removed before the comparison. A negative kind adds the
                // line for decreasing order.
                const bool attribute = std::abs(kind) == RANK_KIND_ATTRIBUTE;
                put_free(st, std::string(20, ' ') + (attribute ? attribute_name(work, st, o) : set_name(work, st, o)));
                if (kind < 0) put_free(st, "                      (DECREASING)");
            }
            break;
        case ListingForm::AttributeLine:
            put(st, line);
            put(st, FmtLine().X(20).A(attribute_name(work, st, w1)));
            break;
        case ListingForm::SetLine:
            put(st, line);
            put(st, FmtLine().X(20).A(set_name(work, st, w1)));
            break;
        case ListingForm::Submodel:
            if (w1 < 1) {
                halt_translation(st);
                return;
            }
            put(st, line.X(3).A(name_of(work, st, st.SUBMNAMEH, w1)));
            break;
        case ListingForm::SetRange: {
            // ITERATESET shows the position of its operand word.
            put(st, head(p + 1, c).X(3).A(set_name(work, st, w1)));
            int32_t text_words = 0;
            // The first text reports how many words it takes up, and only that tells where the
            // second begins, so the two reads cannot change places. With p = 10 and 3 words for
            // the first text, the second starts at 15.
            const std::string first_member = CODE_INLINE_TEXT(code, p + 2, &text_words);
            const std::string last_member = CODE_INLINE_TEXT(code, p + 2 + text_words);
            put(st, FmtLine().text("                 STRING 1: ").A(first_member));
            put(st, FmtLine().text("                 STRING 2: ").A(last_member));
            break;
        }
        case ListingForm::Reject: break;  // handled above
        }
        // words is at least 1 here, so the loop moves forward with each turn and ends.
        p += words;
    }
    host().PRINTB();
}

// ---- DUMP_SUBMODEL ----

namespace {

// A titled code range: blank line, 4X title number, 4X dashes, the listing.
void list_code_range(WORKWORD* work, PRXTYPE& st, std::string_view title, int32_t number, int32_t ndashes,
                     const BLOCK_HANDLE& h, int32_t first, int32_t last) {
    // Since TRANSLATE_ILIST gives no status back, a range whose listing stops early does not keep
    // the caller from going on to the next one.
    blank_lines(st, 1);
    put(st, FmtLine().X(4).text(title).I(number, 7));
    put(st, FmtLine().X(4).text(dashes(ndashes)));
    TRANSLATE_ILIST(work, st, h, first, last);
}

}  // namespace

// Writes five parts, each left out when its table is empty. The code ranges come from tables of
// start positions with one closing entry: range k runs from entry k to one before entry k + 1, so
// the last range needs the entry after it.
void DUMP_SUBMODEL(WORKWORD* work, PRXTYPE& st) {
    // 1. the compiled statements
    for (int32_t k = 1; k <= st.NUMEXP; ++k) {
        // Entries of STMTH can be negative, and the position is the size of the number, so the
        // sign is dropped at both ends. Entries -1 and 9 give the range 1 to 8. If the closing
        // entry is missing it reads as 0, to becomes -1, and nothing is listed under the heading.
        const int32_t from = std::abs(table_int(work, st, st.STMTH, k));
        const int32_t to = std::abs(table_int(work, st, st.STMTH, k + 1)) - 1;
        list_code_range(work, st, "EXPRESSION:", k, 18, st.ILISTH, from, to);
    }
    if (st.NUMEXP >= 1) blank_lines(st, 1);

    // 2. the membership conditions of the sets
    if (st.SETCONDBEGH > 0 && table_int(work, st, st.SETCONDBEGH, st.NSETS + 1) > 1) {
        for (int32_t s = 1; s <= st.NSETS; ++s) {
            // Equal starts mean that the set has no condition, and it then gets no heading either.
            // Starts count from 1, which is why a closing entry of 1 means that no set has a
            // condition and the whole part is skipped.
            const int32_t from = table_int(work, st, st.SETCONDBEGH, s);
            const int32_t next = table_int(work, st, st.SETCONDBEGH, s + 1);
            if (next > from) list_code_range(work, st, "SET CONDITION ON SET:", s, 18, st.SETCONDH, from, next - 1);
        }
    }

    // 3. the submodel table
    if (st.NSUBMODELS >= 1) {
        blank_lines(st, 1);
        put_free(st, "SUBMODEL:                               EXPRESSION POINTERS:");
        for (int32_t i = 1; i <= st.NSUBMODELS; ++i) {
            // The name is brought to a fixed width so that the two pointers stay in column.
            // SUBMRANGEH keeps two entries per submodel: submodel 2 has entries 3 and 4.
            ListLine line;
            line.text("   " + fmt_A(name_of(work, st, st.SUBMNAMEH, i), 32))
                .integer(table_int(work, st, st.SUBMRANGEH, 2 * i - 1))
                .integer(table_int(work, st, st.SUBMRANGEH, 2 * i));
            put(st, line);
        }
    }

    // 4. the DATA-section write programs
    for (int32_t i = 1; i <= st.NOUTPROG; ++i) {
        // Same scheme of starts as for the set conditions; a write program without instructions is
        // passed over.
        const int32_t from = table_int(work, st, st.OUTPROGBEGH, i);
        const int32_t next = table_int(work, st, st.OUTPROGBEGH, i + 1);
        if (next > from) list_code_range(work, st, "@WRITE() INS LIST:", i, 18, st.OUTPROGH, from, next - 1);
    }

    // 5. the positive-definite matrix declarations
    if (st.NPOSD >= 1) {
        blank_lines(st, 1);
        put(st, FmtLine().X(4).text("POSD MATRICES:").I(st.NPOSD, 7));
        put(st, FmtLine().X(4).text(dashes(21)));
        for (int32_t k = 1; k <= st.NPOSD; ++k) {
            // POSDH holds attribute numbers, so each matrix is listed by the name of its
            // attribute.
            put_free(st, "        " + attribute_name(work, st, table_int(work, st, st.POSDH, k)));
        }
    }
}

// ---- DUMP_PROCEDURES ----

void DUMP_PROCEDURES(WORKWORD* work, PRXTYPE& st) {
    // Without procedures not even the heading is written.
    if (st.NPROCS == 0) return;
    blank_lines(st, 2);
    put(st, FmtLine().text("    PROC COUNT=").I(st.NPROCS, 6).text(" MAX PROCS =").I(st.MAXPROCS, 8));
    blank_lines(st, 1);
    put(st, ListLine().text("   PROC ID   NAME/ARGS       ").text("  ARGS").text("   INS PTR"));
    for (int32_t p = 1; p <= st.NPROCS; ++p) {
        FmtLine line;
        // The last number is the position from PROCBEGH, the place to look for the procedure in an
        // instruction listing.
        line.I(p, 11)
            .X(3)
            .A(name_of(work, st, st.PROCNAMEH, p), 16)
            .I(table_int(work, st, st.PROCNPARH, p), 6)
            .I(table_int(work, st, st.PROCBEGH, p), 10);
        put(st, line);
        // The parameter names belong to the procedure being compiled only and
        // are gone once its ENDPROCEDURE is compiled, so no parameter lines
        // follow.
    }
    blank_lines(st, 2);
}

// ---- DUMP_DERIVED_SETS ----

void DUMP_DERIVED_SETS(WORKWORD* work, PRXTYPE& st) {
    // A model without sets writes nothing at all, so its attribute and variable counts are not
    // listed here either.
    if (st.NSETS == 0) return;
    const int32_t nsets = st.NSETS;

    // 1. counts
    blank_lines(st, 2);
    put(st, FmtLine().text("    SETS=").I(nsets, 6).text(" ATTRIBUTES=").I(st.NATTRS, 6).text(" VARS =").I(st.NVARS, 8));

    // 2. member-hash statistics
    blank_lines(st, 1);
    put(st, FmtLine()
                .text("    SET COLLISIONS=")
                .I(st.SETHCOLL, 10)
                .text(" LOOKUPS=")
                .I(st.SETHLOOK, 12)
                .text(" SET REHASHES=")
                .I(st.SETHGROW, 6));

    // 3. the set table
    blank_lines(st, 1);
    put_line(st, std::string("                     PTR TO      ") + "PTR TO      NO. OF   START OF  START OF");
    put_line(st, std::string("    INDEX  SET NAME  INDEX STUB  ") + "ATTR STUB   ENTRIES  INDX ENT  ATTR ENT");
    // After the set name, the names in parentheses head the values of SETIXBEGH, SETATTRH,
    // SETCARDH, SETELEMH, SETVARH and SETI4H, in this order. Keep it in step with the row built
    // below.
    put(st, FmtLine()
                .X(11)
                .text("(KSNAME)")
                .X(2)
                .text("(LXSTUB)")
                .X(4)
                .text("(LASTUB)")
                .X(4)
                .text("(IHSMNMEMS)")
                .X(1)
                .text("(INXNTR)")
                .X(2)
                .text("(INANTR)")
                .X(2)
                .text("(ITSDNS)"));
    put(st, FmtLine().X(4).text(dashes(78)));
    for (int32_t s = 1; s <= nsets; ++s) {
        FmtLine line;
        line.I(s, 8)
            .text(")")
            .X(3)
            .A(set_name(work, st, s), 8)
            .I(table_int(work, st, st.SETIXBEGH, s), 8)
            .I(table_int(work, st, st.SETATTRH, s), 12)
            .I(table_int(work, st, st.SETCARDH, s), 10)
            .I(table_int(work, st, st.SETELEMH, s), 10)
            .I(table_int(work, st, st.SETVARH, s), 10)
            .I(table_int(work, st, st.SETI4H, s), 10);
        put(st, line);
    }
    // The closing entries of the two start tables, needed to read the extent of the last set. The
    // dashes take 3 columns and the first number 13, together the 16 that a name and its number
    // fill in the rows above, so the columns stay in line.
    put(st, FmtLine()
                .I(nsets + 1, 8)
                .text(")")
                .X(3)
                .text("---")
                .I(table_int(work, st, st.SETIXBEGH, nsets + 1), 13)
                .I(table_int(work, st, st.SETATTRH, nsets + 1), 12));

    // The number of index sets of set s, from two neighbouring starts: starts 4 and 6 give 2. A
    // primitive set has 0, and the two parts below use this to tell the kinds of set apart.
    auto dimension = [&](int32_t s) {
        return table_int(work, st, st.SETIXBEGH, s + 1) - table_int(work, st, st.SETIXBEGH, s);
    };

    // 4. the members of the primitive sets
    blank_lines(st, 1);
    put_line(st, "    SET        PRIM SET ELEMENTS");
    put(st, FmtLine().X(4).text("(KSNAME)").X(3).text("(KPNAME)"));
    put(st, FmtLine().X(4).text(dashes(28)));
    for (int32_t s = 1; s <= nsets; ++s) {
        const int32_t card = table_int(work, st, st.SETCARDH, s);
        // Derived sets are left for the next part. A primitive set without members is skipped
        // before its name is written.
        if (dimension(s) != 0 || card < 1) continue;
        put(st, FmtLine().X(4).A(set_name(work, st, s)));
        // The members of a set have consecutive entries in ELEMNAMEH: with first = 11, member 3 is
        // entry 13.
        const int32_t first = table_int(work, st, st.SETELEMH, s);
        for (int32_t j = 1; j <= card; ++j) {
            put(st, FmtLine().X(15).A(name_of(work, st, st.ELEMNAMEH, first + j - 1)));
        }
    }

    // 5. the member tuples of the derived sets
    blank_lines(st, 1);
    put_free(st, "    DERIVED SET ELEMENTS (IHSMLIST)");
    put_free(st, "    " + dashes(31));
    for (int32_t s = 1; s <= nsets; ++s) {
        const int32_t n = dimension(s);
        if (n == 0) continue;
        put_free(st, "    " + set_name(work, st, s));
        // A dense set lists no tuples: its members follow from its index sets
        // and it has no tuple block.
        const BLOCK_HANDLE tuples = table_int(work, st, st.SETTUPH, s);
        // One entry for each member and index set: 3 members over 2 index sets give 6. Negative
        // values from a damaged table are raised to 0 first, since two of them would multiply to a
        // positive count, and the product is formed in 64 bits against overflow.
        const int64_t count = static_cast<int64_t>(std::max(0, table_int(work, st, st.SETCARDH, s))) * std::max(0, n);
        // The block's own size limits the lines, so a count larger than the block does not fill
        // the listing with zeros, and a set without a tuple block shows just its name.
        const int64_t shown = std::min<int64_t>(count, CODE_BLOCK_WORDS(st, tuples));
        for (int32_t i = 1; i <= shown; ++i) {
            put(st, FmtLine().I(i, 8).text(")").I(table_int(work, st, tuples, i), 8));
        }
    }

    // 6. the index-set list
    blank_lines(st, 1);
    put_line(st, "    INDEX STUB LIST:");
    put_line(st, "    INDEX     ID OF SET");
    put(st, FmtLine().X(14).text("(NDXSTB)"));
    put(st, FmtLine().X(4).text(dashes(19)));
    // The closing start is one past the last index position of all sets, so a value of 5 means 4
    // positions. If it is missing the result is -1 and no line follows.
    const int32_t nindex = table_int(work, st, st.SETIXBEGH, nsets + 1) - 1;
    for (int32_t i = 1; i <= nindex; ++i) {
        // The number in front is what the (LXSTUB) column of the set table refers to: a set's
        // index sets begin at that line.
        put(st, FmtLine().I(i, 8).text(")").I(table_int(work, st, st.IXSETLSTH, i), 14));
    }

    // 7. the attribute table
    blank_lines(st, 1);
    put_line(st, "    ATTRIBUTE STUB LIST:");
    put_line(st, "    INDEX   NAME     ID OF OWNER");
    put(st, FmtLine().X(12).text("(KANAME)").X(4).text("(IDOWNR)"));
    put(st, FmtLine().X(4).text(dashes(28)));
    // Attributes are numbered across all sets, and the (LASTUB) column of the set table points to
    // these numbers. The owner is given as a set number, to be looked up in that table.
    for (int32_t a = 1; a <= st.NATTRS; ++a) {
        put(st, FmtLine()
                    .I(a, 8)
                    .text(")")
                    .X(3)
                    .A(attribute_name(work, st, a), 8)
                    .I(table_int(work, st, st.ATTRSETH, a), 12));
    }

    // 8.
    blank_lines(st, 1);
}

// Lists the instructions from first up to NUMINS, the end of the code so far, and with with_sets
// puts the set tables before them, so that set numbers in the code can be looked up.
void LIST_CALC_SECTION(WORKWORD* work, PRXTYPE& st, int32_t first, bool with_sets) {
    if (with_sets) DUMP_DERIVED_SETS(work, st);
    blank_lines(st, 1);
    put_free(st, " CALC/PROC SECTION I-LIST:");
    TRANSLATE_ILIST(work, st, st.ILISTH, first, st.NUMINS);
    blank_lines(st, 1);
}
