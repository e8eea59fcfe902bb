// ERRMSH: the numbered error messages. A message block is a code header, the
// lines of the message (texts from the catalogue with the message arguments
// of the state record inserted), an optional picture of where the error lies
// and a closing blank line. The block goes to the terminal unit and, while
// output is diverted, once more to the current output unit.
#include "engine/kernel/errors.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/kernel/console.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/engine_hooks.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/format.h"
#include "engine/kernel/host.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/message_catalogue.h"
#include "engine/kernel/model_text.h"
#include "engine/kernel/name_tables.h"
#include "engine/kernel/number_fields.h"
#include "engine/kernel/object_names.h"
#include "engine/kernel/parameters.h"
#include "engine/kernel/text_utils.h"

namespace {

constexpr int32_t MESSAGE_LINE_MAX = 1000;  // a message line's private buffer
constexpr int32_t UNEXPECTED_TEXT = -1;     // catalogue entries of the two
constexpr int32_t OPTIMIZER_TEXT = -2;      // texts without a number of their own

bool once_only(int32_t code) {
    return code == ERR_USER_INTERRUPT || code == ERR_TIME_LIMIT_EXCEEDED ||
           code == ERR_ITERATION_LIMIT_EXCEEDED || code == ERR_INTERNAL_SOLVER_ERROR;
}

// Writes one line (cut to the private buffer's size) to unit.
void put_line(PRXTYPE& st, UNIT unit, const std::string& s) {
    char buf[MESSAGE_LINE_MAX + 1];
    int32_t n = static_cast<int32_t>(std::min<size_t>(s.size(), MESSAGE_LINE_MAX));
    std::memcpy(buf, s.data(), static_cast<size_t>(n));
    buf[n] = '\0';
    if (n == 0) {
        buf[0] = ' ';
        buf[1] = '\0';
        n = 1;
    }
    WRITE_LINE(st, unit, buf, n);
}

void blank_line(PRXTYPE& st, UNIT unit) { WRITE_BLANK_LINES(st, unit, 1); }

// A text field up to its terminator (all of it when it has none).
std::string field_text(const char* field, int32_t size) {
    return std::string(field, strnlen(field, static_cast<size_t>(size)));
}

// The block being written: the call's work array, state, unit and code.
struct Block {
    WORKWORD* work;
    PRXTYPE& st;
    UNIT unit;
    int32_t code;
};

int32_t int_field(const Block& b, MessageField f, int32_t constant) {
    const PRXTYPE& st = b.st;
    switch (f) {
        case F_CONST: return constant;
        case F_ERRIA1: return st.ERRIA1;
        case F_ERRIA2: return st.ERRIA2;
        case F_ERRIA3: return st.ERRIA3;
        case F_ERRIA4: return st.ERRIA4;
        case F_MODLINES: return st.MODLINES;
        case F_TXTWIDTH: return st.TXTWIDTH;
        case F_NAMELEN: return NAMELEN;
        case F_INTBIG: return INTBIG;
        case F_ERRLINE: return st.ERRLINE;
        default: return 0;
    }
}

double real_field(const Block& b, MessageField f, int32_t constant) {
    switch (f) {
        case F_ERRRA1: return b.st.ERRRA1;
        case F_ERRRA2: return b.st.ERRRA2;
        case F_ERRRA3: return b.st.ERRRA3;
        default: return int_field(b, f, constant);
    }
}

std::string text_field(const Block& b, MessageField f) {
    if (f == F_ERRTXT) return field_text(b.st.ERRTXT, sizeof b.st.ERRTXT);
    if (f == F_ERRTXT2) return field_text(b.st.ERRTXT2, sizeof b.st.ERRTXT2);
    return std::string();
}

// The character limit of an item, -1 for none.
int32_t item_limit(const Block& b, const MessageItem& it) {
    switch (it.limit) {
        case LIM_CONST: return it.width;
        case LIM_TXTWIDTH_MINUS: return std::max(0, b.st.TXTWIDTH - it.width);
        case LIM_MIN_ERRIA3: return std::max(0, std::min(b.st.ERRIA3, it.width));
        default: return -1;
    }
}

std::string cut(std::string s, int32_t limit) {
    if (limit >= 0 && static_cast<int32_t>(s.size()) > limit) s.resize(static_cast<size_t>(limit));
    return s;
}

// Entry k of a name block without its trailing blanks; empty when the block
// or the entry does not exist.
std::string block_name(const Block& b, NameBlock which, int32_t k) {
    if (!b.work) return std::string();
    int32_t count = 0;
    const void* addr = OBJECT_NAME_BLOCK(b.work, b.st, which, count);
    if (!addr || k < 1 || k > count) return std::string();
    char buf[NAMELEN + 1];
    int32_t len = 0;
    GET_PACKED_NAME(addr, k, NAMELEN, buf, len);
    return std::string(buf, static_cast<size_t>(std::max(0, len)));
}

std::string printable_name(const Block& b, bool row, int32_t k, int32_t limit) {
    char buf[MESSAGE_LINE_MAX + 1];
    int32_t len = MESSAGE_LINE_MAX;
    if (limit >= 0 && limit < len) len = limit;
    if (len <= 0 || !b.work) return std::string();
    if (row)
        ROW_NAME(b.work, b.st, k, buf, len);
    else
        VARIABLE_NAME(b.work, b.st, k, buf, len);
    len = std::clamp(len, 0, MESSAGE_LINE_MAX);
    while (len > 0 && buf[len - 1] == ' ') --len;
    return cut(std::string(buf, static_cast<size_t>(len)), limit);
}

// The 24-position general real form: fixed notation and five blanks when the
// magnitude suits it, else exponent notation with a three-digit exponent.
std::string real_text(double v) { return fmt_G(v, 24, 15, 3); }

std::string item_text(const Block& b, const MessageItem& it) {
    PRXTYPE& st = b.st;
    int32_t limit = item_limit(b, it);
    switch (it.kind) {
        case IT_LITERAL: return it.text;
        case IT_INT: return fmt_I(int_field(b, it.field, it.constant), it.width);
        case IT_TEXT: return cut(text_field(b, it.field), limit);
        case IT_REAL: return real_text(real_field(b, it.field, it.constant));
        case IT_G16: {
            char buf[64];
            FORMAT_REAL_16G(real_field(b, it.field, it.constant), buf);
            return buf;
        }
        case IT_F24: {
            char buf[32];
            int32_t len = 0;
            REAL_TO_FIELD24(st, real_field(b, it.field, it.constant), buf, len);
            len = std::clamp(len, 0, 24);
            return std::string(buf + 24 - len, static_cast<size_t>(len));
        }
        case IT_SETNAME: return block_name(b, NameBlock::Sets, int_field(b, it.field, it.constant));
        case IT_ATTRNAME:
            return block_name(b, NameBlock::Attributes, int_field(b, it.field, it.constant));
        case IT_RNAME: return block_name(b, NameBlock::RowNames, int_field(b, it.field, it.constant));
        case IT_MEMBER: return block_name(b, NameBlock::Members, int_field(b, it.field, it.constant));
        case IT_SOSNAME:
            return block_name(b, NameBlock::SosLabels, int_field(b, it.field, it.constant));
        case IT_CCPNAME:
            return block_name(b, NameBlock::ChanceSets, int_field(b, it.field, it.constant));
        case IT_ROWNAME: return printable_name(b, true, int_field(b, it.field, it.constant), limit);
        case IT_VARNAME: return printable_name(b, false, int_field(b, it.field, it.constant), limit);
        case IT_PINF: {
            // F12.4 cannot hold the engine's infinity: fall back to exponent
            // notation in the same 12 positions.
            std::string s = fmt_F(st.PINF, 12, 4);
            if (s.find('*') != std::string::npos) s = fmt_E(st.PINF, 12, 4, 3, 1);
            return s;
        }
        case IT_CMDLINE: {
            int32_t n = std::min(st.LINLEN - 5, st.INLEN);
            n = std::clamp(n, 0, CMDBUF_LEN);
            return field_text(st.CMDBUF, n);
        }
        case IT_CMDWORD: {
            // Up to and including the first blank within LINLEN characters;
            // all LINLEN characters and one more when there is none.
            int32_t lim = std::clamp(st.LINLEN, 0, CMDBUF_LEN - 1);
            int32_t n = lim + 1;
            for (int32_t i = 0; i < lim; ++i) {
                if (st.CMDBUF[i] == ' ') {
                    n = i + 1;
                    break;
                }
            }
            return field_text(st.CMDBUF, n);
        }
        case IT_TRUNCNOTE: {
            char buf[MESSAGE_LINE_MAX + 1] = {};
            FORMAT_TRUNCATION_NOTE(engine_hooks().truncated_number_count(st), st.PINF, buf);
            return buf;
        }
    }
    return std::string();
}

bool test_holds(const Block& b, const MessageTest& t) {
    if (t.op == OP_NONBLANK) {
        std::string s = text_field(b, t.field);
        return s.find_first_not_of(' ') != std::string::npos;
    }
    int32_t v = int_field(b, t.field, 0);
    switch (t.op) {
        case OP_EQ: return v == t.value;
        case OP_NE: return v != t.value;
        case OP_LT: return v < t.value;
        case OP_LE: return v <= t.value;
        case OP_GT: return v > t.value;
        case OP_GE: return v >= t.value;
        case OP_SET: return v >= 1 && v <= b.st.NSETS;
        default: return false;
    }
}

bool line_applies(const Block& b, const MessageLine& ln) {
    for (int32_t c = 0; c < ln.condition_count; ++c) {
        const MessageCondition& cond = message_condition(ln.first_condition + c);
        bool any = false;
        for (int32_t t = 0; t < cond.test_count && !any; ++t)
            any = test_holds(b, message_test(cond.first_test + t));
        if (!any) return false;
    }
    return true;
}

// Text of line i of an entry (leading blanks and items), without conditions.
std::string line_text(const Block& b, const MessageEntry& e, int32_t i) {
    const MessageLine& ln = message_line(e.first_line + i);
    std::string s(static_cast<size_t>(ln.indent), ' ');
    for (int32_t k = 0; k < ln.item_count; ++k) s += item_text(b, message_item(ln.first_item + k));
    return s;
}

void write_entry_line(const Block& b, const MessageEntry& e, int32_t i) {
    const MessageLine& ln = message_line(e.first_line + i);
    if (ln.item_count == 0)
        blank_line(b.st, b.unit);
    else
        put_line(b.st, b.unit, line_text(b, e, i));
}

void write_plain_entry(const Block& b, const MessageEntry& e) {
    for (int32_t i = 0; i < e.line_count; ++i)
        if (line_applies(b, message_line(e.first_line + i))) write_entry_line(b, e, i);
}

// ---- closings ----

void model_line_picture(const Block& b) {
    PRXTYPE& st = b.st;
    if (st.MODHIDDEN == 0 && st.SHOWERRLIN == 1 && st.ERRLINE >= 1 && st.ERRLINE <= st.MODLINES) {
        blank_line(st, b.unit);
        put_line(st, b.unit, "  The error occurred on or near the following line:");
        int32_t linlen = st.LINLEN;
        st.LINLEN = 70;
        // The lister writes to OUTUNIT: point it at this copy's unit so the
        // line lands in the same block as the rest of the message.
        // (Callers without a work array -- the console's own reports -- have
        // no model text to list.)
        if (b.work) {
            UNIT outunit = st.OUTUNIT;
            st.OUTUNIT = b.unit;
            LOOK2(b.work, st, st.ERRLINE, st.ERRLINE, 0, " ", 0, -1, -1, 5);
            st.OUTUNIT = outunit;
        }
        host().GOTOLF(st.ERRLINE);
        st.LINLEN = linlen;
    }
    blank_line(st, b.unit);
}

void position_picture(const Block& b) {
    if (b.st.SHOWERRPOS >= 1) {
        blank_line(b.st, b.unit);
        SHOW_ERROR_POSITION(b.st, b.unit, b.st.ERRIA1);
    }
}

void solver_library_text(const Block& b) {
    char buf[MESSAGE_LINE_MAX + 2];
    std::memset(buf, 0, sizeof buf);
    if (engine_hooks().solver_library_message(b.st, b.st.ERRIA1, buf) != 0) return;
    buf[MESSAGE_LINE_MAX] = '\0';
    int32_t linlen = b.st.LINLEN;
    b.st.LINLEN = 200;
    put_line(b.st, b.unit, std::string("  ") + buf);
    b.st.LINLEN = linlen;
}

void r_error_text(const Block& b) {
    int32_t room = std::max(0, b.st.TXTWIDTH - 20);
    std::string buf(static_cast<size_t>(room) + 1, '\0');
    int32_t length = room;
    if (engine_hooks().r_link_last_error(b.st, length, buf.data()) != 0 || length < 1) return;
    length = std::min(length, room);
    blank_line(b.st, b.unit);
    put_line(b.st, b.unit, "  R Error Message:");
    put_line(b.st, b.unit, "     " + field_text(buf.data(), length));
}

void write_closing(const Block& b, MessageClosing closing) {
    PRXTYPE& st = b.st;
    switch (closing) {
        case CL_NONE: break;
        case CL_POS:
            // A run of CALC statements has no position to show: its line instead.
            if (st.SHOWERRPOS < 1 && st.SHOWERRLIN == 1 && st.ERRLINE >= 1)
                model_line_picture(b);
            else
                position_picture(b);
            break;
        case CL_POS_PLUS:
            blank_line(st, b.unit);
            if (st.SHOWERRPOS >= 1) SHOW_ERROR_POSITION(st, b.unit, st.ERRIA1);
            break;
        case CL_LINE:
            // While a statement is compiled (no model line to list) its position.
            if (st.SHOWERRLIN != 1 && st.SHOWERRPOS >= 1)
                position_picture(b);
            else
                model_line_picture(b);
            break;
        case CL_LINE_POS:
            if (st.MODHIDDEN == 0 && st.SHOWERRLIN == 1)
                model_line_picture(b);
            else
                position_picture(b);
            break;
        case CL_POS_LINE:
            if (st.SHOWERRPOS >= 1)
                position_picture(b);
            else
                model_line_picture(b);
            break;
        case CL_LIB: solver_library_text(b); break;
        case CL_LIB_IF:
            if (st.ERRIA1 >= 1) solver_library_text(b);
            break;
        case CL_R:
            r_error_text(b);
            model_line_picture(b);
            break;
    }
}

// ---- messages whose lines ERRMSH builds itself ----

// 66: the fixed rows with non-unique roots, at most three pairs listed.
void write_non_unique_roots(const Block& b, const MessageEntry& e) {
    int32_t count = 0;
    const int32_t* pairs = nullptr;
    if (b.work) engine_hooks().non_unique_roots(b.work, b.st, count, pairs);
    put_line(b.st, b.unit, line_text(b, e, 0) + fmt_I(count, 12));
    int32_t heading = count >= 4 ? 1 : count == 1 ? 2 : 3;
    put_line(b.st, b.unit, line_text(b, e, heading));
    int32_t shown = std::min(count, 3);
    int32_t limit = std::max(0, b.st.TXTWIDTH - 5);
    for (int32_t p = 1; p <= shown && pairs; ++p) {
        int32_t row = 0;
        int32_t var = 0;
        GET_INT_ELEMENT(pairs, 2 * p - 1, row);
        GET_INT_ELEMENT(pairs, 2 * p, var);
        const MessageLine& ln = message_line(e.first_line + 4);
        std::string s(static_cast<size_t>(ln.indent), ' ');
        std::string names = printable_name(b, true, row, -1) +
                            item_text(b, message_item(ln.first_item)) +
                            printable_name(b, false, var, -1);
        put_line(b.st, b.unit, s + cut(names, limit));
    }
    write_entry_line(b, e, 5);
    write_entry_line(b, e, 6);
}

// 69: where an undefined arithmetic operation happened. Returns true when the
// model-line closing follows.
bool write_undefined_operation(const Block& b, const MessageEntry& e) {
    PRXTYPE& st = b.st;
    write_entry_line(b, e, 0);
    if (st.ERRIA1 != -INTBIG) {
        // Code outside the model's expressions (a CALC section, a procedure)
        // has no expression number: the line closing shows where it is.
        int32_t expr = LOCATE_EXPRESSION(b.work, st, st.ERRIA1);
        if (expr >= 1) {
            write_entry_line(b, e, 1);
            put_line(st, b.unit, line_text(b, e, 2) + fmt_I(expr, 12));
        }
        return true;
    }
    write_entry_line(b, e, 1);
    int32_t row = b.work ? engine_hooks().solver_row_to_model_row(b.work, st, st.ERRIA3) : -1;
    put_line(st, b.unit, line_text(b, e, 3) + fmt_I(row, 12));
    std::string name = printable_name(b, true, row, 800);
    if (!name.empty() && !(name[0] >= '2' && name[0] <= '9'))
        put_line(st, b.unit, line_text(b, e, 4) + name);
    return false;
}

// 70: the element (or attribute) whose subscript was out of range.
void write_subscript_out_of_range(const Block& b, const MessageEntry& e) {
    PRXTYPE& st = b.st;
    write_entry_line(b, e, 0);
    const MessageLine& ln = message_line(e.first_line + 1);
    std::string indent(static_cast<size_t>(ln.indent), ' ');
    std::string text;
    if (st.ERRIA4 == 1 && b.work) {
        char buf[MESSAGE_LINE_MAX + 1] = {};
        int32_t len = 0;
        // The subscript values travel in the real message arguments.
        const double values[3] = {st.ERRRA1, st.ERRRA2, st.ERRRA3};
        engine_hooks().element_name_text(b.work, st, st.ERRIA2, st.ERRIA1, values, buf, MESSAGE_LINE_MAX, len);
        text = std::string(buf, static_cast<size_t>(std::clamp(len, 0, MESSAGE_LINE_MAX)));
    }
    if (text.empty()) {
        // Attribute ERRIA2 of set ERRIA1 (numbered from the set's first).
        int32_t first = 0;
        if (b.work) SET_FIRST_ATTRIBUTE(b.work, st, st.ERRIA1, first);
        text = block_name(b, NameBlock::Attributes, first + st.ERRIA2 - 1);
    }
    put_line(st, b.unit, indent + text);
}

// 129: the accepted range of parameter ERRIA1.
void write_parameter_range(const Block& b, const MessageEntry& e) {
    PRXTYPE& st = b.st;
    write_entry_line(b, e, 0);
    int32_t k = st.ERRIA1;
    if (k < 1 || k > NUM_PARAMETERS) return;
    const ParameterDef& p = PARAMETER_TABLE[k];
    if (p.kind == PARAM_INTEGER) {
        write_entry_line(b, e, 1);
        std::string indent(static_cast<size_t>(message_line(e.first_line + 2).indent), ' ');
        if (p.int_max == -1)
            put_line(st, b.unit, indent + fmt_I(p.int_min, 12) + line_text(b, e, 3).substr(indent.size()));
        else
            put_line(st, b.unit, indent + fmt_I(p.int_min, 12) + line_text(b, e, 2).substr(indent.size()) +
                                     fmt_I(p.int_max, 12));
    } else if (p.kind == PARAM_REAL) {
        write_entry_line(b, e, 4);
        std::string indent(static_cast<size_t>(message_line(e.first_line + 5).indent), ' ');
        if (p.real_max == -1.0)
            put_line(st, b.unit,
                     indent + real_text(p.real_min) + line_text(b, e, 6).substr(indent.size()));
        else
            put_line(st, b.unit, indent + real_text(p.real_min) +
                                     line_text(b, e, 5).substr(indent.size()) + real_text(p.real_max));
    }
}

// The message lines of the block and its closing.
void write_message(const Block& b) {
    const MessageEntry* e = nullptr;
    if (b.code >= ERR_OPTIMIZER_FAILURE)
        e = find_message(OPTIMIZER_TEXT);
    else if (b.code >= 0)
        e = find_message(b.code);
    if (!e) e = find_message(UNEXPECTED_TEXT);
    if (!e->special) {
        write_plain_entry(b, *e);
        write_closing(b, e->closing);
        return;
    }
    switch (e->code) {
        case ERR_NON_UNIQUE_ROOTS:
            write_non_unique_roots(b, *e);
            write_closing(b, e->closing);
            break;
        case ERR_UNDEFINED_ARITHMETIC_OPERATION_ERROR:
            if (write_undefined_operation(b, *e)) write_closing(b, CL_LINE);
            break;
        case ERR_SUBSCRIPT_OUT_RANGE_ATTRIBUTE:
            write_subscript_out_of_range(b, *e);
            write_closing(b, e->closing);
            break;
        case ERR_INVALID_PARAMETER_VALUE:
            write_parameter_range(b, *e);
            write_closing(b, e->closing);
            break;
        default:
            write_plain_entry(b, *e);
            write_closing(b, e->closing);
            break;
    }
}

// One copy of the block on unit (steps 1-7); first: the terminal copy,
// which also drives the front end's recording and error dialog.
void write_block(WORKWORD* work, PRXTYPE& st, UNIT unit, int32_t code, bool first) {
    st.ERRCODE = code;
    WRITE_ERROR_CODE(st, unit, code);
    host().PRINTB();
    if (first) {
        st.STABLEFLAG = 0;
        host().RECORD(&st, 1);
    }
    Block b{work, st, unit, code};
    write_message(b);
    blank_line(st, unit);
    host().PRINTB();
    if (first) {
        host().EBOX(code);
        host().RECORD(&st, 0);
    }
    host().PRINTB();
}

}  // namespace

