// Shared set-up for the symbol reader and statement compiler tests: a fresh
// engine whose compile source buffer holds given lines exactly as the source
// reader lays them out (a line marker, a blank, the line's characters), with
// the model text used up so that nothing is refilled.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/compiler/ilist.h"
#include "engine/compiler/state_machine.h"
#include "engine/compiler/symbol_reader.h"
#include "engine/kernel/prxtype.h"
#include "engine/kernel/scanner.h"
#include "tests/unit/compiler/engine_test_support.h"

// SRCBUF := the lines, numbered from first_line, each as the source reader
// lays it out; the model text counts as used up, so nothing is refilled.
inline void load_source_lines(PRXTYPE& st, const std::vector<std::string>& lines, int32_t first_line = 1) {
    std::string buf;
    int32_t n = first_line;
    for (const auto& l : lines) {
        char marker[6];
        marker[0] = TXTSENTINEL;
        WRITE_INT_BYTES(n++, marker + 1);
        marker[5] = TXTSENTINEL;
        buf.append(marker, 6);
        buf += ' ';
        buf += l;
    }
    ASSERT_LT(buf.size(), static_cast<size_t>(SRCBUF_LEN));
    std::memcpy(st.SRCBUF, buf.data(), buf.size());
    st.SRCBUFLEN = static_cast<int32_t>(buf.size());
    st.BUFFPTR = 0;
    st.CURLINE = 0;
    st.MODPTR = 1;  // beyond the (empty) model text: no refill
}

class GrammarEngine : public CompilerEngine {
protected:
    void SetUp() override { start(1 << 18); }

    // SRCBUF := the lines, numbered from first_line.
    void source(const std::vector<std::string>& lines, int32_t first_line = 1) {
        load_source_lines(st(), lines, first_line);
    }

    // One GETSYM over the given token codes.
    struct Read {
        int32_t ndxkod;
        int32_t token_start;
        int32_t status;
    };
    Read read(const std::vector<int16_t>& list, int32_t data_context = 0) {
        Read r{};
        int32_t modptr = st().MODPTR;
        GETSYM(work(), st(), nullptr, modptr, 0, KEYWORD_TABLE(), list.data(),
               static_cast<int32_t>(list.size()), r.ndxkod, value_, TOK_END, r.token_start, data_context,
               r.status);
        st().MODPTR = modptr;
        return r;
    }
    const SymbolValue& value() const { return value_; }
    std::string name() const { return std::string(value_.name, value_.name_length); }
    std::string text() const { return std::string(value_.text, value_.text_length); }

    // ---- the statement compiler ----

    struct Call {
        int32_t istate;
        int32_t errpos;
        int32_t section;
        int32_t threadsafe;
        int32_t status;
    };
    // One call of COMPILE_STATEMENTS from the given state.
    Call compile(int32_t istate) {
        Call c{istate, 0, 0, 0, 0};
        int32_t procno = 0, insubmodel = 0;
        COMPILE_STATEMENTS(work(), st(), c.istate, c.errpos, c.section, procno, insubmodel, 0, c.threadsafe,
                           c.status);
        return c;
    }
    // The message the compile driver reports for a compile status.
    static int32_t message(const Call& c) { return c.status + COMPILE_STATUS_OFFSET; }

private:
    SymbolValue value_;
};

// Builds expected I-list words.
class Words {
public:
    Words& op(int32_t opcode) {
        w_.push_back(opcode);
        return *this;
    }
    Words& op(int32_t opcode, int32_t operand) {
        w_.push_back(opcode);
        w_.push_back(operand);
        return *this;
    }
    Words& pushn(double v) {
        int32_t parts[2];
        std::memcpy(parts, &v, sizeof v);
        w_.push_back(OP_PUSHN);
        w_.push_back(parts[0]);
        w_.push_back(parts[1]);
        return *this;
    }
    operator std::vector<int32_t>() const { return w_; }

private:
    std::vector<int32_t> w_;
};

// The words of PUSH STR and an inline text.
inline Words& push_str(Words& w, const std::string& text) {
    w.op(OP_PUSH_STR, static_cast<int32_t>(text.size()));
    for (size_t k = 0; k < text.size(); k += 4) {
        int32_t word = 0;
        std::memcpy(&word, text.data() + k, std::min<size_t>(4, text.size() - k));
        w.op(word);
    }
    return w;
}
