// The engine item accessor of the front end.
#include "engine/kernel/item_accessor.h"

#include <cstring>

#include "engine/kernel/element_access.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/syntax_mode.h"
#include "engine/kernel/text_utils.h"

namespace {

constexpr int32_t kTextSize = 800;
constexpr int64_t kGigaWords = int64_t{1} << 30;

// Items that are one integer field of the state record, read and written as is.
struct IntItem {
    int32_t item;
    int32_t PRXTYPE::*field;
};
constexpr IntItem kIntItems[] = {
    {1, &PRXTYPE::TERSEO},     {3, &PRXTYPE::HURDLEON},   {5, &PRXTYPE::MODLINES},
    {6, &PRXTYPE::NUMCON},     {7, &PRXTYPE::NVARS},      {8, &PRXTYPE::SMINTVARS},
    {16, &PRXTYPE::LINLEN},    {24, &PRXTYPE::LENPAG},    {25, &PRXTYPE::SOLUTION_STATUS},
    {26, &PRXTYPE::MODHIDDEN}, {27, &PRXTYPE::OBJROW},    {28, &PRXTYPE::NEXPVARS},
    {29, &PRXTYPE::TRACELV},   {52, &PRXTYPE::RBVALH},    {53, &PRXTYPE::RBROWH},
    {54, &PRXTYPE::RBBEGH},    {61, &PRXTYPE::NNONUNIQUE}, {79, &PRXTYPE::NKBEST},
    {31, &PRXTYPE::NSCLVARS},  {32, &PRXTYPE::NATTRS},    {33, &PRXTYPE::NROWNAMES},
    {34, &PRXTYPE::OROUTE},    {35, &PRXTYPE::STAWIN},    {36, &PRXTYPE::WNLINE},
    {37, &PRXTYPE::WNTRIM},    {38, &PRXTYPE::ITRLIM},    {39, &PRXTYPE::TIMLIM},
    {40, &PRXTYPE::SMNLROWS},  {41, &PRXTYPE::ERRDLG},    {51, &PRXTYPE::COLMAPOFF},
    {60, &PRXTYPE::SCLRLM},    {62, &PRXTYPE::SCLRDL},    {63, &PRXTYPE::PRNCLR},
    {66, &PRXTYPE::MXMEMB},    {67, &PRXTYPE::SMCOLS},    {68, &PRXTYPE::SMROWS},
    {73, &PRXTYPE::LNRISE},    {76, &PRXTYPE::TXTWIDTH},  {77, &PRXTYPE::NSETS},
    {78, &PRXTYPE::MREGEN},    {81, &PRXTYPE::NOOUTPUT},  {83, &PRXTYPE::MODTITLELEN},
    {85, &PRXTYPE::SOLVEDEPTH}, {86, &PRXTYPE::NPOSD},    {88, &PRXTYPE::POSDCOUNT},
    {90, &PRXTYPE::ERRIA1},    {91, &PRXTYPE::ERRIA2},    {92, &PRXTYPE::ERRIA3},
};

// Items that are one real field (parameter working fields).
struct RealItem {
    int32_t item;
    double PRXTYPE::*field;
};
constexpr RealItem kRealItems[] = {
    {2, &PRXTYPE::IPTOLR},  {4, &PRXTYPE::HURDLE},  {17, &PRXTYPE::ILFTOL},
    {18, &PRXTYPE::FLFTOL}, {19, &PRXTYPE::INFTOL}, {20, &PRXTYPE::FNFTOL},
    {23, &PRXTYPE::RELINT}, {64, &PRXTYPE::CUTOFF},
};

// Items that are an input or output stream (pointer-sized units).
struct UnitItem {
    int32_t item;
    UNIT PRXTYPE::*field;
};
constexpr UnitItem kUnitItems[] = {
    {14, &PRXTYPE::AUXUNIT},
    {15, &PRXTYPE::INSTREAM},
    {42, &PRXTYPE::OUTUNIT},
    {43, &PRXTYPE::SCRUNIT},
};

// A unit as a 32-bit item value: 0 stays 0 (the terminal), a small value
// stays itself, and a stream address is folded into a nonzero integer, so
// that the front end can still tell the terminal from a file and two units
// apart.
int32_t unit_token(UNIT u) {
    if (u >= INT32_MIN && u <= INT32_MAX) return static_cast<int32_t>(u);
    uint64_t v = static_cast<uint64_t>(u);
    int32_t t = static_cast<int32_t>(static_cast<uint32_t>(v ^ (v >> 32)));
    return t == 0 ? 1 : t;
}

int32_t used_pool_words_high(const PRXTYPE& st) {
    int64_t used = static_cast<int64_t>(st.POOLSIZE) - st.POOLFREE;
    return used < kGigaWords ? 0 : static_cast<int32_t>(used / kGigaWords);
}

int32_t used_pool_words_low(const PRXTYPE& st) {
    int64_t used = static_cast<int64_t>(st.POOLSIZE) - st.POOLFREE;
    return static_cast<int32_t>(used - kGigaWords * used_pool_words_high(st));
}

// Start word of a block, 0 when there is no block.
int32_t block_start(const PRXTYPE& st, BLOCK_HANDLE h) {
    return (h > 0 && h <= MAXBLKS_LIMIT) ? st.BLKSTART[h] : 0;
}

// Characters of model text: entry MODLINES + 1 of the line index, less 1.
int32_t model_text_length(WORKWORD* work, const PRXTYPE& st) {
    if (st.MODLINES < 1 || st.MODLINEH <= 0 || !work) return 0;
    int32_t end = 0;
    GET_INT_ELEMENT(block_addr(work, st, st.MODLINEH), st.MODLINES + 1, end);
    return end - 1;
}

// The objective row's type code halved; 0 without an objective row.
int32_t objective_type_half(WORKWORD* work, const PRXTYPE& st) {
    if (st.OBJROW == 0 || st.ROWTYPH <= 0 || !work) return 0;
    int32_t type = 0;
    GET_INT_ELEMENT(block_addr(work, st, st.ROWTYPH), st.OBJROW, type);
    return type / 2;
}

void copy_name(WORKWORD* work, const PRXTYPE& st, BLOCK_HANDLE h, int32_t i, int32_t count,
               char* buffer, int32_t length, int32_t& name_length) {
    name_length = 0;
    if (i < 1 || i > count || h <= 0 || !work || !buffer || length <= 0) return;
    char name[NAMELEN];
    int32_t n = 0;
    GET_NAME_ENTRY(block_addr(work, st, h), i, name, n);
    // The caller's buffer may be shorter than a stored name.
    int32_t copy = length < NAMELEN ? length : NAMELEN;
    std::memcpy(buffer, name, static_cast<size_t>(copy));
    name_length = n < copy ? n : copy;
}

}  // namespace

