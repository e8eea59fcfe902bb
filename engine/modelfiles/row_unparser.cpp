// The row unparser and its stack of heap texts (see row_unparser.h).
#include "engine/modelfiles/row_unparser.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/generator/scalar_model.h"
#include "engine/kernel/console.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/object_names.h"
#include "engine/kernel/text_utils.h"
#include "engine/modelfiles/row_text.h"
#include "engine/solverlib/wrappers.h"

namespace {

// ---- Trace output of the primitives -------------------------------------------------

void trace_line(PRXTYPE& st, const std::string& text) {
    WRITE_LINE(st, st.OUTUNIT, text.c_str(), static_cast<int32_t>(text.size()));
}

// Prints the stack on entry to a primitive, at trace level 2 and above only. A null text leaves
// out the STRING line, for primitives that take no string.
void trace_enter(PRXTYPE& st, const char* name, const char* text, int32_t length, const intptr_t* pointers,
                 const int32_t* lengths, int32_t count) {
    if (st.TRACELV < 2) return;
    WRITE_BLANK_LINES(st, st.OUTUNIT, 1);
    trace_line(st, std::string(" ENTER ") + name + ":");
    if (text != nullptr) trace_line(st, "    STRING:" + std::string(text, static_cast<size_t>(std::max(0, length))));
    SHOW_STACK(st, pointers, lengths, count);
}

// The primitives reach this only after doing their work, so an ENTER without a matching EXIT marks
// a call that failed or, in APPENDTOPTWOOBJS, had fewer than two objects.
void trace_exit(PRXTYPE& st, const char* name, const intptr_t* pointers, const int32_t* lengths, int32_t count) {
    if (st.TRACELV < 2) return;
    WRITE_BLANK_LINES(st, st.OUTUNIT, 1);
    trace_line(st, std::string(" EXIT ") + name + ":");
    SHOW_STACK(st, pointers, lengths, count);
}

char* chars(intptr_t p) { return reinterpret_cast<char*>(p); }

// Resizes (or makes) a heap text to n characters; false when the heap is out.
bool size_text(intptr_t& p, int32_t n) {
    // Asks for at least one character, so an empty text also gets an array of its own.
    int32_t count = std::max(n, 1), failed = 0;
    ALLOC_HEAP_ARRAY(BLKCHAR, count, p, failed);
    return failed == 0;
}

}  // namespace

void SHOW_STACK(PRXTYPE& st, const intptr_t* pointers, const int32_t* lengths, int32_t count) {
    WRITE_BLANK_LINES(st, st.OUTUNIT, 1);
    trace_line(st, " SHOW STACK, NOBJS= " + std::to_string(count));
    trace_line(st, " SHOW STACK, nobjhand(2)= " + std::to_string(count >= 2 ? pointers[1] : 0));
    // Lists the objects from the top down, numbered from 1 as the primitives number them.
    for (int32_t k = count; k >= 1; --k) {
        trace_line(st, "   OBJECT #:" + std::to_string(k));
        // Very long texts are cut to 10000 characters in the trace; the object itself is not
        // changed.
        const int32_t n = std::min(lengths[k - 1], 10000);
        trace_line(st, "   OBJ TEXT:" + std::string(chars(pointers[k - 1]), static_cast<size_t>(std::max(n, 0))));
    }
}

// Copies text into a new heap array and puts it on top of the stack, so the caller keeps its own
// buffer. Status 1 means the heap is out and 2 that the stack already holds TEXT_STACK_LIMIT
// objects; both leave the stack as it was. A length of zero or less pushes an empty object.
void PUSHSTRING(PRXTYPE& st, const char* text, int32_t length, intptr_t* pointers, int32_t* lengths,
                int32_t& count, int32_t& status) {
    trace_enter(st, "PUSHSTRING", text, length, pointers, lengths, count);
    status = 0;
    if (count >= TEXT_STACK_LIMIT) {
        status = 2;
        return;
    }
    intptr_t p = 0;
    if (!size_text(p, length)) {
        status = 1;
        return;
    }
    if (length > 0) std::memcpy(chars(p), text, static_cast<size_t>(length));
    // The stack changes only after the copy is in place, and count goes up last.
    pointers[count] = p;
    lengths[count] = std::max(length, 0);
    ++count;
    trace_exit(st, "PUSHSTRING", pointers, lengths, count);
}