void ERRMSH_HOOK() {}

void ERRMSH(WORKWORD* work, PRXTYPE& st, int32_t code) {
    st.LASTERR = code;
    if (st.TERSEO >= 3) return;
    if (once_only(code)) {
        ++st.ONCECOUNT;
        if (st.ONCECOUNT >= 2) return;
    }
    int32_t nooutput = st.NOOUTPUT;
    int32_t stable = st.STABLEFLAG;
    st.NOOUTPUT = 0;
    UNIT first_unit = st.SCRUNIT;
    ERRMSH_HOOK();

    write_block(work, st, first_unit, code, true);

    // While a failed file write is being reported the report goes to the
    // terminal only: a second copy to the failing unit would fail again and
    // raise the same message without end.
    bool reporting_write_failure = (st.WRITEFAILING & WRITEFAIL_REPORTING) != 0;
    if (st.OUTUNIT != first_unit && !reporting_write_failure) {
        int32_t saved = st.WRITEFAILING;
        st.WRITEFAILING = (saved | WRITEFAIL_IN_COPY) & ~WRITEFAIL_COPY_REPORTED;
        write_block(work, st, st.OUTUNIT, code, false);
        st.WRITEFAILING = saved;
    }
    st.NOOUTPUT = nooutput;
    st.STABLEFLAG = stable;
}