void LINKTOPRAX(WORKWORD* work, PRXTYPE& st, int32_t direction, int32_t item, double& real_value,
                int32_t& int_value) {
    const bool set = direction == 1;
    for (const IntItem& e : kIntItems) {
        if (e.item != item) continue;
        if (set) st.*e.field = int_value;
        else int_value = st.*e.field;
        return;
    }
    for (const RealItem& e : kRealItems) {
        if (e.item != item) continue;
        if (set) st.*e.field = real_value;
        else real_value = st.*e.field;
        return;
    }
    for (const UnitItem& e : kUnitItems) {
        if (e.item != item) continue;
        if (!set) {
            int_value = unit_token(st.*e.field);
        } else if (int_value != unit_token(st.*e.field)) {
            // Handing back the value read leaves the stream as it is; any other
            // value is taken as a unit number (0 = the terminal).
            st.*e.field = int_value;
        }
        return;
    }
    switch (item) {
        case 10:  // used pool words modulo 2^30 (with item 80: 2^30 * item80 + item10)
            int_value = used_pool_words_low(st);
            return;
        case 11:
            int_value = st.POOLSIZE;
            return;
        case 21:  // start words of the model text blocks; read in place by the
        case 22:  // front end. A set would move a block's recorded start under the
                  // memory manager, so it is ignored.
            if (!set) int_value = block_start(st, item == 21 ? st.MODLINEH : st.MODTEXTH);
            return;
        case 30:
            if (direction == 0) int_value = model_text_length(work, st);
            return;
        case 58:  // slot 0 of the integer column: a word only this item uses
            if (set) st.PARIVAL[0] = int_value;
            else int_value = st.PARIVAL[0];
            return;
        case 65:
            if (!set) int_value = objective_type_half(work, st);
            return;
        case 69:
            int_value = (st.SMNLVARS >= 1 && st.GLOBAL >= 1) ? 1 : 0;
            return;
        case 72:
            if (set) SET_SYNTAX_MODE(st, int_value);
            else int_value = st.SYNTAXMODE;
            return;
        case 75:  // pool size in megabytes
            int_value = (st.POOLSIZE / (1 << 20)) * 4;
            return;
        case 80:  // used pool words divided by 2^30
            int_value = used_pool_words_high(st);
            return;
        case 87:
            if (set) st.STABLEFLAG = int_value != 0 ? LTRUE : LFALSE;
            else int_value = is_true(st.STABLEFLAG) ? 1 : 0;
            return;
        case 89:  // 1 while the executor runs code numerically
            if (set) st.CALCRUNNING = int_value;
            else int_value = st.CALCRUNNING;
            return;
        default:
            if (direction == 0) {
                int_value = -1;
                real_value = -1.0;
            }
            return;
    }
}

void LINKTOPRAXTEXT(WORKWORD* /*work*/, PRXTYPE& st, int32_t direction, int32_t item, char* text,
                    int32_t /*length*/) {
    // The caller's text up to and including its zero byte, blank after it; a
    // zero byte as character 800 when none came earlier.
    char buffer[kTextSize];
    std::memset(buffer, ' ', sizeof buffer);
    if (direction == 1) {
        int32_t i = 0;
        for (; i < kTextSize; ++i) {
            buffer[i] = text[i];
            if (text[i] == '\0') break;
        }
        if (i == kTextSize) buffer[kTextSize - 1] = '\0';
    }
    if (item != 1) return;
    if (direction == 1) {
        std::memcpy(st.ERRTXT2, buffer, kTextSize);
    } else {
        std::memcpy(text, st.ERRTXT2, kTextSize);
    }
}

void GTSCLR(WORKWORD* work, PRXTYPE& st, int32_t i, char* buffer, int32_t length,
            int32_t& name_length) {
    copy_name(work, st, st.SCLNAMEH, i, st.NSCLVARS, buffer, length, name_length);
}

void GETSETNAME(WORKWORD* work, PRXTYPE& st, int32_t i, char* buffer, int32_t length, int32_t& name_length) {
    copy_name(work, st, st.SETNAMEH, i, st.NSETS, buffer, length, name_length);
}

void GTATTR(WORKWORD* work, PRXTYPE& st, int32_t i, char* buffer, int32_t length, int32_t& name_length) {
    copy_name(work, st, st.ATTRNAMEH, i, st.NATTRS, buffer, length, name_length);
}

void GTROWN(WORKWORD* work, PRXTYPE& st, int32_t i, char* buffer, int32_t length,
            int32_t& name_length) {
    copy_name(work, st, st.RNAMEH, i, st.NROWNAMES, buffer, length, name_length);
}
