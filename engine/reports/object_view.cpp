// The object view (see object_view.h).
#include "engine/reports/object_view.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/kernel/block_elements.h"
#include "engine/kernel/name_tables.h"

namespace {

constexpr int32_t kRootRoom = 256;
constexpr int32_t kSetTextLimit = 254;
constexpr int32_t kNameOut = 255;

// Trailing blanks are cut because the result is joined with other text, such as the "( " after a
// set name.
std::string entry_name(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE names, int32_t k) {
    char name[NAMELEN + 1];
    int32_t length = 0;
    GET_PACKED_NAME(block_addr(work, st, names), k, NAMELEN, name, length);
    while (length > 0 && name[length - 1] == ' ') --length;
    return std::string(name, static_cast<size_t>(std::max(length, 0)));
}

// Entry i takes the text from the end of entry i - 1 up to its own end. With "MODEL:" and "SETS:"
// the ends are 6 and 11, so entry 2 covers offsets 6 to 10; the 0 for i below 1 lets entry 1 start
// at offset 0.
int32_t entry_end(WORKWORD* work, PRXTYPE& st, int32_t i) { return i < 1 ? 0 : get_int(work, st, st.OBJVWENDH, i); }

}  // namespace

void ADD_OBJECT_VIEW_ENTRY(WORKWORD* work, PRXTYPE& st, int32_t kind, int32_t level, const char* text,
                           int32_t length, int32_t& status) {
    // Failure is assumed until the entry is complete, so the early returns below need not set a
    // status.
    status = 1;
    const int32_t p = st.NOBJVIEW >= 1 ? entry_end(work, st, st.NOBJVIEW) : 0;
    const int32_t n = st.NOBJVIEW + 1;
    if (n > st.OBJVWCAP) {
        // Capacity goes from 0 to 64, then to 192. OBJVWCAP is raised only after all three blocks
        // have grown, so a failure partway leaves the old limit and the next call resizes all
        // three again.
        const int32_t cap = 2 * st.OBJVWCAP + 64;
        for (BLOCK_HANDLE* h : {&st.OBJVWKINDH, &st.OBJVWLEVELH, &st.OBJVWENDH}) {
            int32_t count = cap, rc = 0;
            SETBLK(BLKINT, count, work, st, *h, rc);
            if (rc != 0) return;
        }
        st.OBJVWCAP = cap;
    }
    if (p + length > st.OBJVWTEXTCAP) {
        // The slack beyond twice the needed length keeps short names from causing a resize each
        // time: 10 characters needed give room for 1044.
        int32_t cap = 2 * (p + length) + 1024, rc = 0;
        SETBLK(BLKCHAR, cap, work, st, st.OBJVWTEXTH, rc);
        if (rc != 0) return;
        st.OBJVWTEXTCAP = cap;
    }
    put_int(work, st, st.OBJVWKINDH, n, kind);
    put_int(work, st, st.OBJVWLEVELH, n, level);
    if (length > 0) std::memcpy(reinterpret_cast<char*>(block_addr(work, st, st.OBJVWTEXTH)) + p, text, static_cast<size_t>(length));
    put_int(work, st, st.OBJVWENDH, n, p + length);
    // Raising the count last publishes the entry; until then its kind, level and text lie beyond
    // what readers look at.
    st.NOBJVIEW = n;
    // OUTLCAPTION ends up holding the kind of the latest level 1 entry, that is, of the last
    // caption added.
    if (level == 1) st.OUTLCAPTION = kind;
    status = 0;
}

void RELEASE_OBJECT_VIEW(WORKWORD*, PRXTYPE& st) {
    // The capacities must drop to 0 along with the blocks, or the next append would write without
    // allocating.
    st.NOBJVIEW = st.OBJVWCAP = st.OBJVWTEXTCAP = 0;
    for (BLOCK_HANDLE* h : {&st.OBJVWTEXTH, &st.OBJVWKINDH, &st.OBJVWLEVELH, &st.OBJVWENDH}) RLSBLK(st, *h);
}

void INIT_OBJECT_VIEW(WORKWORD* work, PRXTYPE& st) {
    // The text length is read from the last entry's end, so this has to happen before the end
    // block itself is resized or released below.
    st.OBJVWTEXTCAP = st.NOBJVIEW >= 1 && st.OBJVWENDH != 0 ? entry_end(work, st, st.NOBJVIEW) : 0;
    int32_t rc = 0, count = st.OBJVWTEXTCAP;
    if (count > 0) SETBLK(BLKCHAR, count, work, st, st.OBJVWTEXTH, rc);
    else RLSBLK(st, st.OBJVWTEXTH);
    st.OBJVWCAP = st.NOBJVIEW;
    for (BLOCK_HANDLE* h : {&st.OBJVWKINDH, &st.OBJVWLEVELH, &st.OBJVWENDH}) {
        count = st.OBJVWCAP;
        if (count > 0) SETBLK(BLKINT, count, work, st, *h, rc);
        else RLSBLK(st, *h);
    }
}