// Adds text at the end of the object with the given number, counted from 1 at the bottom, so
// objects below the top can be extended too. Status 1 means the heap is out.
void APPENDSTRINGTOOBJ(PRXTYPE& st, int32_t object, const char* text, int32_t length, intptr_t* pointers,
                       int32_t* lengths, int32_t& count, int32_t& status) {
    trace_enter(st, "APPENDSTRINGTOOBJ", text, length, pointers, lengths, count);
    status = 0;
    const int32_t k = object - 1;
    // "(" closed at once by ")" is an empty argument list: drop it instead.
    if (length > 0 && text[0] == ')' && object == count && lengths[k] == 2 && chars(pointers[k])[0] == '(') {
        // The object disappears here and count goes down, so its number no longer refers to
        // anything when the call returns.
        FREE_HEAP_ARRAY(pointers[k]);
        lengths[k] = 0;
        --count;
        trace_exit(st, "APPENDSTRINGTOOBJ", pointers, lengths, count);
        return;
    }
    if (length > 0) {
        // The resize has to keep the characters already there, since only the new ones are copied
        // behind them.
        if (!size_text(pointers[k], lengths[k] + length)) {
            status = 1;
            return;
        }
        std::memcpy(chars(pointers[k]) + lengths[k], text, static_cast<size_t>(length));
        lengths[k] += length;
    }
    trace_exit(st, "APPENDSTRINGTOOBJ", pointers, lengths, count);
}

// Puts text in front of any object, not just the top one. Room is needed before the old
// characters, so a new array is built and swapped in; a caller that kept the old pointer must read
// it again from pointers.
void PREPENDSTRINGTOOBJ(PRXTYPE& st, int32_t object, const char* text, int32_t length, intptr_t* pointers,
                        int32_t* lengths, int32_t& count, int32_t& status) {
    trace_enter(st, "PREPENDSTRINGTOOBJ", text, length, pointers, lengths, count);
    status = 0;
    const int32_t k = object - 1;
    intptr_t p = 0;
    const int32_t n = std::max(length, 0) + lengths[k];
    // The old array is untouched until the new one exists, so a heap failure leaves the object
    // intact.
    if (!size_text(p, n)) {
        status = 1;
        return;
    }
    if (length > 0) std::memcpy(chars(p), text, static_cast<size_t>(length));
    if (lengths[k] > 0) std::memcpy(chars(p) + std::max(length, 0), chars(pointers[k]), static_cast<size_t>(lengths[k]));
    FREE_HEAP_ARRAY(pointers[k]);
    pointers[k] = p;
    lengths[k] = n;
    trace_exit(st, "PREPENDSTRINGTOOBJ", pointers, lengths, count);
}

// Joins the top object onto the end of the one below it, leaving one object in the lower slot. The
// caller has already put the operator at the end of the lower text: " X +" and " Y" become " X +
// Y".
void APPENDTOPTWOOBJS(PRXTYPE& st, intptr_t* pointers, int32_t* lengths, int32_t& count, int32_t& status) {
    trace_enter(st, "APPENDTOPTWOOBJS", nullptr, 0, pointers, lengths, count);
    status = 0;
    // With fewer than two objects there is nothing to join, and that counts as success.
    if (count < 2) return;
    const int32_t lo = count - 2, hi = count - 1;
    // Adding 0 or multiplying by 1 in front of a term is not written.
    const bool neutral = lengths[lo] == 4 && (std::memcmp(chars(pointers[lo]), " 0 +", 4) == 0 ||
                                              std::memcmp(chars(pointers[lo]), " 1 *", 4) == 0);
    if (neutral) {
        // The lower text is dropped and the upper array moves down unchanged, so " 0 +" and " X"
        // leave just " X". Only these exact four characters match; " 10 *" is joined as usual.
        FREE_HEAP_ARRAY(pointers[lo]);
        pointers[lo] = pointers[hi];
        lengths[lo] = lengths[hi];
    } else {
        if (!size_text(pointers[lo], lengths[lo] + lengths[hi])) {
            status = 1;
            return;
        }
        if (lengths[hi] > 0)
            std::memcpy(chars(pointers[lo]) + lengths[lo], chars(pointers[hi]), static_cast<size_t>(lengths[hi]));
        lengths[lo] += lengths[hi];
        FREE_HEAP_ARRAY(pointers[hi]);
    }
    // The upper array has been either moved or freed, so its slot is cleared to keep it from being
    // freed a second time.
    pointers[hi] = 0;
    lengths[hi] = 0;
    --count;
    trace_exit(st, "APPENDTOPTWOOBJS", pointers, lengths, count);
}

