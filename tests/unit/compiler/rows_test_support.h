// Shared set-up for the row and declaration tests: the grammar engine with
// a small model's tables filled in directly (scalar variables, sets with
// their index sets, attributes over them), the listing of the compiled words,
// and a compiler context for calling one action by itself.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/compiler/actions.h"
#include "engine/compiler/listings.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/name_lookup.h"
#include "engine/kernel/name_tables.h"
#include "tests/unit/compiler/grammar_test_support.h"
#include "tests/unit/kernel/capture.h"

class RowsEngine : public GrammarEngine {
protected:
    // ---- model tables ----

    // A set over the given primitive index sets (none: a primitive set), with
    // attributes named as given. Call tables() once all sets are declared.
    int32_t add_set(const std::string& n, const std::vector<int32_t>& index_sets = {},
                    const std::vector<std::string>& attributes = {}) {
        auto& s = st();
        const int32_t set = add_name(s.SETNAMEH, s.NSETS, s.MAXSETS, s.SETHASHH, s.SETHASHSZ, n);
        SetDecl d{index_sets, {}};
        for (const auto& a : attributes)
            d.attributes.push_back(add_name(s.ATTRNAMEH, s.NATTRS, s.MAXATTRS, s.ATTRHASHH, s.ATTRHASHSZ, a));
        sets_.push_back(d);
        return set;
    }

    // Writes the per-set tables of the sets declared: SETIXBEGH and IXSETLSTH
    // (index sets), SETATTRH and ATTRSETH (attributes), SETCARDH (members).
    void tables() {
        auto& s = st();
        const int32_t n = static_cast<int32_t>(sets_.size());
        const int32_t entries = std::max(s.MAXSETS, n) + 1;
        std::vector<int32_t> ixbeg(entries, 1), attrbeg(entries, 1), card(entries, 3), ixlist, owner;
        int32_t next_ix = 1, next_attr = 1;
        for (int32_t k = 0; k < n; ++k) {
            ixbeg[k] = next_ix;
            attrbeg[k] = next_attr;
            for (int32_t p : sets_[k].index_sets) ixlist.push_back(p), ++next_ix;
            for (size_t a = 0; a < sets_[k].attributes.size(); ++a) owner.push_back(k + 1), ++next_attr;
        }
        for (int32_t k = n; k < entries; ++k) ixbeg[k] = next_ix, attrbeg[k] = next_attr;
        int_table(s.SETIXBEGH, ixbeg);
        int_table(s.SETATTRH, attrbeg);
        int_table(s.SETCARDH, card);
        int_table(s.IXSETLSTH, ixlist);
        s.NIXSETLST = s.MAXIXSETLST = static_cast<int32_t>(ixlist.size());
        int_table(s.ATTRSETH, owner);
    }

    // ---- results ----

    // The listing of I-list words from..NUMINS.
    std::vector<std::string> listing(int32_t from = 1) { return ilist_listing(work(), st(), from); }

    // The opcodes of the instructions in words from..NUMINS, in order.
    std::vector<int32_t> opcodes(int32_t from = 1) {
        std::vector<int32_t> ops;
        const int32_t* code = CODE_BLOCK(work(), st(), st().ILISTH);
        for (int32_t p = from; p <= st().NUMINS;) {
            const int32_t n = INSTRUCTION_WORDS(code, p, st().NUMINS, st().NWREAL);
            if (n <= 0) {
                ADD_FAILURE() << "no instruction at " << p;
                break;
            }
            ops.push_back(CODE_WORD(code, p));
            p += n;
        }
        return ops;
    }
    // The first operand word of every instruction with the opcode.
    std::vector<int32_t> operands_of(int32_t opcode) {
        std::vector<int32_t> values;
        const int32_t* code = CODE_BLOCK(work(), st(), st().ILISTH);
        for (int32_t p = 1; p <= st().NUMINS;) {
            const int32_t n = INSTRUCTION_WORDS(code, p, st().NUMINS, st().NWREAL);
            if (n <= 0) break;
            if (CODE_WORD(code, p) == opcode && n >= 2) values.push_back(CODE_WORD(code, p + 1));
            p += n;
        }
        return values;
    }

    // Compiles one statement (SRCBUF := the lines) from the statement start.
    Call statement(const std::vector<std::string>& lines, int32_t first_line = 1,
                   int32_t from_state = STATEMENT_START_STATE) {
        source(lines, first_line);
        return compile(from_state);
    }

private:
    struct SetDecl {
        std::vector<int32_t> index_sets;
        std::vector<int32_t> attributes;
    };
    std::vector<SetDecl> sets_;
};

// A compiler context of a call in progress, for running one action by itself.
struct ActionCall {
    int32_t istate = STATEMENT_START_STATE, errpos = 0, section = 0, procno = 0, insubmodel = 0;
    int32_t threadsafe = 1, status = 0;
    CompileContext cx;
    ActionCall(WORKWORD* work, PRXTYPE& st)
        : cx(work, st, istate, errpos, section, procno, insubmodel, 0, threadsafe, status) {}
};

// The words a statement's compiled frame starts with: BEGROW and the line.
inline Words statement_head(int32_t line = 1) {
    Words w;
    w.op(OP_BEGROW).op(OP_LINEMARK, line);
    return w;
}

// The words of a declaration statement on line 1 whose arguments are the
// constants 1..arguments: the arguments, the declaration's opcode and the
// end of the declaration row.
inline Words declaration_words(int32_t arguments, int32_t opcode) {
    Words w = statement_head(1);
    for (int32_t k = 1; k <= arguments; ++k) w.pushn(k);
    w.op(opcode).op(OP_ENDROW, ROW_KIND_DECLARATION);
    return w;
}