void BUILD_OBJECT_VIEW(WORKWORD* work, PRXTYPE& st, int32_t& status) {
    // Entries are added in tree order, each parent before its children, so the level alone is
    // enough to rebuild the tree.
    RELEASE_OBJECT_VIEW(work, st);
    auto add = [&](int32_t kind, int32_t level, const std::string& text) {
        ADD_OBJECT_VIEW_ENTRY(work, st, kind, level, text.data(), static_cast<int32_t>(text.size()), status);
        return status == 0;
    };
    std::string root = "MODEL";
    if (st.MODTITLELEN >= 1 && st.MODTITLEH != 0) {
        // The 7 characters held back are "MODEL", a blank and the colon: a title of 300 characters
        // is cut to 249, making a root text of 256.
        const int32_t n = std::min(st.MODTITLELEN, kRootRoom - 7);
        root += " " + std::string(reinterpret_cast<const char*>(block_addr(work, st, st.MODTITLEH)), static_cast<size_t>(n));
    }
    if (!add(VIEW_MODEL, 0, root + ":")) return;
    if (st.NSETS > 0) {
        if (!add(VIEW_SETS_CAPTION, 1, "SETS:")) return;
        for (int32_t s = 1; s <= st.NSETS; ++s) {
            std::string text = entry_name(work, st, st.SETNAMEH, s);
            // The index sets of s lie in IXSETLSTH from t0 up to but not including t1; equal
            // bounds mean a set without index sets, shown by its name alone.
            const int32_t t0 = get_int(work, st, st.SETIXBEGH, s), t1 = get_int(work, st, st.SETIXBEGH, s + 1);
            if (t0 < t1) {
                text += "( ";
                for (int32_t t = t0; t < t1; ++t) {
                    const std::string index = entry_name(work, st, st.SETNAMEH, get_int(work, st, st.IXSETLSTH, t));
                    // The list stops early at an index name that would bring the text to the
                    // limit: after 250 characters, a name of 4 or more is not added.
                    if (static_cast<int32_t>(text.size() + index.size()) >= kSetTextLimit) break;
                    text += index;
                    text += t + 1 < t1 ? ", " : ")";
                }
            }
            if (!add(VIEW_SET, 2, text)) return;
            for (int32_t a = get_int(work, st, st.SETATTRH, s); a < get_int(work, st, st.SETATTRH, s + 1); ++a)
                if (!add(VIEW_ATTRIBUTE, 3, entry_name(work, st, st.ATTRNAMEH, a))) return;
        }
    }
    if (!add(VIEW_ROWS_CAPTION, 1, "ROWS:")) return;
    for (int32_t j = 1; j <= st.NROWNAMES; ++j)
        if (!add(VIEW_ROW, 2, entry_name(work, st, st.RNAMEH, j))) return;
    bool unnamed = false;
    // Rows with name number 0 are listed by their row number, and the caption is added only when
    // the first of them turns up. Without a row name block the loop does not run.
    for (int32_t r = 1; r <= st.NUMCON && st.ROWNAMEH != 0; ++r) {
        if (get_int(work, st, st.ROWNAMEH, r) != 0) continue;
        if (!unnamed && !add(VIEW_UNNAMED_ROWS, 2, "<UNNAMED ROWS>")) return;
        unnamed = true;
        if (!add(VIEW_ROW, 3, std::to_string(r))) return;
    }
    if (st.NSCLVARS > 0) {
        if (!add(VIEW_SCALARS_CAPTION, 1, "SCALARS:")) return;
        for (int32_t v = 1; v <= st.NSCLVARS; ++v)
            if (!add(VIEW_SCALAR, 2, entry_name(work, st, st.SCLNAMEH, v))) return;
    }
    status = 0;
}

extern "C" {

int32_t GETOBJVWCOUNT(PRXTYPE* st) { return st->NOBJVIEW; }

void GETOBJVWOBJ(WORKWORD* work, PRXTYPE* state, const int32_t* i, int32_t* kind, int32_t* level, char* text,
                 int32_t) {
    PRXTYPE& st = *state;
    if (*i < 1 || *i > st.NOBJVIEW) {
        *kind = *level = -1;
        text[0] = '\0';
        return;
    }
    *kind = get_int(work, st, st.OBJVWKINDH, *i);
    *level = get_int(work, st, st.OBJVWLEVELH, *i);
    // For entry 1 the start comes from entry 0, which entry_end answers with 0.
    const int32_t from = entry_end(work, st, *i - 1), to = entry_end(work, st, *i);
    const int32_t n = std::min(to - from, kNameOut);
    std::memcpy(text, reinterpret_cast<const char*>(block_addr(work, st, st.OBJVWTEXTH)) + from, static_cast<size_t>(std::max(n, 0)));
    text[std::max(n, 0)] = '\0';
}

}  // extern "C"