// Encloses the object with the given number, at any depth, in parentheses: " A + B" becomes " ( A
// + B)", three characters longer. The number also serves as the count for the trace, which
// therefore shows the stack only up to that object.
void WRAPTOPWITHPARENS(PRXTYPE& st, intptr_t* pointers, int32_t* lengths, int32_t object, int32_t& status) {
    trace_enter(st, "WRAPTOPWITHPARENS", nullptr, 0, pointers, lengths, object);
    status = 0;
    const int32_t k = object - 1;
    intptr_t p = 0;
    if (!size_text(p, lengths[k] + 4)) {
        status = 1;
        return;
    }
    std::memcpy(chars(p), " (", 2);
    if (lengths[k] > 0) std::memcpy(chars(p) + 2, chars(pointers[k]), static_cast<size_t>(lengths[k]));
    chars(p)[lengths[k] + 2] = ')';
    FREE_HEAP_ARRAY(pointers[k]);
    pointers[k] = p;
    lengths[k] += 3;
    trace_exit(st, "WRAPTOPWITHPARENS", pointers, lengths, object);
}

// Gives the relation with a leading blank, ready to append to a left side. A value other than
// these six gives an empty text, so nothing is added.
const char* RELATION_TEXT(int32_t relation) {
    switch (relation) {
        case REL_LE: return " <=";
        case REL_EQ: return " =";
        case REL_GE: return " >=";
        case REL_LE_MARKED: return " <C=";
        case REL_EQ_MARKED: return " =C=";
        case REL_GE_MARKED: return " >C=";
        default: return "";
    }
}

// Properties 3 and 5 mark "<=" and "=", while 4 and 6 mark ">=" and "=". Other pairs come back
// unchanged: ">=" with property 3 stays ">=".
int32_t MARKED_RELATION(int32_t relation, int32_t property) {
    if (property == 3 || property == 5) {
        if (relation == REL_LE) return REL_LE_MARKED;
        if (relation == REL_EQ) return REL_EQ_MARKED;
    }
    if (property == 4 || property == 6) {
        if (relation == REL_GE) return REL_GE_MARKED;
        if (relation == REL_EQ) return REL_EQ_MARKED;
    }
    return relation;
}