void SHOW_ERROR_POSITION(PRXTYPE& st, UNIT unit, int32_t position) {
    const int32_t b = position;
    if (st.MODHIDDEN >= 1 || st.SHOWERRPOS == 0 || b < 1) return;
    const int32_t len = std::clamp(st.SRCBUFLEN, 0, SRCBUF_LEN);
    if (len < 1) return;
    // SRCBUF is 1-based in the description below: character i is SRCBUF[i-1].
    auto at = [&](int32_t i) { return st.SRCBUF[i - 1]; };
    int32_t s = 1;
    for (int32_t k = std::min(b - 1, len); k >= 1; --k) {
        if (at(k) == TXTSENTINEL) {
            if (k >= 5) {
                int32_t line = 0;
                std::memcpy(&line, &st.SRCBUF[k - 5], 4);
                st.CURLINE = line;
            }
            s = k + 1;
            break;
        }
    }
    int32_t e = len;
    if (b < len) {
        for (int32_t k = b + 1; k <= len; ++k) {
            if (at(k) == TXTSENTINEL) {
                e = k;
                break;
            }
        }
    }
    if (e - s >= 51) {
        s = std::max(s, b - 25);
        if (e - s >= 51) e = std::min(e, b + 25);
    }
    std::string first = " " + fmt_I(st.CURLINE, 6) + "] ";
    for (int32_t i = s; i <= e && i <= len; ++i) {
        if (at(i) == TXTSENTINEL) break;
        first += at(i);
    }
    put_line(st, unit, first);
    std::string caret(static_cast<size_t>(std::max(0, b - s + 9)), ' ');
    caret += '^';
    put_line(st, unit, caret);
    host().GOTOLF(st.CURLINE);
}