namespace {

// ---- The language's function texts ----------------------------------------------------

struct FunctionText {
    int32_t code;
    // Where the text ends in an opening parenthesis, that is the one that Unparser::function
    // closes.
    const char* name;
    int32_t arguments;  // -1: the count is the word after the instruction
};

constexpr int32_t N = -1;
// The writable instructions of 1018..1182 with their names and argument counts.
constexpr FunctionText kFunctions[] = {
    {1018, "@ABS(", 1}, {1019, "@SQRT(", 1}, {1020, "@LOG10(", 1}, {1021, "@LOG(", 1}, {1022, "@PI(", 0},
    {1023, "@SIN(", 1}, {1024, "@COS(", 1}, {1025, "@TAN(", 1}, {1026, "@ATAN2(", 2}, {1027, "@ATAN(", 1},
    {1028, "@ASIN(", 1}, {1029, "@ACOS(", 1}, {1030, "@EXP(", 1}, {1031, "@MOD(", 2}, {1034, "@IF(", 3},
    {1035, "@PSN(", 1}, {1036, "@PSL(", 1}, {1037, "@LGM(", 1}, {1038, "@SIGN(", 1}, {1039, "@FLOOR(", 1},
    {1040, "@FPA(", 2}, {1041, "@FPL(", 2}, {1042, "@PEL(", 2}, {1043, "@PEB(", 2}, {1044, "@PPS(", 2},
    {1045, "@PPL(", 2}, {1046, "@PTD(", 2}, {1047, "@PCX(", 2}, {1048, "@WRAP(", 2}, {1049, "@PBN(", 3},
    {1050, "@PFS(", 3}, {1051, "@PFD(", 3}, {1052, "@PHG(", 4}, {1053, "@RAND(", 1}, {1054, "@USER(", N},
    {1055, "(", N}, {1057, "@SMIN(", N}, {1058, "@SMAX(", N}, {1065, "@NORMINV(", 3}, {1066, "@TRIAINV(", 4},
    {1067, "@EXPOINV(", 2}, {1068, "@UNIFINV(", 3}, {1077, "@SQR(", 1}, {1078, "@SINH(", 1}, {1079, "@COSH(", 1},
    {1080, "@TANH(", 1}, {1081, "@ASINH(", 1}, {1082, "@ACOSH(", 1}, {1083, "@ATANH(", 1}, {1084, "@LOGB(", 2},
    {1088, "@NORMSINV(", 1}, {1089, "@INT(", 1}, {1100, "@PBETACDF(", 3}, {1101, "@PBETAINV(", 3},
    {1102, "@PBINOINV(", 3}, {1103, "@PCACYCDF(", 3}, {1104, "@PCACYINV(", 3}, {1105, "@PCHISINV(", 2},
    {1106, "@PEXPOCDF(", 2}, {1107, "@PFDSTINV(", 3}, {1108, "@PGAMMCDF(", 3}, {1109, "@PGAMMINV(", 3},
    {1110, "@PGEOMCDF(", 2}, {1111, "@PGEOMINV(", 2}, {1112, "@PGMBLCDF(", 3}, {1113, "@PGMBLINV(", 3},
    {1114, "@PHYPGINV(", 4}, {1115, "@PLAPLCDF(", 3}, {1116, "@PLAPLINV(", 3}, {1117, "@PLOGRCDF(", 2},
    {1118, "@PLOGRINV(", 2}, {1119, "@PLGSTCDF(", 3}, {1120, "@PLGSTINV(", 3}, {1121, "@PLOGNCDF(", 3},
    {1122, "@PLOGNINV(", 3}, {1123, "@PNEGBCDF(", 3}, {1124, "@PNEGBINV(", 3}, {1125, "@PNORMCDF(", 3},
    {1126, "@PPRTOCDF(", 3}, {1127, "@PPRTOINV(", 3}, {1128, "@PPOISINV(", 2}, {1129, "@PSTUTINV(", 2},
    {1130, "@PTRIACDF(", 4}, {1131, "@PUNIFCDF(", 3}, {1132, "@PWEIBCDF(", 3}, {1133, "@PWEIBINV(", 3},
    {1134, "@PNORMINV(", 3}, {1135, "@PTRIAINV(", 4}, {1136, "@PEXPOINV(", 2}, {1137, "@PUNIFINV(", 3},
    {1138, ".", N}, {1139, "@PBETAPDF(", 3}, {1140, "@PBINOPDF(", 3}, {1141, "@PCACYPDF(", 3},
    {1142, "@PCHISPDF(", 2}, {1143, "@PEXPOPDF(", 2}, {1144, "@PFDSTPDF(", 3}, {1145, "@PGAMMPDF(", 3},
    {1146, "@PGEOMPDF(", 2}, {1147, "@PGMBLPDF(", 3}, {1148, "@PHYPGPDF(", 4}, {1149, "@PLAPLPDF(", 3},
    {1150, "@PLOGRPDF(", 2}, {1151, "@PLGSTPDF(", 3}, {1152, "@PLOGNPDF(", 3}, {1153, "@PNEGBPDF(", 3},
    {1154, "@PNORMPDF(", 3}, {1155, "@PPRTOPDF(", 3}, {1156, "@PPOISPDF(", 2}, {1157, "@PSTUTPDF(", 2},
    {1158, "@PTRIAPDF(", 4}, {1159, "@PUNIFPDF(", 3}, {1160, "@PWEIBPDF(", 3}, {1161, ".", 1}, {1162, ".", 1},
    {1163, "@ROUND(", 2}, {1164, "@ROUNDUP(", 2}, {1165, "@ROUNDDOWN(", 2}, {1166, ".", 1}, {1167, "@PBN(", 3},
    {1168, "@PBTBNCDF(", 4}, {1169, "@PBTBNINV(", 4}, {1170, "@PBTBNPDF(", 4}, {1171, "@PSMSTCDF(", 2},
    {1172, "@PSMSTPDF(", 2}, {1173, "@PSMSTINV(", 2}, {1174, ".", N}, {1175, ".", N}, {1178, "@LMTD(", 2},
    {1179, "@RLMTD(", 2}, {1182, "@SIGNPOWER(", 2},
};

// Returns null for a word without an entry, which run reports as unwritable.
const FunctionText* function_text(int32_t code) {
    for (const FunctionText& f : kFunctions)
        if (f.code == code) return &f;
    return nullptr;
}

// Tells whether an instruction lies in the accepted range but has no written form. run asks this
// before it dispatches, so a refused word stops the row before it can touch the stack.
bool refused(int32_t w) {
    static constexpr int32_t kRefused[] = {1000, 1015, 1032, 1033, 1059, 1060, 1061, 1064, 1069, 1072, 1073,
                                           1074, 1075, 1076, 1085, 1086, 1087, 1090, 1091, 1093, 1094, 1095,
                                           1096, 1097, 1098, 1099, 1176, 1177, 1180, 1181, 1183, 1184, 1185,
                                           1186, 1187, 1188};
    return std::find(std::begin(kRefused), std::end(kRefused), w) != std::end(kRefused);
}

// Words that run handles itself instead of through the function table. SUM also has a table entry
// and is named here for its different separators. The words from PLUS to 1014 are binary
// operators, and binary uses their distance from PLUS as an index.
constexpr int32_t PLUS = 1001, MINUS = 1002, POWER = 1005, NEGATE = 1017, SUM = 1055, AVG = 1056,
                  PUSHNUM = 1062, PUSHVAR = 1063, MARKER = 1070, SUMPROD = 1071, PUSHRNDV = 1092;

// One unparser call: the stack, its compound flags and the source-form switch.
class Unparser {
public:
    Unparser(WORKWORD* work, PRXTYPE& st, const int32_t* code, const double* constants, int32_t name_flag,
             const char* names, const int32_t* ends)
        : work_(work), st_(st), code_(code), constants_(constants), name_flag_(name_flag), names_(names),
          ends_(ends), pointers_(TEXT_STACK_LIMIT + 1, 0), lengths_(TEXT_STACK_LIMIT + 1, 0),
          compound_(TEXT_STACK_LIMIT + 1, 0) {}
    // Frees what an unfinished run left on the stack. After take the count is zero and nothing is
    // freed.
    ~Unparser() {
        for (int32_t k = 0; k < count_; ++k) FREE_HEAP_ARRAY(pointers_[k]);
    }

    // Reads the instructions as postfix code: operands push texts, and operators replace the texts
    // on top by their combination. Both start and the positions count from 1. The relation given
    // here only decides whether a relation belongs in the row; the text written comes from
    // relation_, which may be the marked form. For column 0, the number 2 and the word 1003 with a
    // plain "<=", the result outside source form is " C1 * 2 <= 0".
    int32_t run(int32_t start, int32_t length, int32_t relation) {
        const int32_t last = start + length - 1;
        for (int32_t p = start; p <= last; ++p) {
            const int32_t w = code_[p - 1];
            // Operands that would lie past the end of the row read as 0, so a truncated row does
            // not read beyond its own words.
            auto operand = [&](int32_t k) { return p + k <= last ? code_[p + k - 1] : 0; };
            if (w == 0) continue;
            if (w < 1000 || w > 1191 || refused(w)) return unwritable(w);
            int32_t s = 0;
            // These words add no text and have no operand to skip.
            if (w == 1016 || w >= 1189) continue;
            if (w == PUSHNUM) {
                char buf[40] = " ";
                FORMAT_REAL_16G(constants_[operand(1)], buf + 1);
                s = push(buf, 0);
                // Steps over the operand word; the loop itself steps over the instruction. Each
                // branch must skip exactly the operands it reads, or the next operand would be
                // taken for an instruction.
                ++p;
            } else if (w == PUSHVAR) {
                s = push_variable(operand(1));
                ++p;
            } else if (w == PUSHRNDV) {
                // Shifts the operand into the generated column numbering before the map is read.
                // The model name is used here whether or not the row is in source form.
                const int32_t v = model_column_variable(operand(1) + st_.NEXPVARS - st_.SPCOUNT1);
                s = push(model_name(v), 0);
                ++p;
            } else if (w == MARKER) {
                s = marker(operand(1));
                ++p;
            } else if (w == MINUS && source_ && relation >= 1 && relation <= 3 && p == last) {
                // In source form a row is held as left side minus right side, so its final minus
                // stands for the relation. With " X" and " 3" on the stack, "<=" gives " X <= 3"
                // and not " X - 3 <= 0".
                if (count_ < 2) return unwritable(w);
                s = append(count_ - 1, RELATION_TEXT(relation_));
                // Leaves the instruction loop; the two sides are joined by the loop that follows
                // it.
                if (s == 0) break;
            } else if (w == POWER && source_ && operand(1) == MARKER && operand(2) == -201) {
                // The marker behind the power says it is to be written as a @POW call, and both
                // marker words are consumed here.
                s = at_pow();
                p += 2;
            } else if (w >= PLUS && w <= 1014) {
                s = binary(w);
            } else if (w == NEGATE) {
                if (count_ < 1) return unwritable(w);
                // Outside source form the operand is always enclosed, so " X" becomes " - ( X)".
                // In source form the parentheses come from markers of their own.
                if (!source_) s = wrap(count_);
                if (s == 0) s = prepend(count_, " -");
                compound_[count_ - 1] = 0;
            } else if (w == AVG) {
                s = joined(operand(1), 1, " +");
                ++p;
            } else if (w == SUMPROD) {
                // Takes the number of terms and then the number of factors in each term.
                s = sumprod(operand(1), operand(2));
                p += 2;
            } else {
                const FunctionText* f = function_text(w);
                if (f == nullptr) return unwritable(w);
                int32_t n = f->arguments;
                // Functions with a variable number of arguments carry the count in the next word.
                if (n < 0) n = operand(1), ++p;
                s = function(f, w, n);
            }
            if (s != 0) return s;
        }
        // Joins whatever is still separate, such as the two sides left by the final minus, because
        // take hands over a single object.
        while (count_ >= 2) {
            int32_t s = 0;
            APPENDTOPTWOOBJS(st_, pointers_.data(), lengths_.data(), count_, s);
            if (s != 0) return UNPARSE_NO_HEAP;
        }
        if (count_ == 0) {
            // A row without any text still has to leave one object for take.
            int32_t s = push("", 0);
            if (s != 0) return s;
        }
        // Outside source form the whole row is an expression compared with zero. In source form
        // the final minus has already placed the relation.
        if (!source_ && relation >= 1 && relation <= 3) {
            int32_t s = append(1, RELATION_TEXT(relation_));
            if (s == 0) s = append(1, " 0");
            if (s != 0) return s;
        }
        return UNPARSE_DONE;
    }