int32_t LOCATE_EXPRESSION(WORKWORD* work, PRXTYPE& st, int32_t position) {
    if (st.NUMEXP < 1 || st.STMTH == 0 || !work) return 0;
    const WORKWORD* index = block_addr(work, st, st.STMTH);
    for (int32_t k = 1; k <= st.NUMEXP; ++k) {
        int32_t lo = 1;
        if (k > 1) {
            GET_INT_ELEMENT(index, k, lo);
            lo = lo < 0 ? -lo : lo;
        }
        int32_t next = 0;
        GET_INT_ELEMENT(index, k + 1, next);
        int32_t hi = (next < 0 ? -next : next) - 1;
        if (lo <= position && position <= hi) return k;
    }
    return 0;
}

void SET_ERRTXT(PRXTYPE& st, std::string_view text) {
    std::memset(st.ERRTXT, ' ', sizeof st.ERRTXT);
    // An empty view may hold no address at all: nothing is copied then.
    if (!text.empty()) std::memcpy(st.ERRTXT, text.data(), std::min(text.size(), sizeof st.ERRTXT));
}

void SET_ERRTXT2(PRXTYPE& st, std::string_view text) {
    std::memset(st.ERRTXT2, ' ', sizeof st.ERRTXT2);
    if (!text.empty()) std::memcpy(st.ERRTXT2, text.data(), std::min(text.size(), sizeof st.ERRTXT2));
}

void SET_CMDBUF_NAME(PRXTYPE& st, std::string_view name) {
    const size_t n = std::min(name.size(), sizeof st.CMDBUF - 2);
    std::memset(st.CMDBUF, ' ', sizeof st.CMDBUF);
    if (n > 0) std::memcpy(st.CMDBUF, name.data(), n);
    st.CMDBUF[n + 1] = TXTSENTINEL;
}

void SET_ERROR_TEXT(PRXTYPE& st, int32_t code, const char* function) {
    st.ERRIA1 = code;
    SET_ERRTXT(st, function);
}