    // Must be called before run, which writes this value wherever the relation appears.
    void set_relation(int32_t r) { relation_ = r; }
    // Hands the result over (the stack holds exactly it).
    void take(intptr_t& text, int32_t& length) {
        // Ownership of the heap text passes to the caller. Clearing the slot and the count keeps
        // the destructor from freeing it.
        text = pointers_[0];
        length = lengths_[0];
        pointers_[0] = 0;
        count_ = 0;
    }

private:
    int32_t unwritable(int32_t w) {
        // Records the offending word so that the caller can report which instruction stopped the
        // row.
        st_.ERRIA1 = w;
        return UNPARSE_UNWRITABLE;
    }
    // Turns a primitive's status into an unparser status: 2 is a full stack, any other nonzero
    // value an exhausted heap.
    static int32_t mapped(int32_t s) { return s == 2 ? UNPARSE_STACK_FULL : s != 0 ? UNPARSE_NO_HEAP : 0; }

    int32_t push(const std::string& text, int32_t compound) {
        int32_t s = 0;
        PUSHSTRING(st_, text.data(), static_cast<int32_t>(text.size()), pointers_.data(), lengths_.data(), count_, s);
        // The compound flags run parallel to the stack, so each successful push sets the flag of
        // its new slot.
        if (s == 0) compound_[count_ - 1] = compound;
        return mapped(s);
    }
    int32_t append(int32_t object, const std::string& text) {
        int32_t s = 0;
        APPENDSTRINGTOOBJ(st_, object, text.data(), static_cast<int32_t>(text.size()), pointers_.data(),
                          lengths_.data(), count_, s);
        return mapped(s);
    }
    int32_t prepend(int32_t object, const std::string& text) {
        int32_t s = 0;
        PREPENDSTRINGTOOBJ(st_, object, text.data(), static_cast<int32_t>(text.size()), pointers_.data(),
                           lengths_.data(), count_, s);
        return mapped(s);
    }
    int32_t wrap(int32_t object) {
        int32_t s = 0;
        WRAPTOPWITHPARENS(st_, pointers_.data(), lengths_.data(), object, s);
        // An enclosed text counts as a single operand again and is not enclosed a second time.
        if (s == 0) compound_[object - 1] = 0;
        return mapped(s);
    }
    // Joins the top two objects and keeps the lower one's flag; binary and at_pow then set the
    // flag that fits the result. At least two objects must be on the stack, which both callers
    // check first.
    int32_t join_top() {
        int32_t s = 0;
        const int32_t below = compound_[count_ - 2];
        APPENDTOPTWOOBJS(st_, pointers_.data(), lengths_.data(), count_, s);
        compound_[count_ - 1] = below;
        return mapped(s);
    }

    // Model variable of a generated column counted from 0.
    int32_t model_column_variable(int32_t c) {
        int32_t v = 0;
        // Same lookup as the mapped case of VARIABLE_OF_COLUMN: c counts from 0 and the element
        // position from 1.
        GET_INT_ELEMENT(block_addr(work_, st_, st_.COLMAPH), c + st_.COLMAPOFF + 1, v);
        return v;
    }
    std::string model_name(int32_t v) {
        char buf[801];
        int32_t n = std::min<int32_t>(st_.LINLEN, 800);
        VARIABLE_NAME(work_, st_, v, buf, n);
        char legal[802];
        int32_t m = n;
        MAKE_LEGAL_NAME(buf, legal, m);
        // The leading blank separates the name from what precedes it and gives WRITE_WRAPPED_TEXT
        // a place to break the line.
        return " " + std::string(legal, static_cast<size_t>(std::max(m, 0)));
    }
    int32_t push_variable(int32_t j) {
        // Source form uses model names unless the lowest bit of the name flag is set.
        if (source_ && (name_flag_ & 1) == 0) return push(model_name(model_column_variable(j)), 0);
        // Without a name table columns are numbered from 1, so column 0 is C1.
        if (names_ == nullptr || ends_ == nullptr) return push(" C" + std::to_string(j + 1), 0);
        const int32_t first = j == 0 ? 1 : ends_[j] + 1;  // ends_[k] is the end of name k (1-based)
        // A name runs from just after the end of the previous one. With names "XYZW", ends_[1] = 1
        // and ends_[2] = 4, column 0 is "X" and column 1 is "YZW".
        const int32_t last = ends_[j + 1];
        return push(" " + std::string(names_ + first - 1, static_cast<size_t>(std::max(0, last - first + 1))), 0);
    }

    int32_t binary(int32_t w) {
        static const char* const kText[] = {" +", " -", " *", " /", " ^", " #EQ#", " #NE#", " #LE#", " #GE#",
                                            " #LT#", " #GT#", " #AND#", " #OR#", " #NOT#"};
        if (count_ < 2) return unwritable(w);
        int32_t s = 0;
        // Outside source form the grouping exists only in the order of the instructions, so
        // compound operands are enclosed: " A + B" times " C" becomes " ( A + B) * C". An addition
        // encloses neither side.
        if (w != PLUS && !source_) {
            if (compound_[count_ - 2] == 1) s = wrap(count_ - 1);
            if (s == 0 && compound_[count_ - 1] == 1) s = wrap(count_);
        }
        // The operator goes onto the lower text first. That is what lets the join recognize " 0 +"
        // and " 1 *" and drop them.
        if (s == 0) s = append(count_ - 1, kText[w - PLUS]);
        if (s == 0) s = join_top();
        // The result now has an open operator, so a later operator may have to enclose it.
        if (s == 0) compound_[count_ - 1] = 1;
        return s;
    }

    int32_t at_pow() {
        if (count_ < 2) return unwritable(POWER);
        // Builds the call around both operands: " X" and " 2" become " @POW( X, " and " 2)" before
        // they are joined. The double blank that results is reduced to one by WRITE_WRAPPED_TEXT.
        int32_t s = append(count_ - 1, ", ");
        if (s == 0) s = prepend(count_ - 1, "@POW(");
        if (s == 0) s = prepend(count_ - 1, " ");
        if (s == 0) s = append(count_, ")");
        if (s == 0) s = join_top();
        if (s == 0) compound_[count_ - 1] = 0;
        return s;
    }

    int32_t marker(int32_t m) {
        if (m == -101) {
            // Source form stays on for the rest of the row, so instructions read before this
            // marker were still written by the other rules.
            source_ = true;
            return 0;
        }
        // Puts parentheses around the top text in source form, where binary adds none itself. Any
        // other marker is ignored, though run still skips its operand.
        if (m == -200 && source_ && count_ >= 1) {
            int32_t s = prepend(count_, " (");
            if (s == 0) s = append(count_, ")");
            compound_[count_ - 1] = 0;
            return s;
        }
        return 0;
    }

    int32_t function(const FunctionText* f, int32_t w, int32_t n) {
        // A call needing more arguments than the stack holds cannot be written.
        if (n < 0 || n > count_) return unwritable(w);
        // Without arguments an empty object is pushed so that there is something to build on,
        // giving for instance " @PI()". Otherwise the arguments are first merged into one text.
        int32_t s = n == 0 ? push("", 0) : joined(n, 0, w == SUM ? ") + (" : ", ");
        if (s == 0) s = append(count_, ")");
        if (s == 0) s = prepend(count_, f->name);
        if (s == 0) s = prepend(count_, " ");
        if (s == 0 && w == SUM) {
            // Each summand gets its own parentheses, and the sum gets an outer pair: " A" and " B"
            // become " ( ( A) + ( B))".
            s = prepend(count_, " (");
            if (s == 0) s = append(count_, ")");
        }
        // A finished call is closed by its own parentheses, so no operator needs to enclose it.
        if (s == 0) compound_[count_ - 1] = 0;
        return s;
    }

    // Replaces the top n objects by one: their texts with `between` in between.
    int32_t joined(int32_t n, int32_t compound, const char* between) {
        if (n < 1 || n > count_) return unwritable(AVG);  // also the functions' argument lists
        std::string text;
        // Goes from the deepest object to the top, which is the order in which they were pushed.
        for (int32_t k = count_ - n; k < count_; ++k) {
            if (k > count_ - n) text += between;
            text.append(chars(pointers_[k]), static_cast<size_t>(lengths_[k]));
        }
        return replace_top(n, text, compound);
    }
    // Writes a sum of products from the top terms * factors objects and replaces them by one
    // compound text.
    int32_t sumprod(int32_t terms, int32_t factors) {
        const int32_t total = terms * factors;
        if (terms < 1 || factors < 1 || total > count_) return unwritable(SUMPROD);
        const int32_t base = count_ - total;
        std::string text;
        for (int32_t v = 1; v <= terms; ++v) {
            if (v > 1) text += " +";
            for (int32_t x = 1; x <= factors; ++x) {
                if (x > 1) text += " *";
                // The objects lie factor by factor: the first factor of every term, then the
                // second of every term. For two terms of two factors pushed as A1, A2, B1, B2,
                // term 1 takes offsets 0 and 2 and term 2 offsets 1 and 3, giving A1 * B1 + A2 *
                // B2.
                const int32_t k = base + v + terms * (x - 1) - 1;
                text.append(chars(pointers_[k]), static_cast<size_t>(lengths_[k]));
            }
        }
        return replace_top(total, text, 1);
    }
    // Removes the top n objects and pushes text in their place. The new text must be complete
    // before the call, since the arrays it was built from are freed here. If the push fails, the
    // removed objects are gone and run ends with an error.
    int32_t replace_top(int32_t n, const std::string& text, int32_t compound) {
        for (int32_t k = 0; k < n; ++k) {
            FREE_HEAP_ARRAY(pointers_[count_ - 1]);
            lengths_[count_ - 1] = 0;
            --count_;
        }
        return push(text, compound);
    }

    WORKWORD* work_;
    PRXTYPE& st_;
    // Code, constants and the name table are borrowed from the caller and are not freed here.
    const int32_t* code_;
    const double* constants_;
    int32_t name_flag_;
    const char* names_;
    const int32_t* ends_;
    // The three vectors are indexed together: slot k holds the address, length and flag of object
    // k + 1.
    std::vector<intptr_t> pointers_;
    std::vector<int32_t> lengths_;
    // Set to 1 when the text has an operator outside parentheses, so that binary knows what to
    // enclose. Functions, names and numbers have 0.
    std::vector<int32_t> compound_;
    // Slots below this count own their heap arrays.
    int32_t count_ = 0;
    bool source_ = false;
    int32_t relation_ = 0;
};

}  // namespace

// Turns one row's instructions into a heap text that the caller must free. Row counts the
// objective first when there is one; start counts from 1.
void UNPARSE_ROW(WORKWORD* work, PRXTYPE& st, int32_t row, intptr_t instructions, intptr_t constants,
                 int32_t start, int32_t length, intptr_t& text, int32_t& text_length, int32_t relation,
                 int32_t name_flag, int32_t, int32_t, const char* names, const int32_t* name_ends,
                 int32_t& status) {
    // Cleared before any return, so a caller never sees an old pointer after a failure.
    text = 0;
    text_length = 0;
    int32_t mapped = relation;
    const int32_t a = st.OBJROW != 0 ? 1 : 0;
    // Gives -1 for the objective, which has no property to look up. With an objective, row 3 is
    // library row 1; without one it is row 2.
    const int32_t library_row = row - a - 1;
    if (library_row >= 0) {
        int property = 0;
        const int rc = W_KSgetConstraintProperty(&st.KSMODEL, library_row, &property);
        // KSERR_NO_PROPERTY is no failure: the relation simply stays unmarked. Any other code ends
        // the call before unparsing starts.
        if (rc == 0) mapped = MARKED_RELATION(relation, property);
        else if (rc != KSERR_NO_PROPERTY) {
            st.ERRIA1 = rc;
            status = UNPARSE_PROPERTY;
            return;
        }
    }
    const auto* code = static_cast<const int32_t*>(scalar_array(work, st, instructions));
    const auto* values = static_cast<const double*>(scalar_array(work, st, constants));
    Unparser unparser(work, st, code, values, name_flag, names, name_ends);
    unparser.set_relation(mapped);
    // The unmarked relation is passed, because run tests it against the range 1 to 3.
    status = unparser.run(start, length, relation);
    // On any other status the text stays with the unparser, whose destructor frees it.
    if (status == UNPARSE_DONE) unparser.take(text, text_length);
}
